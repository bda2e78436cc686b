/*
 * Passes the command line to RenderCommand::run and returns its result as exit code.
 */
#include "RenderCommand.h"

int main(int argc, char** argv)
{
    return Orvo::Render::RenderCommand::run(argc, argv);
}

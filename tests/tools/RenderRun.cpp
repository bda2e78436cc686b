/*
 * Runs a command-line program through the shell with its output captured, and moves whole files to
 * and from strings. RenderRun::run builds one quoted command line and sends both streams to files
 * in a ScratchFolder. Those files are read back before the folder goes out of scope and is
 * deleted.
 */
#include "RenderRun.h"

#include "ScratchFolder.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace Orvo::RenderTest
{

namespace
{

std::string quoted(const std::string& arg)
{
    // A quote inside the argument closes the string, adds an escaped quote and reopens it: a'b
    // becomes 'a'\''b'.
    std::string q = "'";
    for (char c : arg)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

} // namespace

RenderRun RenderRun::run(const std::vector<std::string>& args, int fileSizeLimit)
{
    ScratchFolder capture;
    std::string command;
    // The limit also covers the two capture files, since the program inherits it.
    if (fileSizeLimit > 0)
        command = "ulimit -f " + std::to_string(fileSizeLimit) + "; ";
    command += quoted(ORVO_RENDER_EXE);
    command += " --bundle " + quoted(ORVO_BUNDLE_PATH);
    for (const auto& a : args)
        command += " " + quoted(a);
    command +=
        " >" + quoted(capture.file("out")) + " 2>" + quoted(capture.file("err")) + " </dev/null";
    const int status = std::system(command.c_str());
    RenderRun result;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = readText(capture.file("out"));
    result.err = readText(capture.file("err"));
    return result;
}

std::string readText(const std::string& path)
{
    // A file that cannot be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

} // namespace Orvo::RenderTest

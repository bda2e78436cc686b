#pragma once

#include <string>
#include <vector>

namespace Orvo::RenderTest
{

// One run of the orvo-render executable, as a user runs it.
struct RenderRun
{
    int exitCode = -1;
    std::string out; // stdout
    std::string err; // stderr

    // Runs the built program with the bundle of this build and the given
    // arguments (each quoted: the shell gives them no meaning). A later
    // --bundle in `args` overrides the build's.
    static RenderRun run(const std::vector<std::string>& args);
};

std::string readText(const std::string& path);
void writeText(const std::string& path, const std::string& text);

} // namespace Orvo::RenderTest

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

    // Runs the built program with the given arguments (no shell involved in
    // their meaning: each is quoted). The bundle of this build is passed
    // unless `withBundle` is false.
    static RenderRun run(const std::vector<std::string>& args, bool withBundle = true);
};

// A fresh empty folder under the system's temporary folder, removed at the end.
class ScratchFolder
{
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // Names of everything in the folder, sorted.
    std::vector<std::string> entries() const;

private:
    std::string path_;
};

std::string readText(const std::string& path);
void writeText(const std::string& path, const std::string& text);

} // namespace Orvo::RenderTest

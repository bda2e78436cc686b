#pragma once

#include <string>
#include <vector>

namespace Orvo::RenderTest
{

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

} // namespace Orvo::RenderTest

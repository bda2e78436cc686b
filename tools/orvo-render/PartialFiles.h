#pragma once

#include <string>

namespace Orvo::Render
{

// The temporary files written beside each output until it is complete, and the removal of
// those a run could not remove itself (killed with SIGKILL, a crash, a power cut).
// Each is named .NAME.partial-orvo-render-PID-START-XXXXXX in the output's folder: NAME the
// output's file name, PID and START the writing process's ID and start time (clock ticks after
// the system's boot), XXXXXX six random letters and digits; and it is locked (flock) by its
// process while that writes it. One is stale when its process has ended, which takes both: no
// process of that ID with that start time (an ID the system gave to a later process counts as
// ended), and the lock free (which also keeps the files of a process that is not ours to see,
// on another machine sharing the folder or in another PID namespace). Only stale files of this
// user are removed; anything else (other names, older runs' .NAME.partial-XXXXXX, links, folders)
// is left as it is.
class PartialFiles
{
public:
    // The temporary name for `destination` but its six random characters: the same folder,
    // NAME cut to leave room for the rest within the 255 bytes of a file name.
    static std::string stem(const std::string& destination);

    // Removes the stale temporary files in the folder of `destination`, once per folder in a
    // run (the first call for a folder sweeps it, later ones return at once). Nothing is
    // removed where this process cannot read its own start time (no /proc). any thread
    static void removeStaleBeside(const std::string& destination);

    // Removes the stale temporary files in `folder` now; how many were removed.
    static int removeStale(const std::string& folder);
};

} // namespace Orvo::Render

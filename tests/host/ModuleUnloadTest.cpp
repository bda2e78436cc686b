// The module unloaded right after its last instance goes, while that
// instance's gain table is still being rebuilt: the rebuild worker must be
// gone before the code it runs is unmapped.

#include "PluginFixture.h"
#include "RawIds.h"
#include "tools/vst3host/ParameterChanges.h"
#include "tools/vst3host/ProcessBuffers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace Orvo::HostTest
{
namespace
{

int threadCount()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Threads:", 0) == 0)
            return std::stoi(line.substr(8));
    return -1;
}

TEST(ModuleUnloadTest, UnloadingDuringARebuildLeavesNoThreadBehind)
{
    // A copy of the library of its own, so that unloading it really unmaps it
    // whatever else this program has loaded.
    const std::filesystem::path copy = std::filesystem::temp_directory_path() /
                                       ("orvo-unload-" + std::to_string(getpid()) + ".so");
    std::filesystem::copy_file(Vst3Host::Module::libraryPathOf(bundlePath()), copy,
                               std::filesystem::copy_options::overwrite_existing);
    const int before = threadCount();
    Vst3Host::HostApplication host{"Orvo unload test"};
    for (int round = 0; round < 6; ++round)
    {
        SCOPED_TRACE(round);
        Vst3Host::Module module(copy.string());
        {
            Vst3Host::PluginInstance instance(module.factory(),
                                              RawIds::asId(RawIds::kPluginClass), &host);
            Vst3Host::ProcessBuffers buffers(Vst::kSample64, 256);
            instance.setup(buffers.setup(kSampleRate));
            instance.activate();
            Vst3Host::ParameterChanges changes;
            changes.add(4, 0, 0.1 + 0.1 * round); // Slope: a rebuild is due
            EXPECT_EQ(instance.process(buffers.prepare(256, &changes)), Vst::kResultOk);
            // From about 20 ms on the rebuild runs; unload before, during or after it.
            std::this_thread::sleep_for(std::chrono::milliseconds(5 * round));
        }
    }
    std::filesystem::remove(copy);
    if (before > 0)
    {
        // A joined thread is still counted for a moment while it leaves (under qemu's user-mode
        // emulation for longer: the emulator's own clean-up comes after the join returns); a
        // thread left behind stays counted.
        for (int wait = 0; wait < 100 && threadCount() != before; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(threadCount(), before);
    }
}

} // namespace
} // namespace Orvo::HostTest

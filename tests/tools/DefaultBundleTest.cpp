// Where orvo-render finds the plug-in without --bundle, and what --version says.
// The lookup happens at run time: the program holds no path of the machine it
// was built on, so an installed copy finds the installed bundle.

#include "RenderCommand.h"
#include "RenderRun.h"
#include "ScratchFolder.h"

#include "plugin/ProjectVersion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace Orvo::RenderTest
{
namespace
{

using Orvo::Render::RenderCommand;

// Sets an environment variable for one test and puts the old value back.
class ScopedVariable
{
public:
    ScopedVariable(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedVariable()
    {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(DefaultBundle, TheEnvironmentVariableComesFirst)
{
    ScratchFolder home;
    std::filesystem::create_directories(home.file(".vst3/OrvoVedidizOredevodur.vst3"));
    ScopedVariable h("HOME", home.path().c_str());
    ScopedVariable b("ORVO_BUNDLE", "/elsewhere/Some.vst3");
    EXPECT_EQ(RenderCommand::defaultBundle(), "/elsewhere/Some.vst3");
}

TEST(DefaultBundle, TheUsersFolderComesBeforeTheBuildTree)
{
    ScratchFolder home;
    const std::string user = home.file(".vst3/OrvoVedidizOredevodur.vst3");
    std::filesystem::create_directories(user);
    ScopedVariable h("HOME", home.path().c_str());
    ScopedVariable b("ORVO_BUNDLE", nullptr);
    EXPECT_EQ(RenderCommand::defaultBundle(), user);
}

// This test program lies two folders below the build tree's top, as orvo-render does.
TEST(DefaultBundle, WithoutAUserCopyTheBundleBesideTheProgramIsTaken)
{
    ScratchFolder home;
    ScopedVariable h("HOME", home.path().c_str());
    ScopedVariable b("ORVO_BUNDLE", nullptr);
    EXPECT_EQ(RenderCommand::defaultBundle(),
              std::filesystem::path(ORVO_BUNDLE_PATH).lexically_normal().string());
}

// orvo-render --list run without --bundle and with this HOME: which plug-in each kind of file
// goes through, and from where.
std::string pluginsListedWith(const ScratchFolder& home)
{
    ScratchFolder capture;
    const std::string command = "env -u ORVO_BUNDLE HOME='" + home.path() + "' " +
                                programCommand() + " --list >'" + capture.file("out") +
                                "' 2>&1 </dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0);
    const std::string out = readText(capture.file("out"));
    return out.substr(std::min(out.size(), out.find("Plug-ins:")));
}

// Stereo files go through the stereo bundle beside the mono bundle the lookup found: in the
// user's folder when the mono one is there (and no other folder's), else beside the program.
TEST(DefaultBundle, TheStereoBundleIsLookedForBesideTheBundleFound)
{
    const std::filesystem::path build = std::filesystem::path(ORVO_BUNDLE_PATH).parent_path();
    ScratchFolder home;
    const std::filesystem::path user = std::filesystem::path(home.path()) / ".vst3";
    std::filesystem::create_directories(user);
    std::filesystem::create_directory_symlink(build / "OrvoVedidizOredevodur.vst3",
                                              user / "OrvoVedidizOredevodur.vst3");
    std::string listed = pluginsListedWith(home);
    EXPECT_NE(listed.find("stereo files    none: "), std::string::npos) << listed;
    EXPECT_NE(listed.find((user / "OrvoVedidizOredevodurStereo.vst3").string()), std::string::npos)
        << listed;
    EXPECT_EQ(listed.find((build / "OrvoVedidizOredevodurStereo.vst3").string()), std::string::npos)
        << listed;

    std::filesystem::create_directory_symlink(build / "OrvoVedidizOredevodurStereo.vst3",
                                              user / "OrvoVedidizOredevodurStereo.vst3");
    listed = pluginsListedWith(home);
    EXPECT_NE(listed.find("OrvoVedidizOredevodur Stereo, both channels linked\n                  "
                          "from " +
                          (user / "OrvoVedidizOredevodurStereo.vst3").string()),
              std::string::npos)
        << listed;

    ScratchFolder empty;
    listed = pluginsListedWith(empty);
    EXPECT_NE(listed.find("from " + (build / "OrvoVedidizOredevodurStereo.vst3").string()),
              std::string::npos)
        << listed;
}

TEST(DefaultBundle, VersionPrintsTheNameAndTheProjectVersion)
{
    const RenderRun r = RenderRun::run({"--version"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, std::string("orvo-render ") + kVersionText + "\n");
}

} // namespace
} // namespace Orvo::RenderTest

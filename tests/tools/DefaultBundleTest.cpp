// Where orvo-render finds the plug-in without --bundle, and what --version says.
// The lookup happens at run time: the program holds no path of the machine it
// was built on, so an installed copy finds the installed bundle.

#include "RenderCommand.h"
#include "RenderRun.h"
#include "ScratchFolder.h"

#include "plugin/ProjectVersion.h"

#include <gtest/gtest.h>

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

TEST(DefaultBundle, VersionPrintsTheNameAndTheProjectVersion)
{
    const RenderRun r = RenderRun::run({"--version"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, std::string("orvo-render ") + kVersionText + "\n");
}

} // namespace
} // namespace Orvo::RenderTest

// The call sequences real hosts make around state and presets, through the
// vtables of the built bundle: what the host reads back after loading,
// restoring or selecting a preset must be what the plug-in runs.

#include "BlockRunner.h"
#include "PluginFixture.h"
#include "RawIds.h"
#include "platform/vst3/IRunLoop.h"
#include "tools/vst3host/ComponentHandlerRecorder.h"
#include "tools/vst3host/HostMessageLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <thread>
#include <vector>

namespace Orvo::HostTest
{
namespace
{

using Recorder = Vst3Host::ComponentHandlerRecorder;

// "Parallel Compression": preset 0 with Dry/Wet at 0.5.
constexpr std::array<double, 10> kParallelCompression{10.0, 10.0, 10.0, 0.0, 2.0,
                                                      0.0,  0.0,  0.01, 0.0, 0.5};

// A host context that also offers the host's run loop (as Linux hosts may),
// whose timers the test fires by hand, as the host's UI loop would.
class RunLoopHost : public Vst::IHostApplication, public Vst::Linux::IRunLoop
{
public:
    Vst::tresult ORVO_VST_CALL queryInterface(const char* iid, void** obj) override
    {
        if (obj == nullptr)
            return Vst::kInvalidArgument;
        *obj = nullptr;
        if (Vst::sameTuid(iid, Vst::FUnknown::iid) || Vst::sameTuid(iid, Vst::IHostApplication::iid))
            *obj = static_cast<Vst::IHostApplication*>(this);
        else if (Vst::sameTuid(iid, Vst::Linux::IRunLoop::iid))
            *obj = static_cast<Vst::Linux::IRunLoop*>(this);
        else
            return Vst::kNoInterface;
        addRef();
        return Vst::kResultOk;
    }
    Vst::uint32 ORVO_VST_CALL addRef() override { return ++references; }
    Vst::uint32 ORVO_VST_CALL release() override { return --references; }
    Vst::tresult ORVO_VST_CALL getName(Vst::TChar* name) override
    {
        const char16_t text[] = u"Orvo run-loop host";
        std::copy(std::begin(text), std::end(text), name);
        return Vst::kResultOk;
    }
    Vst::tresult ORVO_VST_CALL createInstance(const char*, const char*, void** obj) override
    {
        *obj = nullptr;
        return Vst::kResultFalse;
    }
    Vst::tresult ORVO_VST_CALL registerEventHandler(Vst::Linux::IEventHandler*,
                                                    Vst::Linux::FileDescriptor) override
    {
        return Vst::kResultFalse;
    }
    Vst::tresult ORVO_VST_CALL unregisterEventHandler(Vst::Linux::IEventHandler*) override
    {
        return Vst::kResultFalse;
    }
    Vst::tresult ORVO_VST_CALL registerTimer(Vst::Linux::ITimerHandler* timer,
                                             Vst::Linux::TimerInterval) override
    {
        timer->addRef();
        timers.push_back(timer);
        return Vst::kResultOk;
    }
    Vst::tresult ORVO_VST_CALL unregisterTimer(Vst::Linux::ITimerHandler* timer) override
    {
        const auto found = std::find(timers.begin(), timers.end(), timer);
        if (found == timers.end())
            return Vst::kResultFalse;
        timers.erase(found);
        timer->release();
        return Vst::kResultOk;
    }
    // One turn of the host's UI loop.
    void tick()
    {
        const std::vector<Vst::Linux::ITimerHandler*> now = timers;
        for (Vst::Linux::ITimerHandler* timer : now)
            timer->onTimer();
    }

    std::vector<Vst::Linux::ITimerHandler*> timers;
    std::atomic<Vst::uint32> references{1};
};

class HostSequencesTest : public PluginFixture
{
protected:
    void SetUp() override
    {
        plugin = std::make_unique<Vst3Host::PluginInstance>(
            sharedModule().factory(), RawIds::asId(RawIds::kPluginClass),
            static_cast<Vst::IHostApplication*>(&runLoopHost));
        ASSERT_EQ(controller()->setComponentHandler(&handler), Vst::kResultOk);
        ASSERT_EQ(runLoopHost.timers.size(), 1u) << "no timer on the host's run loop";
    }
    void TearDown() override
    {
        PluginFixture::TearDown();
        EXPECT_TRUE(runLoopHost.timers.empty()) << "a timer left on the host's run loop";
    }

    // What the host would show: every user parameter's normalized value.
    static std::array<double, 10> shownValues(Vst3Host::PluginInstance& instance)
    {
        std::array<double, 10> shown{};
        for (Vst::ParamID id = 0; id < 10; ++id)
            shown[id] = instance.controller()->getParamNormalized(id);
        return shown;
    }
    static std::array<double, 10> normalizedOf(Vst3Host::PluginInstance& instance,
                                               const std::array<double, 10>& plain)
    {
        std::array<double, 10> n{};
        for (Vst::ParamID id = 0; id < 10; ++id)
            n[id] = instance.controller()->plainParamToNormalized(id, plain[id]);
        return n;
    }

    int restartsSeen(std::thread::id onThread) const
    {
        int count = 0;
        for (const Recorder::Call& call : handler.calls())
            if (call.kind == Recorder::Kind::RestartComponent &&
                call.flags == Vst::kParamValuesChanged && call.thread == onThread)
                ++count;
        return count;
    }
    int restartsSeenAnywhere() const
    {
        int count = 0;
        for (const Recorder::Call& call : handler.calls())
            count += call.kind == Recorder::Kind::RestartComponent;
        return count;
    }

    RunLoopHost runLoopHost; // outlives the instance, which holds it until destroyed
    Recorder handler;
};

// A JUCE-style host reads the processor's state and hands it to the
// controller, then shows the controller's values: those of preset 0, not the
// parameter records' defaults.
TEST_F(HostSequencesTest, LoadShowsFactoryPresetZero)
{
    auto fresh = makeInstance();
    Vst3Host::MemoryStream componentState;
    ASSERT_EQ(fresh->component()->getState(&componentState), Vst::kResultOk);
    ASSERT_EQ(componentState.bytes().size(), StateChunk::kSize);
    componentState.rewind();
    ASSERT_EQ(fresh->controller()->setComponentState(&componentState), Vst::kResultOk);

    const std::array<double, 10> expected = normalizedOf(*fresh, kSerialCompression);
    EXPECT_EQ(shownValues(*fresh), expected);
    // Softness and Quality are where preset 0 and the records' defaults differ.
    Vst::ParameterInfo softness{};
    ASSERT_EQ(fresh->controller()->getParameterInfo(2 + 5, softness), Vst::kResultOk);
    EXPECT_NE(softness.defaultNormalizedValue, expected[5]);
    EXPECT_EQ(fresh->controller()->getParamNormalized(kBypassId), 0.0);
}

// Saving writes both chunks; restoring hands each back where it came from (and
// the processor's to the controller), and the host hears that every value
// changed: at once while inactive, from its run loop while processing.
TEST_F(HostSequencesTest, SaveAndRestoreBringsEveryValueBackAndTellsTheHost)
{
    std::mt19937 random(1010u);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    {
        BlockRunner runner(*plugin, Vst::kSample32, 64);
        runner.start(64);
        for (Vst::ParamID id = 0; id < 10; ++id)
            runner.change(id, unit(random));
        runner.change(kBypassId, 1.0);
        ASSERT_EQ(runner.run(64), Vst::kResultOk);
        runner.stop();
    }
    const std::array<double, 10> saved = shownValues(*plugin);
    Vst3Host::MemoryStream componentChunk;
    Vst3Host::MemoryStream controllerChunk;
    ASSERT_EQ(component()->getState(&componentChunk), Vst::kResultOk);
    ASSERT_EQ(controller()->getState(&controllerChunk), Vst::kResultOk);
    EXPECT_EQ(componentChunk.bytes(), controllerChunk.bytes());

    // Other values, then the restore in the order hosts use: inactive (a
    // project being loaded) and while processing (a host's own preset).
    for (bool processing : {false, true})
    {
        SCOPED_TRACE(processing ? "while processing" : "inactive");
        ASSERT_EQ(writeState(StateChunk{}.encode()), Vst::kResultOk);
        ASSERT_NE(shownValues(*plugin), saved);
        runLoopHost.tick();
        BlockRunner runner(*plugin, Vst::kSample32, 64);
        if (processing)
            runner.start(64);
        handler.clear();
        Vst3Host::MemoryStream toComponent(componentChunk.bytes());
        Vst3Host::MemoryStream toControllerFromComponent(componentChunk.bytes());
        Vst3Host::MemoryStream toController(controllerChunk.bytes());
        EXPECT_EQ(component()->setState(&toComponent), Vst::kResultOk);
        EXPECT_EQ(controller()->setComponentState(&toControllerFromComponent), Vst::kResultOk);
        EXPECT_EQ(controller()->setState(&toController), Vst::kResultOk);

        EXPECT_EQ(shownValues(*plugin), saved);
        EXPECT_EQ(controller()->getParamNormalized(kBypassId), 1.0);
        EXPECT_EQ(stateBytes(*plugin), controllerChunk.bytes());
        if (processing)
        {
            // Not from inside the host's calls, around which a host may hold
            // locks its restartComponent needs: from its run loop, once.
            EXPECT_EQ(restartsSeenAnywhere(), 0);
            runLoopHost.tick();
            EXPECT_EQ(restartsSeen(std::this_thread::get_id()), 1);
            runLoopHost.tick();
            EXPECT_EQ(restartsSeenAnywhere(), 1);
            runner.stop();
        }
        else
        {
            // Inactive, nothing races the restore: each call tells the host.
            EXPECT_EQ(restartsSeen(std::this_thread::get_id()), 3);
            runLoopHost.tick();
            EXPECT_EQ(restartsSeenAnywhere(), 3);
        }
    }
}

// Projects saved while the component state was empty hold the chunk in the
// controller state only: a host then hands the component nothing (or an empty
// stream) and the controller the chunk. The values are those saved.
TEST_F(HostSequencesTest, AProjectWithOnlyTheControllerChunkLoadsTheSameValues)
{
    StateChunk saved;
    saved.values = {33.0, 2.5, 70.0, -12.5, 4.0, -1.5, 0.25, 0.05, 6.0, 0.75};
    for (bool emptyComponentStream : {false, true})
    {
        SCOPED_TRACE(emptyComponentStream ? "empty component stream" : "no component call");
        auto loaded = makeInstance();
        if (emptyComponentStream)
        {
            Vst3Host::MemoryStream empty;
            EXPECT_EQ(loaded->component()->setState(&empty), Vst::kResultFalse);
            Vst3Host::MemoryStream emptyAgain;
            EXPECT_EQ(loaded->controller()->setComponentState(&emptyAgain), Vst::kResultFalse);
            EXPECT_EQ(readState(*loaded).values, kSerialCompression)
                << "an empty stream changed values";
        }
        ASSERT_EQ(writeState(*loaded, saved.encode()), Vst::kResultOk);
        EXPECT_EQ(readState(*loaded).values, saved.values);
        EXPECT_EQ(shownValues(*loaded), normalizedOf(*loaded, saved.values));
    }
}

// The host's preset menu: the program list the root unit names is the Preset
// parameter's, its programs are named, and selecting program k through the
// Preset parameter (as k / (n - 1), or as k / stepCount) runs preset k. The
// block that applied it reports the values as output changes; restartComponent
// comes later, from the host's run loop on its UI thread, never from the audio
// thread.
TEST_F(HostSequencesTest, PresetSelectionThroughTheProgramListAndThePresetParameter)
{
    Vst::IUnitInfo* units = plugin->unitInfo();
    ASSERT_NE(units, nullptr);
    Vst::UnitInfo root{};
    ASSERT_EQ(units->getUnitInfo(0, root), Vst::kResultOk);
    ASSERT_EQ(units->getProgramListCount(), 1);
    Vst::ProgramListInfo list{};
    ASSERT_EQ(units->getProgramListInfo(0, list), Vst::kResultOk);
    EXPECT_EQ(list.id, root.programListId);
    ASSERT_EQ(list.programCount, 2);
    Vst::ParameterInfo presetInfo{};
    ASSERT_EQ(controller()->getParameterInfo(0, presetInfo), Vst::kResultOk);
    EXPECT_EQ(Vst::int32(presetInfo.id), list.id);
    EXPECT_TRUE(presetInfo.flags & Vst::ParameterInfo::kIsProgramChange);

    const std::array<double, 10> presets[] = {kSerialCompression, kParallelCompression};
    const char* names[] = {"Serial Compression", "Parallel Compression"};
    struct Selection
    {
        int program;
        double value;
    };
    const Selection selections[] = {
        {1, 1.0}, {0, 0.0}, {1, 1.0 / presetInfo.stepCount}, {0, 0.0}, {1, 1.0},
    };
    BlockRunner runner(*plugin, Vst::kSample64, 64);
    runner.start(64);
    Vst3Host::ParameterChanges reported;
    const std::thread::id uiThread = std::this_thread::get_id();
    for (const Selection& s : selections)
    {
        SCOPED_TRACE(testing::Message() << "program " << s.program << " as " << s.value);
        Vst::String128 name{};
        ASSERT_EQ(units->getProgramName(list.id, s.program, name), Vst::kResultOk);
        EXPECT_EQ(toUtf8(name), names[s.program]);
        ASSERT_EQ(controller()->getParamStringByValue(kPresetId, s.value, name), Vst::kResultOk);
        EXPECT_EQ(toUtf8(name), names[s.program]);

        // Values the preset resets, so that applying it shows.
        runner.change(9, 0.2);
        runner.change(5, 0.9);
        ASSERT_EQ(runner.run(64), Vst::kResultOk);
        handler.clear();

        // The block runs on its own thread, as on a host's audio thread.
        reported.clear();
        runner.change(kPresetId, s.value);
        std::thread audio([&] {
            Vst::ProcessData& data = runner.prepare(64);
            data.outputParameterChanges = &reported;
            EXPECT_EQ(runner.runPrepared(), Vst::kResultOk);
            runner.changes.clear();
        });
        audio.join();
        EXPECT_EQ(restartsSeenAnywhere(), 0) << "the host was called from the audio thread";
        ASSERT_EQ(reported.getParameterCount(), 10);
        for (Vst::int32 q = 0; q < 10; ++q)
        {
            Vst::IParamValueQueue* queue = reported.getParameterData(q);
            Vst::int32 offset = -1;
            Vst::ParamValue value = -1.0;
            ASSERT_EQ(queue->getPoint(queue->getPointCount() - 1, offset, value), Vst::kResultOk);
            const Vst::ParamID id = queue->getParameterId();
            EXPECT_EQ(value, controller()->plainParamToNormalized(id, presets[s.program][id]));
        }

        // The next turn of the host's UI loop tells it to re-read.
        controller()->getParamNormalized(9);
        EXPECT_EQ(restartsSeenAnywhere(), 0) << "told from inside a host call";
        runLoopHost.tick();
        EXPECT_EQ(restartsSeen(uiThread), 1);
        EXPECT_EQ(restartsSeenAnywhere(), 1);
        EXPECT_EQ(controller()->getParamNormalized(9),
                  controller()->plainParamToNormalized(9, presets[s.program][9]));
        EXPECT_EQ(readState().values, presets[s.program]);
        runLoopHost.tick();
        EXPECT_EQ(restartsSeenAnywhere(), 1) << "told twice of one preset";
    }
    runner.stop();
}

// A host that offers no run loop at all, as Windows hosts: its UI thread, the one that
// initialised the instance, runs a message loop. A restore while processing, and a preset a
// block applied on the audio thread, reach it on that thread as it dispatches, within a
// bounded time, once each; never from inside its calls or from the audio thread. Also after
// terminate and a new initialize.
class MessageLoopHostTest : public PluginFixture
{
protected:
    int restarts(bool onThisThread) const
    {
        int count = 0;
        for (const Recorder::Call& call : handler.calls())
            count += call.kind == Recorder::Kind::RestartComponent &&
                     call.flags == Vst::kParamValuesChanged &&
                     (!onThisThread || call.thread == std::this_thread::get_id());
        return count;
    }
    // Dispatches until the host has heard once, then a while longer to see it hears no more.
    bool toldOnceAsItDispatches()
    {
        const bool told =
            Vst3Host::HostMessageLoop::runUntil([&] { return restarts(false) > 0; }, 2000);
        Vst3Host::HostMessageLoop::runUntil([] { return false; }, 150);
        return told && restarts(true) == 1 && restarts(false) == 1;
    }

    Recorder handler;
};

TEST_F(MessageLoopHostTest, TheUiThreadHearsOfRestoresAndPresetsAsItDispatchesItsMessages)
{
#if !defined(_WIN32)
    GTEST_SKIP() << "a Windows host's message loop; Linux hosts' run loops: HostSequencesTest, "
                    "and X11EditorViewTest for the frame's";
#endif
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round == 0 ? "first initialize" : "after terminate and initialize");
        ASSERT_EQ(controller()->setComponentHandler(&handler), Vst::kResultOk);
        BlockRunner runner(*plugin, Vst::kSample32, 64);
        runner.start(64);

        handler.clear();
        ASSERT_EQ(writeState(stateBytes(*plugin)), Vst::kResultOk);
        EXPECT_EQ(restarts(false), 0) << "told from inside setState";
        EXPECT_TRUE(toldOnceAsItDispatches());

        handler.clear();
        runner.change(kPresetId, 0.5);
        std::thread audio([&] { EXPECT_EQ(runner.run(64), Vst::kResultOk); });
        audio.join();
        EXPECT_EQ(restarts(false), 0) << "told from the audio thread";
        EXPECT_TRUE(toldOnceAsItDispatches());
        runner.stop();

        // Its timer goes with terminate, and the next initialize makes a new one.
        ASSERT_EQ(plugin->terminate(), Vst::kResultOk);
        Vst3Host::HostMessageLoop::runUntil([] { return false; }, 100);
        ASSERT_EQ(plugin->initialize(), Vst::kResultOk);
    }
}

} // namespace
} // namespace Orvo::HostTest

#pragma once

#include <gtest/gtest.h>

#include "platform/vst3/Vst3.h"
#include "tests/platform/vst3plug/RecordingPlug.h"
#include "tools/vst3host/ProcessBuffers.h"

namespace Orvo::Testing
{

// One initialised RecordingPlug, reached only through its interface pointers.
class AdapterFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        plug = new RecordingPlug(withEditor());
        ASSERT_EQ(component()->initialize(nullptr), Vst::kResultOk);
    }

    void TearDown() override
    {
        component()->terminate();
        EXPECT_EQ(component()->release(), 0u) << "a reference leaked";
    }

    virtual bool withEditor() const { return true; }

    // The interface as the object hands it out (the query's reference is
    // dropped again; the fixture's own reference keeps the object alive).
    template <typename Interface>
    Interface* query()
    {
        void* obj = nullptr;
        if (component()->queryInterface(Interface::iid, &obj) != Vst::kResultOk)
            return nullptr;
        static_cast<Interface*>(obj)->release();
        return static_cast<Interface*>(obj);
    }

    Vst::IComponent* component() { return static_cast<ComponentStateForwarder*>(plug); }
    Vst::IAudioProcessor* processor() { return query<Vst::IAudioProcessor>(); }
    Vst::IEditController* controller() { return query<Vst::IEditController>(); }

    // Set-up and bus activation as a host does before the first block.
    void setUpProcessing(Vst::int32 sampleSize, Vst::int32 maxBlock,
                         Vst::int32 mode = Vst::kRealtime, double rate = 48000.0)
    {
        Vst::ProcessSetup setup{mode, sampleSize, maxBlock, rate};
        ASSERT_EQ(processor()->setupProcessing(setup), Vst::kResultOk);
        ASSERT_EQ(component()->activateBus(Vst::kAudio, Vst::kInput, 0, 1), Vst::kResultOk);
        ASSERT_EQ(component()->activateBus(Vst::kAudio, Vst::kOutput, 0, 1), Vst::kResultOk);
        ASSERT_EQ(component()->setActive(1), Vst::kResultOk);
    }

    RecordingPlug* plug = nullptr;
};

} // namespace Orvo::Testing

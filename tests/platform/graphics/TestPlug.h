/*
 * Stands in for a plugin and its host in the editor tests. Each notification is appended as text
 * to one shared list, so a test can compare the order of edits, values and changes as well as
 * their number.
 */
#pragma once

#include "platform/iplug/IPlugBase.h"

#include <string>
#include <vector>

namespace Orvo
{

// A plugin base with two parameters that records what the editor tells it:
// 0 "Level", -40 to 0 dB, linear; 1 "Time", 0 to 100 ms, shape 2.
class TestPlug : public IPlugBase
{
public:
    TestPlug() : IPlugBase(IPlugInstanceInfo{}, config())
    {
        getParam(0)->initDouble("Level", 0.0, -40.0, 0.0, 0.1, "dB");
        getParam(1)->initDouble("Time", 10.0, 0.0, 100.0, 0.1, "ms");
        // With shape 2 the middle of the travel is 100 * 0.5 * 0.5, or 25 ms, not 50.
        getParam(1)->setShape(2.0);
    }

    void processBlock(double**, double**, int) override {}
    void parameterChanged(int index) override
    {
        events.push_back("changed " + std::to_string(index));
    }
    void beginInformHostOfParamChange(int idx) override
    {
        events.push_back("begin " + std::to_string(idx));
    }
    void informHostOfParamChange(int idx, double normalized) override
    {
        events.push_back("perform " + std::to_string(idx));
        lastNormalized = normalized;
    }
    void endInformHostOfParamChange(int idx) override
    {
        events.push_back("end " + std::to_string(idx));
    }

    std::vector<std::string> events;
    // Outside 0 to 1, so it shows that no value has been sent yet.
    double lastNormalized = -1.0;

private:
    // Static, because it runs before the base class is constructed. The count must cover the
    // indices that the constructor sets up.
    static IPlugConfig config()
    {
        IPlugConfig c;
        c.effectName = "Test";
        c.channelIOs = "1-1";
        c.numParams = 2;
        return c;
    }
};

} // namespace Orvo

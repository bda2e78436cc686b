#pragma once

#include <vector>

namespace Orvo::Render
{

// The built-in example of `orvo-render --demo`: drum-like hits (a kick with a
// falling pitch on every beat, a noise snare on the off-beats) over a
// sustained two-note tone. Generated from a fixed random state, so every run
// gives the same samples.
class DemoSignal
{
public:
    static constexpr int kSampleRate = 44100;
    static constexpr double kDurationSeconds = 6.0;

    static std::vector<double> generate();
};

} // namespace Orvo::Render

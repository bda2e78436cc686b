#pragma once

#include <cmath>
#include <cstdint>
#include <string>

#include "platform/iplug/IParam.h"

namespace Orvo
{

// The LV2 ports of a plugin, in index order: its audio inputs, its audio outputs, one control
// input per plugin parameter in plain units, the designated controls of kDesignated, then the
// control outputs of kOutputs. The adapter connects ports by these indices and orvo-lv2-bundle
// writes the Turtle files from them. A new port goes at the end, so that the indices of the
// existing ones stay as sessions and hosts know them.
class Lv2PortLayout
{
public:
    // A control input the host drives for a meaning LV2 defines (lv2:designation).
    struct DesignatedControl
    {
        const char* symbol;
        const char* name;
        const char* designation;
        const char* properties; // lv2:portProperty values
        int defaultValue;       // 0 or 1: both are switches
    };
    enum Designated : int
    {
        kEnabled = 0,      // 1 runs, 0 passes the input through
        kFreeWheeling = 1, // 1 while the host renders offline (Ardour during an export)
        kNumDesignated
    };
    static constexpr DesignatedControl kDesignated[kNumDesignated] = {
        {"enabled", "Enabled", "lv2:enabled", "lv2:toggled , lv2:integer", 1},
        {"freewheeling", "Freewheeling", "lv2:freeWheeling", "lv2:toggled", 0},
    };

    // A control output the plugin writes once per run, for hosts and the UI to show.
    struct OutputControl
    {
        const char* symbol;
        const char* name;
        const char* unit; // units:unit value, or null
        int minimum;
        int maximum; // the range a host draws; the value may lie beyond it
    };
    enum Output : int
    {
        kGainReduction = 0, // dB the gain computer took off in the run (6 for a gain of -6 dB)
        kNumOutputs
    };
    static constexpr OutputControl kOutputs[kNumOutputs] = {
        {"gain_reduction", "Gain Reduction", "units:db", 0, 24},
    };

    Lv2PortLayout(int numInputs, int numOutputs, int numParams)
        : numInputs_(numInputs), numOutputs_(numOutputs), numParams_(numParams)
    {
    }

    int numAudioInputs() const { return numInputs_; }
    int numAudioOutputs() const { return numOutputs_; }
    std::uint32_t audioInput(int channel) const { return static_cast<std::uint32_t>(channel); }
    std::uint32_t audioOutput(int channel) const
    {
        return static_cast<std::uint32_t>(numInputs_ + channel);
    }
    std::uint32_t control(int paramIdx) const
    {
        return static_cast<std::uint32_t>(numInputs_ + numOutputs_ + paramIdx);
    }
    std::uint32_t designated(Designated which) const { return control(numParams_) + which; }
    std::uint32_t output(Output which) const { return designated(kNumDesignated) + which; }
    std::uint32_t numPorts() const { return output(kNumOutputs); }

    // Which port index is: an audio channel, a parameter, a designated control; -1 if none.
    int audioInputAt(std::uint32_t port) const { return inRange(port, audioInput(0), numInputs_); }
    int audioOutputAt(std::uint32_t port) const
    {
        return inRange(port, audioOutput(0), numOutputs_);
    }
    int controlAt(std::uint32_t port) const { return inRange(port, control(0), numParams_); }
    int designatedAt(std::uint32_t port) const
    {
        return inRange(port, designated(kEnabled), kNumDesignated);
    }
    int outputAt(std::uint32_t port) const { return inRange(port, output(kGainReduction), kNumOutputs); }

    // Audio port symbols: "in" and "out" for one channel, "in_1", "in_2", ... for more.
    std::string audioSymbol(bool input, int channel) const
    {
        const std::string base = input ? "in" : "out";
        return (input ? numInputs_ : numOutputs_) == 1 ? base
                                                       : base + "_" + std::to_string(channel + 1);
    }

    // The plain value a float control value stands for: the parameter's decimal of its
    // display precision when the float is that decimal's nearest float (so "0.01" in a host
    // runs as 0.01, as in the other formats), else the float itself.
    static double plainFromPort(const IParam& param, float value)
    {
        const double v = value;
        const double scale = std::pow(10.0, param.displayPrecision());
        const double decimal = std::round(v * scale) / scale;
        return static_cast<float>(decimal) == value ? decimal : v;
    }

private:
    static int inRange(std::uint32_t port, std::uint32_t first, int count)
    {
        return port >= first && port < first + static_cast<std::uint32_t>(count)
                   ? static_cast<int>(port - first)
                   : -1;
    }

    int numInputs_;
    int numOutputs_;
    int numParams_;
};

} // namespace Orvo

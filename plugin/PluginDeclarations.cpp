#include "plugin/PluginDeclarations.h"

#include "plugin/PluginConfig.h"

namespace Orvo
{

namespace
{

struct ParamDefinition
{
    const char* name;
    const char* label;
    double defaultValue;
    double minValue;
    double maxValue;
    double step;
    double shape;
};

// In index order. A shape of 2 gives the lower half of the knob's travel to the
// lower quarter of the range, where times and ratios need the finer control.
constexpr ParamDefinition kParamDefinitions[kPluginConfig.numParams] = {
    {"Power", "ms", 10.0, 0.0, 100.0, 0.1, 2.0},
    {"Attack", "ms", 10.0, 1.0, 100.0, 0.1, 2.0},
    {"Release", "ms", 10.0, 1.0, 100.0, 0.1, 2.0},
    {"Threshold", "dB", 0.0, -40.0, 0.0, 0.1, 1.0},
    {"Slope", "-", 2.0, 1.5, 100.0, 0.1, 2.0},
    {"Softness", "-", -2.0, -4.0, 0.0, 0.1, 2.0},
    {"Color", "-", 0.0, -0.5, 0.5, 0.01, 1.0},
    {"Quality", "-", 0.1, 0.01, 0.2, 0.01, 1.0},
    {"Makeup Gain", "dB", 0.0, 0.0, 40.0, 0.1, 1.0},
    {"Dry/Wet", "-", 1.0, 0.0, 1.0, 0.01, 1.0},
};

} // namespace

void declareParameters(IPlugBase& plug)
{
    for (int i = 0; i < kPluginConfig.numParams; ++i)
    {
        const ParamDefinition& def = kParamDefinitions[i];
        IParam* param = plug.getParam(i);
        if (param == nullptr)
            return;
        param->initDouble(def.name, def.defaultValue, def.minValue, def.maxValue, def.step,
                          def.label);
        if (def.shape != 1.0)
            param->setShape(def.shape);
    }
}

void declarePresets(IPlugBase& plug)
{
    // Power, Attack, Release, Threshold, Slope, Softness, Color, Quality, Makeup Gain, Dry/Wet
    plug.makePreset("Serial Compression", {10.0, 10.0, 10.0, 0.0, 2.0, 0.0, 0.0, 0.01, 0.0, 1.0});
    plug.makePreset("Parallel Compression", {10.0, 10.0, 10.0, 0.0, 2.0, 0.0, 0.0, 0.01, 0.0, 0.5});
}

} // namespace Orvo

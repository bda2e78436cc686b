#pragma once

#include "plugin/OrvoVedidizOredevodur.h"

#include <algorithm>
#include <mutex>
#include <cstddef>
#include <vector>

namespace Orvo::PluginTest
{

// Drives a plugin object the way the framework does: the plugin lock around a
// block, parameter changes through the parameter list and parameterChanged.
class PluginHarness
{
public:
    OrvoVedidizOredevodur plug{IPlugInstanceInfo{}};

    std::vector<double> values() const
    {
        std::vector<double> v;
        for (int i = 0; i < plug.numParams(); ++i)
            v.push_back(plug.getParam(i)->value());
        return v;
    }

    void setParam(int idx, double plain)
    {
        plug.getParam(idx)->setClamped(plain);
        plug.parameterChanged(idx);
    }

    void processBlock(const double* in, double* out, int frameCount)
    {
        std::lock_guard<std::recursive_mutex> lock(plug.mutex());
        double* inputs[] = {const_cast<double*>(in)};
        double* outputs[] = {out};
        plug.processBlock(inputs, outputs, frameCount);
    }

    // Processes the input in consecutive blocks of the given sizes (cycled).
    std::vector<double> run(const std::vector<double>& input, const std::vector<int>& blockSizes)
    {
        std::vector<double> out(input.size(), -1.0);
        std::size_t pos = 0;
        std::size_t k = 0;
        while (pos < input.size())
        {
            const int n = static_cast<int>(
                std::min<std::size_t>(static_cast<std::size_t>(blockSizes[k++ % blockSizes.size()]),
                                      input.size() - pos));
            processBlock(input.data() + pos, out.data() + pos, n);
            pos += static_cast<std::size_t>(n);
        }
        return out;
    }

    std::vector<double> run(const std::vector<double>& input) { return run(input, {4096}); }
};

} // namespace Orvo::PluginTest

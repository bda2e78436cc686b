#pragma once

#include "filters/dynamic/GainFilter.h"
#include "filters/dynamic/GainVedidizOredevodurFilter.h"
#include "tests/filters/support/WorkerGate.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace Orvo::FilterTest {

// A gain computer with a curve whose values are easy to predict, gain = ratio * x + 1, and a
// gate in front of the worker's evaluations.
class LinearGainFilter : public GainFilter<double>
{
public:
    LinearGainFilter(std::int32_t channels, std::uint64_t size, std::uint64_t resolution)
        : GainFilter<double>(channels, size, resolution)
    {
        rebuildTable();
    }
    ~LinearGainFilter() override
    {
        gate.open();
        stopTableWorker();
    }

    double computeGain(double x) const override
    {
        gate.pass();
        return ratio.load(std::memory_order_relaxed) * x + 1.0;
    }

    bool restartPending() const
    {
        return (rebuildState.load(std::memory_order_acquire) & kRestartRequested) != 0;
    }
    // A thread in waitForTable builds the table itself.
    bool waiterBuilds() const
    {
        return (rebuildState.load(std::memory_order_acquire) & kUrgent) != 0;
    }
    // Only once the state is Ready.
    const std::vector<double>& table() const { return gainTable; }

    WorkerGate gate;
};

// The compressor's curve with a gate in front of the worker's evaluations and a view of the
// table.
class GatedColoredFilter : public GainVedidizOredevodurFilter<double>
{
public:
    GatedColoredFilter(std::uint64_t size, std::uint64_t resolution)
        : GainVedidizOredevodurFilter<double>(1, size, resolution)
    {
    }
    ~GatedColoredFilter() override
    {
        // This class's computeGain is what the worker calls: stop it before this part goes.
        gate.open();
        stopTableWorker();
    }

    double computeGain(double x) const override
    {
        gate.pass();
        return GainVedidizOredevodurFilter<double>::computeGain(x);
    }

    // Only once the state is Ready.
    const std::vector<double>& table() const { return gainTable; }

    WorkerGate gate;
};

// The compressor's curve as it is, with a view of its table.
class ViewedColoredFilter : public GainVedidizOredevodurFilter<double>
{
public:
    using GainVedidizOredevodurFilter<double>::GainVedidizOredevodurFilter;
    // Even a class that overrides nothing must stop the worker first: the destructor of the
    // class below rewrites the object's vtable pointer, which the worker reads for every call.
    ~ViewedColoredFilter() override { stopTableWorker(); }

    // Only once the state is Ready.
    const std::vector<double>& table() const { return gainTable; }
};

} // namespace Orvo::FilterTest

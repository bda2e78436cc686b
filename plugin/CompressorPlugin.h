#pragma once

#include "filters/core/InPointerFilter.h"
#include "filters/core/OutPointerFilter.h"
#include "filters/dynamic/AttackReleaseFilter.h"
#include "filters/dynamic/GainVedidizOredevodurFilter.h"
#include "filters/dynamic/PowerFilter.h"
#include "filters/tools/DryWetFilter.h"
#include "filters/tools/VolumeFilter.h"
#if defined(ORVO_PLUG_CLAP)
#include "platform/clapplug/IPlugCLAP.h"
#elif defined(ORVO_PLUG_LV2)
#include "platform/lv2plug/IPlugLV2.h"
#else
#include "platform/vst3plug/IPlugVST3.h"
#endif

#include "plugin/EditorLayout.h"

#include <cstdint>
#include <span>

namespace Orvo
{

// The gain computer, with the gain of its last block readable for the meter.
class MeteredGainFilter : public GainVedidizOredevodurFilter<double>
{
public:
    using GainVedidizOredevodurFilter<double>::GainVedidizOredevodurFilter;
    // The rebuild worker calls this object's curve through its vtable pointer, which the
    // destructor of the class below rewrites before it stops the worker: stop it first.
    ~MeteredGainFilter() override { stopTableWorker(); }
    // The gain of the last pass, its block's samples from index 0. audio thread
    const double* lastGain() const { return outputs[0]; }
};

// The framework class the plugin derives from: the format adapter takes its
// place here. The plugin's sources are compiled once per format, each time on
// that format's adapter (orvo_plugin is the VST3 one).
#if defined(ORVO_PLUG_CLAP)
using PlugBaseClass = IPlugCLAP;
#elif defined(ORVO_PLUG_LV2)
using PlugBaseClass = IPlugLV2;
#else
using PlugBaseClass = IPlugVST3;
#endif

// What the mono and the stereo compressor share: the ten parameters, the editor and the two
// factory presets; the filters every channel layout has (the endpoints, the power follower,
// the smoother and the gain computer of the side chain, make-up and dry/wet); the mapping of
// the parameters to their settings; the reset, the set-up's silent pass, the offline
// hand-over and what each block publishes into the session's gain-reduction readout. The
// plugin class derives from it, adds the filters of its own graph (how the side chain's gain
// reaches the signal), wires the graph and runs its blocks.
//
// Locking: reset and parameterChanged take the plugin lock themselves; the
// framework holds it around processBlock, preset and state application and
// editor edits, and re-enters it through these callbacks.
class CompressorPlugin : public PlugBaseClass
{
public:
    // Parameter indices: host IDs, preset and state order.
    enum Param : int
    {
        kPower = 0,  // ms, time constant of the mean-square follower
        kAttack,     // ms
        kRelease,    // ms
        kThreshold,  // dB of power
        kSlope,      // compression ratio
        kSoftness,   // knee softness as a power of ten
        kColor,      // height of the bump at the threshold
        kQuality,    // sharpness of the bump
        kMakeupGain, // dB of amplitude
        kDryWet,     // share of the compressed signal
        kNumParams
    };

    static constexpr std::uint64_t kGainTableSize = 262144;
    static constexpr std::uint64_t kGainTableResolution = 64; // entries per unit of level / threshold

    ~CompressorPlugin() override;

    // Re-rates the whole graph when the integer rate changed (and recomputes the
    // three time constants), then restarts the follower and the smoother.
    // set-up thread; takes the plugin lock
    void reset() override;
    // Applies parameter index to its one filter setting; other indices do nothing.
    // audio or main thread; takes the plugin lock
    void parameterChanged(int index) override;
    // Waits until the gain table matches the curve settings. never the real-time audio thread
    void waitForSettledState() override;
    // Offline, before each block: the gain computer's deterministic hand-over from the direct
    // curve to the table. audio thread of an offline render, plugin lock held
    void settleForOfflineBlock() override;
    // Grows every filter's arrays for blocks of up to maxBlockSize samples (a silent pass) and
    // restarts the follower and the smoother. False when the memory cannot be had.
    // set-up thread; takes the plugin lock
    bool prepareBlockSize(int maxBlockSize) override;

protected:
    // The base with config, the shared filters with channelCount channels each (the side
    // chain's smoother and gain computer with one), then the parameters, the editor with the
    // given title and the presets. The derived class then builds its own filters, connects
    // the graph and calls reset(). main thread, under the module's creation lock
    CompressorPlugin(const IPlugInstanceInfo& info, const IPlugConfig& config,
                     std::int32_t channelCount, EditorTitle title);

    // Every filter of the derived class's graph, endpoints included, in its member order:
    // what reset re-rates. Valid from the derived constructor's body on.
    virtual std::span<BaseFilter* const> graphFilters() = 0;

    // Publishes the smallest gain of the block just computed into the session's readout
    // (gainReduction(), which the editor's meter and a format's meter output read): one pass
    // over frameCount gains of the gain computer's output, make-up excluded. audio thread
    void publishGainReduction(int frameCount);

    InPointerFilter<double> inputEndpoint;
    PowerFilter<double> powerFilter;
    AttackReleaseFilter<double> attackReleaseFilter;
    MeteredGainFilter gainComputer;
    VolumeFilter<double> volumeFilter;
    DryWetFilter<double> dryWetFilter;
    OutPointerFilter<double> outputEndpoint;

private:
    // Parameter index's value clamped into its range; false for a NaN or an
    // index that is no parameter.
    bool rangedValue(int index, double& v) const;
    // Power memory, release and attack for the given rate in Hz.
    void applyTimeConstants(double rate);
    // Pulls frameCount samples of silence through the graph into nowhere, growing the arrays;
    // false when they could not grow. Plugin lock held.
    bool runSilentPass(int frameCount);
};

} // namespace Orvo

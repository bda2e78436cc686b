#include "plugin/CompressorPlugin.h"

#include "filters/core/BlockMath.h"
#include "plugin/PluginDeclarations.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <new>

namespace Orvo
{

namespace
{

// The largest memory factor the follower accepts (it refuses 1).
constexpr double kLargestMemory = 1.0 - std::numeric_limits<double>::epsilon() / 2.0;

// Per-sample memory of a time of ms milliseconds at rate Hz: after ms the weight
// of a sample has decayed to 1/e. A time of 0 means no memory at all. Only for
// rate * ms beyond about 1e19 (no audio rate comes near) does the factor round
// to 1, which would make the follower diverge; it is held just below.
double powerMemory(double rate, double ms)
{
    if (ms == 0.0)
        return 0.0;
    const double m = std::exp(-1000.0 / (rate * ms));
    return m < 1.0 ? m : kLargestMemory;
}

// The attack and release factors, same decay; the smoother accepts 0 to 1.
double smoothingFactor(double ms, double rate)
{
    const double f = std::exp(-1000.0 / (ms * rate));
    return f <= 1.0 ? f : 1.0;
}

// The graph's integer rate: the host's rate truncated toward zero, kept within
// 1 Hz (a rate of 0 would stop every pass) and the largest 32-bit rate.
std::int32_t graphRate(double rate)
{
    if (!(rate >= 1.0))
        return 1;
    if (rate >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(rate);
}

} // namespace

CompressorPlugin::CompressorPlugin(const IPlugInstanceInfo& info, const IPlugConfig& config,
                                   std::int32_t channelCount, EditorTitle title)
    : PlugBaseClass(info, config),
      inputEndpoint(nullptr, channelCount, 0, false),
      powerFilter(channelCount),
      attackReleaseFilter(1),
      gainComputer(1, kGainTableSize, kGainTableResolution),
      volumeFilter(channelCount),
      dryWetFilter(channelCount),
      outputEndpoint(nullptr, channelCount, 0, false)
{
    declareParameters(*this);
#if defined(ORVO_PLUG_NO_EDITOR)
    // A format whose editor lives in a binary of its own (LV2's UI): none here, nor its images.
    (void)title;
#else
    if (auto editor = makeEditor(*this, &gainReduction(), title))
        attachGraphics(std::move(editor));
#endif
    declarePresets(*this);
}

CompressorPlugin::~CompressorPlugin() = default;

void CompressorPlugin::reset()
{
    std::lock_guard<std::recursive_mutex> lock(mutex());
    const std::int32_t rate = graphRate(sampleRate());
    if (rate != outputEndpoint.getOutputSamplingRate())
    {
        for (BaseFilter* filter : graphFilters())
        {
            filter->setInputSamplingRate(rate);
            filter->setOutputSamplingRate(rate);
        }
        // With the integer rate the graph now runs at, not the host's exact one.
        applyTimeConstants(static_cast<double>(rate));
    }
    // The filters' arrays grow on the first block of a new largest size; a
    // set-up has grown them already (prepareBlockSize), so this pass is only
    // for a reset of the plugin's own. Short of memory, the first block of
    // that size tries again.
    runSilentPass(blockSize());
    powerFilter.reinitialize();
    attackReleaseFilter.reinitialize();
}

bool CompressorPlugin::prepareBlockSize(int maxBlockSize)
{
    std::lock_guard<std::recursive_mutex> lock(mutex());
    const bool prepared = runSilentPass(maxBlockSize);
    // The pass left its silence in the follower and the smoother; restart them, as a set-up
    // does, whether or not it went through.
    powerFilter.reinitialize();
    attackReleaseFilter.reinitialize();
    return prepared;
}

bool CompressorPlugin::runSilentPass(int frameCount)
{
    if (frameCount <= 0)
        return true;
    // The pass reads silence and writes nowhere; the stateless filters keep nothing of it, and
    // the follower and the smoother are restarted by the caller. Arrays only grow: one that
    // could not grow keeps its old size, so the previous set-up's blocks still fit.
    inputEndpoint.attachBuffer(nullptr, 0);
    outputEndpoint.attachBuffer(nullptr, 0);
    try
    {
        outputEndpoint.process(frameCount);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    return true;
}

void CompressorPlugin::parameterChanged(int index)
{
    std::lock_guard<std::recursive_mutex> lock(mutex());
    double v = 0.0;
    if (!rangedValue(index, v))
        return;
    switch (index)
    {
    case kPower:
        powerFilter.setMemory(powerMemory(sampleRate(), v));
        break;
    case kAttack:
        attackReleaseFilter.setAttack(smoothingFactor(v, sampleRate()));
        break;
    case kRelease:
        attackReleaseFilter.setRelease(smoothingFactor(v, sampleRate()));
        break;
    case kThreshold:
        gainComputer.setThreshold(std::pow(10.0, v / 10.0)); // a power level
        break;
    case kSlope:
        gainComputer.setRatio(v);
        break;
    case kSoftness:
        gainComputer.setSoftness(std::pow(10.0, v));
        break;
    case kColor:
        gainComputer.setColor(v);
        break;
    case kQuality:
        gainComputer.setQuality(v);
        break;
    case kMakeupGain:
        volumeFilter.setVolumeDb(v);
        break;
    case kDryWet:
        dryWetFilter.setDryWet(v);
        break;
    default:
        break;
    }
}

void CompressorPlugin::publishGainReduction(int frameCount)
{
    // The smallest gain of the block, read after the pass (it only reads what the pass
    // wrote, so the output is untouched). The reader takes the logarithm.
    gainReduction().publishBlock(
        BlockMath::smallest(gainComputer.lastGain(), 1.0, frameCount));
}

void CompressorPlugin::waitForSettledState()
{
    gainComputer.waitForTable();
}

void CompressorPlugin::settleForOfflineBlock()
{
    gainComputer.settleDeterministically();
}

bool CompressorPlugin::rangedValue(int index, double& v) const
{
    // The framework stores only values clamped into their ranges, where every
    // setter accepts what the mapping makes of them; a value stored around the
    // clamp is brought back into range here, and one that is not a number
    // changes nothing, so no range error of a filter can escape.
    const IParam* param = getParam(index);
    if (param == nullptr || index >= kNumParams)
        return false;
    const double raw = param->value();
    if (std::isnan(raw))
        return false;
    v = std::clamp(raw, param->min(), param->max());
    return true;
}

void CompressorPlugin::applyTimeConstants(double rate)
{
    // Memory first, then release, then attack.
    double v = 0.0;
    if (rangedValue(kPower, v))
        powerFilter.setMemory(powerMemory(rate, v));
    if (rangedValue(kRelease, v))
        attackReleaseFilter.setRelease(smoothingFactor(v, rate));
    if (rangedValue(kAttack, v))
        attackReleaseFilter.setAttack(smoothingFactor(v, rate));
}

} // namespace Orvo

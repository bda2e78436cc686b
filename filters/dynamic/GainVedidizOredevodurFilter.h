#pragma once

#include "filters/dynamic/GainFilter.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace Orvo {

// The compressor's gain curve: a soft-knee compression curve in decibels of power plus a
// "color" bump, a Gaussian bell in decibels centred on the threshold (negative color: a dip).
// With L = 10 log10(x) and S = L^2:
//   gain = 10^(((sqrt(S + softness) + L) / -40) * (ratio - 1) / ratio) + exp(-(S * quality)) * color
// and gain(0) = 1 exactly.
template <typename SampleType>
class GainVedidizOredevodurFilter : public GainFilter<SampleType>
{
public:
    // main thread. With the initial settings (ratio 1, color 0) the curve is exactly 1.0 for
    // every level, so the table starts as 1.0 everywhere and ready, without evaluating it.
    GainVedidizOredevodurFilter(std::int32_t channelCount, std::uint64_t tableSize,
                                std::uint64_t tableResolution);
    ~GainVedidizOredevodurFilter() override;

    // Setters: any thread, serialised with the passes by the owner; real-time safe.
    // Knee width in squared decibels (> 0); requests a rebuild.
    void setSoftness(double softness);
    // Height of the bump, a linear gain amount (any value); requests a rebuild.
    void setColor(double color);
    // Sharpness of the bump in 1/dB^2 (> 0); requests a rebuild.
    void setQuality(double quality);

    SampleType computeGain(SampleType x) const override;
    // The same curve over a block, with the settings read once and ratio - 1 formed once; without
    // color (and a finite quality) the bump, which would add an exact zero, is left out.
    void computeGains(const SampleType* levels, SampleType* gains, std::int64_t count,
                      SampleType inverseThreshold) const override;

protected:
    std::atomic<double> softness{0.0001};
    std::atomic<double> color{0.0};
    std::atomic<double> quality{0.0};
};

template <typename SampleType>
GainVedidizOredevodurFilter<SampleType>::GainVedidizOredevodurFilter(
    std::int32_t channelCount, std::uint64_t tableSize, std::uint64_t tableResolution)
    : GainFilter<SampleType>(channelCount, tableSize, tableResolution, SampleType(1))
{
}

template <typename SampleType>
GainVedidizOredevodurFilter<SampleType>::~GainVedidizOredevodurFilter()
{
    // The worker calls computeGain of this class: it must be gone before this part is.
    this->stopTableWorker();
}

template <typename SampleType>
void GainVedidizOredevodurFilter<SampleType>::setSoftness(double softness)
{
    if (!(softness > 0.0))
    {
        throw std::out_of_range("Softness factor must be strictly positive value");
    }
    if (GainFilterDetail::sameBits(this->softness.load(std::memory_order_relaxed), softness))
    {
        return;
    }
    this->softness.store(softness, std::memory_order_relaxed);
    this->requestTableRebuild();
}

template <typename SampleType>
void GainVedidizOredevodurFilter<SampleType>::setColor(double color)
{
    if (GainFilterDetail::sameBits(this->color.load(std::memory_order_relaxed), color))
    {
        return;
    }
    this->color.store(color, std::memory_order_relaxed);
    this->requestTableRebuild();
}

template <typename SampleType>
void GainVedidizOredevodurFilter<SampleType>::setQuality(double quality)
{
    if (!(quality > 0.0))
    {
        throw std::out_of_range("Quality factor must be a strictly positive value");
    }
    if (GainFilterDetail::sameBits(this->quality.load(std::memory_order_relaxed), quality))
    {
        return;
    }
    this->quality.store(quality, std::memory_order_relaxed);
    this->requestTableRebuild();
}

template <typename SampleType>
SampleType GainVedidizOredevodurFilter<SampleType>::computeGain(SampleType x) const
{
    if (x == 0)
    {
        return SampleType(1);
    }
    const double ratioValue = this->ratio.load(std::memory_order_relaxed);
    const double softnessValue = softness.load(std::memory_order_relaxed);
    const double colorValue = color.load(std::memory_order_relaxed);
    const double qualityValue = quality.load(std::memory_order_relaxed);

    // Every step as written: the results are defined bit for bit by this order.
    const double level = std::log10(static_cast<double>(x)) * 10.0;
    const double squared = level * level;
    const double knee = std::sqrt(squared + softnessValue);
    const double exponent = ((knee + level) / -40.0) * (ratioValue - 1.0) / ratioValue;
    const double bump = std::exp(-(squared * qualityValue));
    return static_cast<SampleType>(std::pow(10.0, exponent) + bump * colorValue);
}

template <typename SampleType>
void GainVedidizOredevodurFilter<SampleType>::computeGains(const SampleType* levels,
                                                           SampleType* gains, std::int64_t count,
                                                           SampleType inverse) const
{
    const double ratioValue = this->ratio.load(std::memory_order_relaxed);
    const double softnessValue = softness.load(std::memory_order_relaxed);
    const double colorValue = color.load(std::memory_order_relaxed);
    const double qualityValue = quality.load(std::memory_order_relaxed);
    const double ratioLessOne = ratioValue - 1.0;

    // The same steps as computeGain, in the same order. With a color of (plus or minus) zero and
    // a finite positive quality, the bump of a level that is a number lies in [0, 1], so
    // bump * color is a zero, and adding it to the power (never negative) changes no bit: it is
    // left out. A zero or infinite quality could make the bump NaN, and a level that is NaN
    // gives a NaN whose bits the bump's sign may decide, so those keep it.
    const bool bumpIsZero = colorValue == 0.0 && qualityValue > 0.0 &&
                            qualityValue <= std::numeric_limits<double>::max();
    for (std::int64_t n = 0; n < count; ++n)
    {
        const SampleType x = inverse * levels[n];
        if (x == 0)
        {
            gains[n] = SampleType(1);
            continue;
        }
        const double level = std::log10(static_cast<double>(x)) * 10.0;
        const double squared = level * level;
        const double knee = std::sqrt(squared + softnessValue);
        const double exponent = ((knee + level) / -40.0) * ratioLessOne / ratioValue;
        if (bumpIsZero && squared == squared)
        {
            gains[n] = static_cast<SampleType>(std::pow(10.0, exponent));
            continue;
        }
        const double bump = std::exp(-(squared * qualityValue));
        gains[n] = static_cast<SampleType>(std::pow(10.0, exponent) + bump * colorValue);
    }
}

extern template class GainVedidizOredevodurFilter<double>;

} // namespace Orvo

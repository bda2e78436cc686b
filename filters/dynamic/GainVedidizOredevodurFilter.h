#pragma once

#include "filters/dynamic/GainFilter.h"

#include <atomic>
#include <cmath>
#include <cstdint>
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
    // main thread: fills the table synchronously (1.0 everywhere with the initial settings).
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

protected:
    std::atomic<double> softness{0.0001};
    std::atomic<double> color{0.0};
    std::atomic<double> quality{0.0};
};

template <typename SampleType>
GainVedidizOredevodurFilter<SampleType>::GainVedidizOredevodurFilter(
    std::int32_t channelCount, std::uint64_t tableSize, std::uint64_t tableResolution)
    : GainFilter<SampleType>(channelCount, tableSize, tableResolution)
{
    this->rebuildTable();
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
    this->softness.store(softness, std::memory_order_relaxed);
    this->requestTableRebuild();
}

template <typename SampleType>
void GainVedidizOredevodurFilter<SampleType>::setColor(double color)
{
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

extern template class GainVedidizOredevodurFilter<double>;

} // namespace Orvo

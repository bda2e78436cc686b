#include "platform/iplug/IParam.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace Orvo
{

namespace
{

constexpr int kMaxDisplayPrecision = 6;

// Number of decimals of a step: multiply by ten until the step is whole, at
// most six times. A whole number is accepted within a few ulps, so that steps
// such as 0.7 (7.000000000000001 after one multiplication) count one decimal.
int decimalsOf(double step)
{
    double scaled = std::abs(step);
    if (!std::isfinite(scaled))
        return 0;
    int decimals = 0;
    while (decimals < kMaxDisplayPrecision &&
           std::abs(scaled - std::round(scaled)) > 1e-9 * std::max(1.0, scaled))
    {
        scaled *= 10.0;
        ++decimals;
    }
    return decimals;
}

} // namespace

void IParam::initDouble(const char* name, double defaultVal, double minVal, double maxVal,
                        double step, const char* label, const char* group)
{
    name_ = name != nullptr ? name : "";
    label_ = label != nullptr ? label : "";
    group_ = group != nullptr ? group : "";
    min_ = minVal;
    max_ = maxVal < minVal + step ? minVal + step : maxVal;
    step_ = step;
    default_ = defaultVal;
    displayPrecision_ = decimalsOf(step);
    set(defaultVal);
}

void IParam::setShape(double shape)
{
    if (shape > 0.0 && std::isfinite(shape))
        shape_ = shape;
}

void IParam::setClamped(double plain)
{
    if (std::isnan(plain))
        return;
    set(std::clamp(plain, min_, max_));
}

void IParam::setNormalized(double n)
{
    if (std::isnan(n))
        return;
    set(fromNormalized(n));
}

double IParam::toNormalized(double plain) const
{
    if (std::isnan(plain) || !(max_ > min_))
        return 0.0;
    const double v = std::clamp(plain, min_, max_);
    return std::pow((v - min_) / (max_ - min_), 1.0 / shape_);
}

double IParam::fromNormalized(double n) const
{
    const double position = std::isnan(n) ? 0.0 : std::clamp(n, 0.0, 1.0);
    const double v = min_ + std::pow(position, shape_) * (max_ - min_);
    return std::min(v, max_);
}

void IParam::getDisplayText(char* buf, int bufSize) const
{
    formatValue(value(), buf, bufSize);
}

void IParam::getDisplayTextForNormalized(double n, char* buf, int bufSize) const
{
    formatValue(min_ + std::pow(n, shape_) * (max_ - min_), buf, bufSize);
}

void IParam::formatValue(double v, char* buf, int bufSize) const
{
    if (buf == nullptr || bufSize <= 0)
        return;
    if (displayPrecision_ > 0)
    {
        std::snprintf(buf, static_cast<std::size_t>(bufSize), "%.*f", displayPrecision_, v);
        return;
    }
    // Whole numbers print as an integer truncated toward zero; values beyond
    // the range of int (or not numbers) print the same digits through "%.0f"
    // instead of an undefined conversion.
    const double whole = std::trunc(v);
    if (whole >= static_cast<double>(std::numeric_limits<int>::min()) &&
        whole <= static_cast<double>(std::numeric_limits<int>::max()))
        std::snprintf(buf, static_cast<std::size_t>(bufSize), "%d", static_cast<int>(whole));
    else
        std::snprintf(buf, static_cast<std::size_t>(bufSize), "%.0f", whole);
}

} // namespace Orvo

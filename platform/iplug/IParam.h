#pragma once

#include <atomic>
#include <string>

namespace Orvo
{

// One continuous parameter with a double value in its own unit.
//
// The position n in [0, 1] that hosts and knobs use relates to the plain value
// by the shaped mapping: value = min + n^shape * (max - min), and back
// n = ((value - min) / (max - min))^(1 / shape). The value itself is an atomic
// double (relaxed): the host's main thread may read and write it without the
// plugin lock while the audio thread reads it under the lock. The description
// (name, range, step, shape) is set once while the plugin is constructed.
class IParam
{
public:
    // A placeholder until initDouble: range 0 to 1, value 0, step 1, shape 1.
    IParam() = default;
    IParam(const IParam&) = delete;
    IParam& operator=(const IParam&) = delete;

    // Value = default. A maximum below min + step is raised to min + step.
    // The display precision is the number of decimals of the step (0 to 6).
    // main thread, during construction
    void initDouble(const char* name, double defaultVal, double minVal, double maxVal, double step,
                    const char* label = "", const char* group = "");
    void setShape(double shape); // exponent > 0; anything else keeps the current shape

    // any thread
    double value() const { return value_.load(std::memory_order_relaxed); }
    void set(double plain) { value_.store(plain, std::memory_order_relaxed); } // as given
    // Clamps into [min, max] (+-infinity included); NaN keeps the current value.
    void setClamped(double plain);
    // n is clamped into [0, 1]; NaN keeps the current value.
    void setNormalized(double n);
    double getNormalized() const { return toNormalized(value()); }

    // Clamps plain into [min, max] first; NaN gives 0. Always in [0, 1].
    double toNormalized(double plain) const;
    // n is clamped into [0, 1] first (NaN counts as 0); the result is capped at max.
    double fromNormalized(double n) const;

    // The current value as "%.*f" with the display precision (a precision of 0
    // prints the value truncated toward zero as an integer); no unit label.
    void getDisplayText(char* buf, int bufSize) const;
    // The same for the value of position n, by the mapping without clamping or capping.
    void getDisplayTextForNormalized(double n, char* buf, int bufSize) const;

    const char* name() const { return name_.c_str(); }
    const char* label() const { return label_.c_str(); }
    const char* group() const { return group_.c_str(); }
    double defaultValue() const { return default_; }
    double min() const { return min_; }
    double max() const { return max_; }
    double step() const { return step_; }
    double shape() const { return shape_; }
    int displayPrecision() const { return displayPrecision_; }

private:
    void formatValue(double v, char* buf, int bufSize) const;

    std::string name_;
    std::string label_;
    std::string group_;
    double default_ = 0.0;
    double min_ = 0.0;
    double max_ = 1.0;
    double step_ = 1.0;
    double shape_ = 1.0;
    int displayPrecision_ = 0;
    std::atomic<double> value_{0.0};
};

} // namespace Orvo

/*
 * Settles the scale an editor draws at and hands it over: a factor held from the host wins, else
 * the one passed to apply(). That fallback can come from desktopFactor(), which rules out toolkits
 * that scale their own windows before it reads the Xft.dpi text. Both desktop calculations depend
 * on their arguments alone. The editor is fetched anew on each call, so it may come and go while
 * the factor stays held.
 */
#include "platform/session/EditorScale.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/iplug/IPlugBase.h"

namespace Orvo
{

bool EditorScale::accepts(double factor)
{
    return std::isfinite(factor) && factor > 0.0;
}

bool EditorScale::setHostFactor(double factor)
{
    // Refusing before the store keeps hostFactor_ either 0 or positive and finite, which
    // hasHostFactor() relies on.
    if (!accepts(factor))
        return false;
    hostFactor_ = factor;
    apply();
    return true;
}

void EditorScale::apply(double platformFactor)
{
    // Without an editor nothing is scaled; a held factor waits for the next apply().
    if (IPlugEditor* editor = plug_.getGUI())
        editor->setScale(hasHostFactor() ? hostFactor_ : platformFactor);
}

namespace
{

// The number a whole text holds, spaces around it allowed; none for anything else.
std::optional<double> numberIn(std::string_view text)
{
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);
    double value = 0.0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // The stop check refuses trailing text such as "96dpi"; from_chars also parses "inf" and
    // "nan", hence the finite check.
    if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// A toolkit's scale variable that scales its windows: a positive number other than 1.
bool scalesWindows(const std::optional<std::string>& variable)
{
    const std::optional<double> factor = variable ? numberIn(*variable) : std::nullopt;
    return factor && *factor > 0.0 && *factor != 1.0;
}

} // namespace

double EditorScale::xftDpiFactor(std::string_view resource)
{
    const std::optional<double> dpi = numberIn(resource);
    if (!dpi || !(*dpi > 0.0))
        return 1.0;
    // 110 gives 4.58 quarters, rounded to 5, so 1.25; 72 gives 0.75, which the clamp raises to 1.
    const double quarters = std::round(std::min(*dpi, 96.0 * 3.0) / 96.0 * 4.0);
    return std::clamp(quarters / 4.0, 1.0, 3.0);
}

double EditorScale::desktopFactor(const DesktopScaleSignals& signals)
{
    // An unset or unreadable variable, or one holding 1, leaves the decision to Xft.dpi.
    if (signals.qtHost || scalesWindows(signals.gdkScale) || scalesWindows(signals.qtScaleFactor))
        return 1.0;
    return signals.xftDpi ? xftDpiFactor(*signals.xftDpi) : 1.0;
}

int EditorScale::width() const
{
    const IPlugEditor* editor = plug_.getGUI();
    return editor != nullptr ? editor->width() : 0;
}

int EditorScale::height() const
{
    const IPlugEditor* editor = plug_.getGUI();
    return editor != nullptr ? editor->height() : 0;
}

} // namespace Orvo

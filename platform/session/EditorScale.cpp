/*
 * Holds the host's display factor and passes it to the editor, if there is one, in place of the
 * platform's.
 */
#include "platform/session/EditorScale.h"

#include <cmath>

#include "platform/iplug/IPlugBase.h"

namespace Orvo
{

bool EditorScale::accepts(double factor)
{
    // Infinity would pass the comparison alone.
    return std::isfinite(factor) && factor > 0.0;
}

bool EditorScale::setHostFactor(double factor)
{
    if (!accepts(factor))
        return false;
    hostFactor_ = factor;
    apply();
    return true;
}

void EditorScale::apply(double platformFactor)
{
    // Without an editor nothing is scaled, so apply has to run again once one exists.
    if (IPlugEditor* editor = plug_.getGUI())
        editor->setScale(hasHostFactor() ? hostFactor_ : platformFactor);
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

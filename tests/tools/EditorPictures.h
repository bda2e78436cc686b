#pragma once

// Comparing editor pictures written by orvo-render: the gain-reduction meter's region, and the
// pixels inside and outside it.
#include "platform/graphics/IGraphics.h"
#include "platform/graphics/RgbaImage.h"
#include "plugin/GainReductionMeter.h"
#include "plugin/MakePlug.h"
#include "plugin/OrvoVedidizOredevodur.h"

#include <memory>

namespace Orvo::RenderTest
{

// The meter's rectangle in the editor's layout (at scale 1), as the editor lays it out.
inline IRect meterRect()
{
    std::unique_ptr<OrvoVedidizOredevodur> plug(makePlug(IPlugInstanceInfo{}));
    auto* editor = dynamic_cast<IGraphics*>(plug->getGUI());
    for (int i = 0; editor != nullptr && i < editor->numControls(); ++i)
        if (dynamic_cast<IGainReductionMeter*>(editor->control(i)) != nullptr)
            return editor->control(i)->rect();
    return {};
}

// How many pixels of a and b (of one size) differ inside, or outside, the rectangle.
inline int differingPixels(const RgbaImage& a, const RgbaImage& b, const IRect& rect, bool inside)
{
    if (a.width() != b.width() || a.height() != b.height())
        return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (rect.contains(x, y) == inside && !(a.pixel(x, y) == b.pixel(x, y)))
                ++n;
    return n;
}

} // namespace Orvo::RenderTest

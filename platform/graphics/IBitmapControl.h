#pragma once

#include "platform/graphics/IBitmap.h"
#include "platform/graphics/IControl.h"

namespace Orvo
{

// Shows a bitmap: for a strip of several frames the frame of its position,
// for a single image that image. The background of an editor is one, bound
// to no parameter and drawn as an opaque copy.
class IBitmapControl : public IControl
{
public:
    // The control covers one frame of the bitmap with its top-left at (x, y).
    IBitmapControl(IPlugBase& plug, int x, int y, int paramIdx, const IBitmap& bitmap,
                   BlendMode mode = BlendMode::Over);

    bool draw(Canvas& canvas) override;

    const IBitmap& bitmap() const { return bitmap_; }

private:
    IBitmap bitmap_;
    BlendMode mode_;
};

} // namespace Orvo

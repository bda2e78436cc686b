#pragma once

namespace Orvo
{

// What the plugin base needs of an editor, whatever draws it. The base owns
// the editor from the moment it is attached and destroys it with the plugin.
// main thread, unless stated
class IPlugEditor
{
public:
    virtual ~IPlugEditor() = default;

    // Size of the editor surface in physical pixels: the layout's size times
    // the scale.
    virtual int width() const = 0;
    virtual int height() const = 0;

    // The display scale the editor draws at (1 for its layout's size). An
    // editor that cannot scale keeps 1 and answers false; one that can takes
    // the factor within its limits, and answers whether its size changed.
    virtual bool setScale(double /*factor*/) { return false; }
    virtual double scale() const { return 1.0; }

    // Moves the control bound to parameter paramIdx to the normalised position
    // (0 to 1) and marks it for redraw. Called when the host, a preset or a
    // restored state changes a parameter; must not call back into the plugin.
    // any thread, plugin lock held
    virtual void setParameterFromPlug(int paramIdx, double normalized) = 0;
};

} // namespace Orvo

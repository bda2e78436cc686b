#pragma once

namespace Orvo
{

// Where the editor's edits go for a host: each format adapter implements it in its own terms
// (VST3: the component handler; CLAP: the output event ring; LV2 UI: port writes). The session
// calls it with the plugin lock released, since a host's answer may take locks of its own or
// wait for its audio thread, which waits for that lock. main thread
class EditSink
{
public:
    // A gesture on parameter index starts (mouse down on its control).
    virtual void editBegan(int index) = 0;
    // Parameter index took the value the editor gave it: position normalized (0 to 1), in
    // the parameter's own units plain.
    virtual void editPerformed(int index, double normalized, double plain) = 0;
    // The gesture on parameter index ends (mouse up).
    virtual void editEnded(int index) = 0;

protected:
    ~EditSink() = default;
};

} // namespace Orvo

#pragma once

#include "AudioFile.h"

namespace Orvo
{
class CompressorPlugin;
}

namespace Orvo::Render
{

// The gain-reduction meter of an editor picture as it stood at the end of a render. The render
// runs in the loaded module, the picture comes from a plugin object of this program: that
// object processes the last kSeconds of the render's input with the same settings, at the
// input's rate, in the render's blocks and precision, its editor's clock reading the audio's
// time from the start of the input and its timer ticking every kTickSeconds of it, as a
// window's does. That is the state the meter would end the whole render in: every time constant
// of the compressor is at most 100 ms (after 2 s what came before weighs less than e^-20), and
// the meter's fall and peak hold reach back 1.3 s. The plugin object is the one the input went
// through: the mono plugin, or for a stereo file rendered linked the stereo plugin, whose meter
// shows the one gain of both channels; the stereo plugin given a file's channels one at a time
// (the stereo bundle loaded, a mono file or --unlinked) takes the first channel alone, as it
// ran the first instance. Bypassed, the blocks pass through and the meter stays at 0, as it
// does without audio. main thread
class EditorMeterReplay
{
public:
    static constexpr double kSeconds = 2.0;
    static constexpr double kTickSeconds = 0.03;

    // plug holds the render's settings (and bypass); source is read from its start, its first
    // `channelsPerInstance` channels (1 or 2) for the plugin's inputs, silence for any other
    // input. Throws RenderError as the source does.
    static void run(CompressorPlugin& plug, FrameSource& source, int blockSize, int precision,
                    int channelsPerInstance);
};

} // namespace Orvo::Render

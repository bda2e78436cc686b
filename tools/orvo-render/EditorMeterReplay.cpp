#include "EditorMeterReplay.h"

#include "RenderError.h"
#include "platform/graphics/IGraphics.h"
#include "plugin/CompressorPlugin.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Orvo::Render
{

namespace
{

// Blocks of the source's first channels through the plugin, in the sample type the render
// used; after each block the editor's timer ticks when a tick is due at the audio's time.
template <typename Sample>
void replay(CompressorPlugin& plug, IGraphics& editor, FrameSource& source, int blockSize, int fed,
            const double& now, const std::function<void(long long)>& advance)
{
    const int channels = plug.numInputChannels();
    std::vector<double> interleaved(std::size_t(blockSize) * std::size_t(source.channels));
    const std::vector<Sample> silence(static_cast<std::size_t>(blockSize), Sample(0));
    std::vector<std::vector<Sample>> in(static_cast<std::size_t>(channels), silence);
    std::vector<std::vector<Sample>> out(static_cast<std::size_t>(plug.numOutputChannels()),
                                         silence);
    std::vector<const Sample*> inputs(in.size());
    std::vector<Sample*> outputs(out.size());
    for (std::size_t c = 0; c < in.size(); ++c)
        inputs[c] = int(c) < std::min(source.channels, fed) ? in[c].data()
                                                            : nullptr; // a missing one: silence
    for (std::size_t k = 0; k < out.size(); ++k)
        outputs[k] = out[k].data();
    double nextTick = now;
    for (;;)
    {
        const long long got = source.read(interleaved.data(), blockSize);
        if (got <= 0)
            break;
        for (int c = 0; c < channels && c < source.channels && c < fed; ++c)
            for (long long f = 0; f < got; ++f)
                in[std::size_t(c)][std::size_t(f)] =
                    Sample(interleaved[std::size_t(f * source.channels + c)]);
        {
            PluginSession::BlockScope block(plug);
            plug.processChannels<Sample>(inputs.data(), outputs.data(), int(got));
        }
        advance(got);
        if (now >= nextTick)
        {
            editor.onTimer();
            nextTick = now + EditorMeterReplay::kTickSeconds;
        }
    }
    editor.onTimer(); // the end of the render
}

} // namespace

void EditorMeterReplay::run(CompressorPlugin& plug, FrameSource& source, int blockSize,
                            int precision, int channelsPerInstance)
{
    auto* editor = dynamic_cast<IGraphics*>(plug.getGUI());
    if (editor == nullptr || source.sampleRate <= 0 || source.channels <= 0 || blockSize <= 0)
        return;
    if (plug.setUp(source.sampleRate, blockSize) != PluginSession::SetUpResult::Done)
        throw RenderError("cannot set up the plug-in object for the editor's meter");
    // The settings were applied before the set-up, which re-rated the time constants; the
    // gain table is made for them before the first block, as the offline render waits for it.
    plug.waitForSettledState();

    const long long tail = std::llround(kSeconds * source.sampleRate);
    const long long skipped = source.skip(std::max(0LL, source.frames - tail));
    long long position = skipped;
    double now = double(position) / source.sampleRate;
    const auto advance = [&](long long frames)
    {
        position += frames;
        now = double(position) / source.sampleRate;
    };
    // The editor's clock is the audio's time while this runs, the steady clock again after.
    struct ClockScope
    {
        IGraphics& editor;
        ~ClockScope() { editor.setClock({}); }
    } clockScope{*editor};
    editor->setClock([&now] { return now; });
    if (precision == 32)
        replay<float>(plug, *editor, source, blockSize, channelsPerInstance, now, advance);
    else
        replay<double>(plug, *editor, source, blockSize, channelsPerInstance, now, advance);
}

} // namespace Orvo::Render

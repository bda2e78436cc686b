#include "StreamRender.h"

#include "ChannelProcessor.h"
#include "RenderError.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Orvo::Render
{

namespace
{

// One piece of every channel: the frames as read, each channel's input and
// output, and each channel's sums of squares over the stretches of the
// piece that fall into one gain-reduction window.
struct Piece
{
    std::vector<double> interleaved;
    std::vector<std::vector<double>> in, out;
    struct WindowSums
    {
        double in = 0.0, out = 0.0;
    };
    std::vector<std::vector<WindowSums>> sums;
    long long first = 0; // frame index of the piece's start in the file
    long long frames = 0;

    Piece(int channels, long long capacity, long long window)
        : interleaved(std::size_t(capacity * channels)),
          in(std::size_t(channels), std::vector<double>(std::size_t(capacity))),
          out(std::size_t(channels), std::vector<double>(std::size_t(capacity))),
          sums(std::size_t(channels), std::vector<WindowSums>(std::size_t(capacity / window + 2)))
    {
    }
};

// Runs `work(piece, unit)` for every unit (the channels of one instance) of
// each piece handed over, in the order they are handed over. With one thread
// the work is done in publish(); otherwise worker w takes the units w, w + W,
// ... (always the same ones) of every piece, each worker at its own pace,
// while the caller reads the pieces ahead and writes those done: a worker a
// piece behind or ahead, or one woken late by a busy machine, holds up nobody.
class ChannelWorkers
{
public:
    static constexpr std::size_t kSlots = 4; // pieces in flight

    ChannelWorkers(int channels, int threads, std::function<void(std::size_t, std::size_t)> work)
        : channels_(std::size_t(channels)), work_(std::move(work)),
          count_(std::max(1, std::min(threads, channels)))
    {
        if (threads <= 1)
            return;
        for (int w = 0; w < count_; ++w)
            threads_.emplace_back([this, w] { loop(std::size_t(w)); });
    }

    ~ChannelWorkers()
    {
        if (threads_.empty())
            return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        publishedSignal_.notify_all();
        for (auto& t : threads_)
            t.join();
    }

    ChannelWorkers(const ChannelWorkers&) = delete;
    ChannelWorkers& operator=(const ChannelWorkers&) = delete;

    // Piece number `index` (0, 1, 2, ...) in slot index % kSlots is ready.
    void publish(std::size_t index)
    {
        if (threads_.empty())
        {
            for (std::size_t c = 0; c < channels_; ++c)
                work_(index % kSlots, c);
            return;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            remaining_[index % kSlots] = count_;
            published_ = index + 1;
        }
        publishedSignal_.notify_all();
    }

    // Blocks until every channel of piece `index` is done.
    void wait(std::size_t index)
    {
        if (threads_.empty())
            return;
        std::unique_lock<std::mutex> lock(mutex_);
        doneSignal_.wait(lock, [&] { return remaining_[index % kSlots] == 0; });
    }

private:
    void loop(std::size_t w)
    {
        for (std::size_t next = 0;; ++next)
        {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                publishedSignal_.wait(lock, [&] { return stop_ || published_ > next; });
                if (stop_)
                    return;
            }
            for (std::size_t c = w; c < channels_; c += std::size_t(count_))
                work_(next % kSlots, c);
            bool last = false;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                last = --remaining_[next % kSlots] == 0;
            }
            if (last)
                doneSignal_.notify_one();
        }
    }

    std::size_t channels_;
    std::function<void(std::size_t, std::size_t)> work_;
    int count_;
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable publishedSignal_;
    std::condition_variable doneSignal_;
    std::size_t published_ = 0;
    int remaining_[kSlots] = {};
    bool stop_ = false;
};

// Sum of squares with four running sums, so that the additions do not wait
// for each other.
double sumOfSquares(const double* x, std::size_t n)
{
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4)
    {
        s0 += x[i] * x[i];
        s1 += x[i + 1] * x[i + 1];
        s2 += x[i + 2] * x[i + 2];
        s3 += x[i + 3] * x[i + 3];
    }
    for (; i < n; ++i)
        s0 += x[i] * x[i];
    return (s0 + s1) + (s2 + s3);
}

} // namespace

StreamRender::Result StreamRender::run(PluginHost& host, const PluginSettings& settings,
                                       const Job& job)
{
    FrameSource& source = *job.source;
    const int channels = source.channels;
    const auto channelCount = std::size_t(channels);
    AudioWriter::check(job.outputPath, job.container, job.encoding, source.sampleRate, channels);
    const auto refuseShort = [&](long long found)
    {
        throw RenderError("cannot render '" + source.name + "': it " +
                          shortfallText(source, found) +
                          "; cut off? (--allow-short renders the frames it holds)");
    };
    if (!job.allowShort && source.announcedFrames && *source.announcedFrames > source.frames)
        refuseShort(source.frames);

    const int perInstance = std::max(1, job.channelsPerInstance);
    if (perInstance > 2 || channels % perInstance != 0)
        throw RenderError("cannot render " + std::to_string(channels) + " channels " +
                          std::to_string(perInstance) + " at a time");
    const int instances = channels / perInstance;
    std::vector<std::unique_ptr<ChannelProcessor>> processors;
    for (int k = 0; k < instances; ++k)
        processors.push_back(std::make_unique<ChannelProcessor>(
            host, settings, source.sampleRate, job.blockSize, job.precision,
            std::vector<PluginSettings::Change>{}, perInstance));

    const long long block = job.blockSize;
    const long long wanted = std::max(1LL, kPieceSamples / channels);
    const long long pieceFrames = std::max(1LL, (wanted + block - 1) / block) * block;
    const long long window = (long long)SignalAnalysis::windowFrames(source.sampleRate);
    std::vector<Piece> pieces;
    for (std::size_t k = 0; k < ChannelWorkers::kSlots; ++k)
        pieces.emplace_back(channels, pieceFrames, window);
    std::vector<double> interleavedOut(std::size_t(pieceFrames * channels));

    Result result;
    std::vector<LevelMeter> inLevels(channelCount), outLevels(channelCount);
    GainReductionMeter reduction(channels, source.sampleRate, job.makeupDb, source.frames,
                                 job.plot ? WaveformPlot::kWidth : 0);
    if (job.plot)
    {
        const int columns = WaveformPlot::envelopeColumns();
        result.inputEnvelope.emplace(columns, source.frames);
        result.outputEnvelope.emplace(columns, source.frames);
    }

    // An instance's share of a piece: its channels' samples out of the frames,
    // the plug-in in blocks of the block size from the piece's start (pieces
    // are whole numbers of blocks, so the blocks fall where a render of the
    // whole channel puts them), each channel's levels and window sums.
    const auto unitChannels = std::size_t(perInstance);
    auto unitWork = [&](std::size_t slot, std::size_t unit)
    {
        Piece& p = pieces[slot];
        const std::size_t n = std::size_t(p.frames);
        const std::size_t first = unit * unitChannels;
        double* in[2] = {};
        double* out[2] = {};
        for (std::size_t u = 0; u < unitChannels; ++u)
        {
            const std::size_t c = first + u;
            in[u] = p.in[c].data();
            out[u] = p.out[c].data();
            for (std::size_t f = 0; f < n; ++f)
                in[u][f] = p.interleaved[f * channelCount + c];
        }
        ChannelProcessor& processor = *processors[unit];
        for (long long pos = 0; pos < p.frames; pos += block)
        {
            const double* blockIn[2] = {in[0] + pos, in[1] != nullptr ? in[1] + pos : nullptr};
            double* blockOut[2] = {out[0] + pos, out[1] != nullptr ? out[1] + pos : nullptr};
            processor.processChannels(blockIn, blockOut, int(std::min(block, p.frames - pos)));
        }
        for (std::size_t u = 0; u < unitChannels; ++u)
        {
            const std::size_t c = first + u;
            inLevels[c].add(in[u], n);
            outLevels[c].add(out[u], n);
            std::size_t k = 0;
            for (long long pos = 0; pos < p.frames; ++k)
            {
                const long long m = std::min(window - (p.first + pos) % window, p.frames - pos);
                p.sums[c][k] = {sumOfSquares(in[u] + pos, std::size_t(m)),
                                sumOfSquares(out[u] + pos, std::size_t(m))};
                pos += m;
            }
            if (c == 0 && job.plot)
            {
                result.inputEnvelope->add(in[u], n);
                result.outputEnvelope->add(out[u], n);
            }
        }
    };

    const auto startTime = std::chrono::steady_clock::now();
    AudioWriter writer(job.outputPath, job.container, job.encoding, source.sampleRate, channels);
    ChannelWorkers workers(instances, job.threads, unitWork);

    long long readFrames = 0;
    auto fill = [&](Piece& p)
    {
        p.first = readFrames;
        p.frames = source.read(p.interleaved.data(), pieceFrames);
        readFrames += p.frames;
    };
    auto consume = [&](Piece& p)
    {
        const std::size_t n = std::size_t(p.frames);
        for (std::size_t c = 0; c < channelCount; ++c)
        {
            const double* out = p.out[c].data();
            for (std::size_t f = 0; f < n; ++f)
                interleavedOut[f * channelCount + c] = out[f];
        }
        std::size_t k = 0;
        for (long long pos = 0; pos < p.frames; ++k)
        {
            const long long m = std::min(window - (p.first + pos) % window, p.frames - pos);
            double in = 0.0, out = 0.0;
            for (std::size_t c = 0; c < channelCount; ++c)
            {
                in += p.sums[c][k].in;
                out += p.sums[c][k].out;
            }
            reduction.addSums(std::size_t(m), in, out);
            pos += m;
        }
        writer.write(interleavedOut.data(), p.frames);
        result.frames += p.frames;
        if (job.progress)
            job.progress(result.frames * channels);
    };

    // The pieces ahead are read while the workers process, the pieces done
    // are measured and written in order.
    std::size_t read = 0;     // pieces read and handed over
    std::size_t consumed = 0; // pieces written
    bool end = false;
    for (;;)
    {
        while (!end && read - consumed < ChannelWorkers::kSlots)
        {
            Piece& p = pieces[read % ChannelWorkers::kSlots];
            fill(p);
            if (p.frames == 0)
            {
                end = true;
                break;
            }
            workers.publish(read++);
        }
        if (consumed == read)
            break;
        workers.wait(consumed);
        consume(pieces[consumed % ChannelWorkers::kSlots]);
        ++consumed;
    }
    if (source.announcedFrames && result.frames < *source.announcedFrames)
    {
        if (!job.allowShort)
            refuseShort(result.frames);
        result.announcedFrames = source.announcedFrames;
    }
    writer.commit();
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - startTime).count();

    result.input = LevelMeter::combined(inLevels);
    result.output = LevelMeter::combined(outLevels);
    result.reduction = reduction.finish();
    return result;
}

std::string StreamRender::shortfallText(const FrameSource& source, long long found)
{
    const long long announced = source.announcedFrames.value_or(found);
    const double rate = source.sampleRate > 0 ? double(source.sampleRate) : 1.0;
    char text[160];
    std::snprintf(text, sizeof text, "ends after %lld frames (%.2f s) of the %lld (%.2f s)", found,
                  double(found) / rate, announced, double(announced) / rate);
    return std::string(text) + " its header announces";
}

} // namespace Orvo::Render

#include "StreamRender.h"

#include "ChannelProcessor.h"
#include "RenderError.h"

#include <algorithm>
#include <barrier>
#include <chrono>
#include <functional>
#include <memory>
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

// Runs `work(channel)` for every channel of a piece. With one thread the work
// is done in start(); otherwise worker w takes the channels w, w + W, ...
// (always the same ones) and start() returns at once.
class ChannelWorkers
{
public:
    ChannelWorkers(int channels, int threads, std::function<void(std::size_t)> work)
        : channels_(std::size_t(channels)), work_(std::move(work)),
          count_(std::max(1, std::min(threads, channels))), startLine_(count_ + 1),
          doneLine_(count_ + 1)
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
        wait();
        stop_ = true;
        startLine_.arrive_and_wait();
        for (auto& t : threads_)
            t.join();
    }

    ChannelWorkers(const ChannelWorkers&) = delete;
    ChannelWorkers& operator=(const ChannelWorkers&) = delete;

    void start()
    {
        if (threads_.empty())
        {
            for (std::size_t c = 0; c < channels_; ++c)
                work_(c);
            return;
        }
        startLine_.arrive_and_wait();
        busy_ = true;
    }

    void wait()
    {
        if (!busy_)
            return;
        doneLine_.arrive_and_wait();
        busy_ = false;
    }

private:
    void loop(std::size_t w)
    {
        for (;;)
        {
            startLine_.arrive_and_wait();
            if (stop_)
                return;
            for (std::size_t c = w; c < channels_; c += std::size_t(count_))
                work_(c);
            doneLine_.arrive_and_wait();
        }
    }

    std::size_t channels_;
    std::function<void(std::size_t)> work_;
    int count_;
    std::barrier<> startLine_;
    std::barrier<> doneLine_;
    std::vector<std::thread> threads_;
    bool stop_ = false;
    bool busy_ = false;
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

    std::vector<std::unique_ptr<ChannelProcessor>> processors;
    for (int c = 0; c < channels; ++c)
        processors.push_back(std::make_unique<ChannelProcessor>(host, settings, source.sampleRate,
                                                                job.blockSize, job.precision));

    const long long block = job.blockSize;
    const long long pieceFrames = std::max(1LL, (kPieceFrames + block - 1) / block) * block;
    const long long window = (long long)SignalAnalysis::windowFrames(source.sampleRate);
    Piece pieces[2] = {Piece(channels, pieceFrames, window), Piece(channels, pieceFrames, window)};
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

    // A channel's share of a piece: its samples out of the frames, the
    // plug-in in blocks of the block size from the piece's start (pieces are
    // whole numbers of blocks, so the blocks fall where a render of the whole
    // channel puts them), its levels and window sums.
    Piece* piece = nullptr;
    auto channelWork = [&](std::size_t c)
    {
        Piece& p = *piece;
        const std::size_t n = std::size_t(p.frames);
        double* in = p.in[c].data();
        double* out = p.out[c].data();
        for (std::size_t f = 0; f < n; ++f)
            in[f] = p.interleaved[f * channelCount + c];
        ChannelProcessor& processor = *processors[c];
        for (long long pos = 0; pos < p.frames; pos += block)
            processor.process(in + pos, out + pos, int(std::min(block, p.frames - pos)));
        inLevels[c].add(in, n);
        outLevels[c].add(out, n);
        std::size_t k = 0;
        for (long long pos = 0; pos < p.frames; ++k)
        {
            const long long m = std::min(window - (p.first + pos) % window, p.frames - pos);
            p.sums[c][k] = {sumOfSquares(in + pos, std::size_t(m)),
                            sumOfSquares(out + pos, std::size_t(m))};
            pos += m;
        }
        if (c == 0 && job.plot)
        {
            result.inputEnvelope->add(in, n);
            result.outputEnvelope->add(out, n);
        }
    };

    const auto startTime = std::chrono::steady_clock::now();
    AudioWriter writer(job.outputPath, job.container, job.encoding, source.sampleRate, channels);
    ChannelWorkers workers(channels, job.threads, channelWork);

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

    // While the channels of one piece are processed, the piece before is
    // written and the next one read.
    int current = 0;
    bool pending = false; // pieces[current ^ 1] is processed and not yet written
    fill(pieces[current]);
    for (;;)
    {
        const bool running = pieces[current].frames > 0;
        if (running)
        {
            piece = &pieces[current];
            workers.start();
        }
        if (pending)
            consume(pieces[current ^ 1]);
        if (!running)
            break;
        fill(pieces[current ^ 1]);
        workers.wait();
        pending = true;
        current ^= 1;
    }
    writer.commit();
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - startTime).count();

    result.input = LevelMeter::combined(inLevels);
    result.output = LevelMeter::combined(outLevels);
    result.reduction = reduction.finish();
    return result;
}

} // namespace Orvo::Render

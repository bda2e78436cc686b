// libFuzzer target: setState through the controller with streams that misbehave the way hosts'
// streams do. The input's first byte gives the number of scripted reads k (0 to 15); the next
// 2k bytes script them (a kind and an amount); the rest is the stream's content. Reads past the
// script are honest. Kinds of read:
//   0 honest: up to the amount asked, the count told truly;
//   1 short: at most `amount` bytes, the count told truly;
//   2 failing: kResultFalse, nothing copied, a count of 0 (or of `amount`, a lie);
//   3 lying: copies at most `amount` bytes but tells a count of amount * 8 - 512 (above what was
//     asked, or negative), or leaves the count unwritten.
// Whatever setState answers, the harness checks that every value is in range, the saved state is
// sound and a block processes to finite output.

#include "tests/fuzz/FuzzHarness.h"
#include "tools/vst3host/HostObject.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{

namespace Vst = Orvo::Vst;

class ScriptedStream : public Orvo::Vst3Host::HostObject<Vst::IBStream>
{
public:
    ScriptedStream(const std::uint8_t* data, std::size_t size)
    {
        const std::size_t steps =
            size > 0 ? std::min<std::size_t>(data[0] & 15u, (size - 1) / 2) : 0;
        for (std::size_t i = 0; i < steps; ++i)
            script_.push_back({data[1 + 2 * i], data[2 + 2 * i]});
        const std::size_t start = size > 0 ? 1 + 2 * steps : 0;
        content_.assign(data + start, data + size);
    }

    Vst::tresult ORVO_VST_CALL read(void* buffer, Vst::int32 numBytes,
                                    Vst::int32* numBytesRead) override
    {
        const Step step = next_ < script_.size() ? script_[next_++] : Step{0, 255};
        const std::int64_t left = std::int64_t(content_.size()) - position_;
        std::int64_t count = std::max<std::int64_t>(0, std::min<std::int64_t>(numBytes, left));
        const int kind = step.kind & 3;
        if (kind == 2)
        {
            if (numBytesRead != nullptr)
                *numBytesRead = (step.kind & 4) ? Vst::int32(step.amount) : 0;
            return Vst::kResultFalse;
        }
        if (kind == 1 || kind == 3)
            count = std::min<std::int64_t>(count, step.amount);
        if (count > 0 && buffer != nullptr)
            std::memcpy(buffer, content_.data() + position_, std::size_t(count));
        position_ += count;
        if (numBytesRead != nullptr)
        {
            if (kind != 3)
                *numBytesRead = Vst::int32(count);
            else if ((step.kind & 4) == 0)
                *numBytesRead = Vst::int32(step.amount) * 8 - 512;
            // else: the count is left as the plug-in set it
        }
        return Vst::kResultOk;
    }

    Vst::tresult ORVO_VST_CALL write(void*, Vst::int32, Vst::int32* numBytesWritten) override
    {
        if (numBytesWritten != nullptr)
            *numBytesWritten = 0;
        return Vst::kResultFalse;
    }

    Vst::tresult ORVO_VST_CALL seek(Vst::int64 pos, Vst::int32 mode, Vst::int64* result) override
    {
        const std::int64_t base = mode == Vst::kIBSeekSet   ? 0
                                  : mode == Vst::kIBSeekCur ? position_
                                  : mode == Vst::kIBSeekEnd ? std::int64_t(content_.size())
                                                            : -1;
        if (base < 0 || pos < -base || pos > std::int64_t(1) << 40)
            return Vst::kResultFalse;
        position_ = std::min<std::int64_t>(base + pos, std::int64_t(content_.size()));
        if (result != nullptr)
            *result = position_;
        return Vst::kResultOk;
    }

    Vst::tresult ORVO_VST_CALL tell(Vst::int64* pos) override
    {
        if (pos == nullptr)
            return Vst::kInvalidArgument;
        *pos = position_;
        return Vst::kResultOk;
    }

private:
    struct Step
    {
        std::uint8_t kind;
        std::uint8_t amount;
    };
    std::vector<Step> script_;
    std::size_t next_ = 0;
    std::vector<std::uint8_t> content_;
    std::int64_t position_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Orvo::Fuzz::restoreInitialState();
    ScriptedStream stream(data, size);
    const Vst::tresult result = Orvo::Fuzz::instance().controller()->setState(&stream);
    Orvo::Fuzz::require(result == Vst::kResultOk || result == Vst::kResultFalse ||
                            result == Vst::kInvalidArgument,
                        "setState answered an unexpected code", double(result));
    Orvo::Fuzz::require(stream.referenceCount() == 1, "setState kept a reference to the stream");
    Orvo::Fuzz::checkInvariants();
    return 0;
}

// libFuzzer target: the controller's value and text conversions and the process queue, with any
// ID and any double (NaN, infinities, denormals, huge values, values just outside [0, 1]) and
// text that may be garbage and need not end. The input is a sequence of operations; after each
// one the harness checks the answers (normalized values in [0, 1], plain values in their range,
// texts ended within 128 units), and at the end every value, the saved state and the output.

#include "tests/fuzz/FuzzHarness.h"
#include "tools/vst3host/ParameterChanges.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

namespace
{

namespace Vst = Orvo::Vst;
using Orvo::Fuzz::require;

constexpr int kString128 = 128;

Vst::ParamID pickId(FuzzedDataProvider& in)
{
    const int pick = in.ConsumeIntegralInRange(0, 12);
    if (pick < 10)
        return Vst::ParamID(pick);
    if (pick == 10)
        return Orvo::Fuzz::kBypassId;
    if (pick == 11)
        return Orvo::Fuzz::kPresetId;
    return in.ConsumeIntegral<Vst::ParamID>();
}

bool known(Vst::ParamID id)
{
    return id < 10 || id == Orvo::Fuzz::kBypassId || id == Orvo::Fuzz::kPresetId;
}

double pickValue(FuzzedDataProvider& in)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    static const double special[] = {std::numeric_limits<double>::quiet_NaN(),
                                     -std::numeric_limits<double>::quiet_NaN(),
                                     inf,
                                     -inf,
                                     0.0,
                                     -0.0,
                                     std::numeric_limits<double>::denorm_min(),
                                     -std::numeric_limits<double>::denorm_min(),
                                     std::numeric_limits<double>::min() / 3.0,
                                     std::numeric_limits<double>::max(),
                                     -std::numeric_limits<double>::max(),
                                     1.0,
                                     std::nextafter(1.0, 2.0),
                                     std::nextafter(0.0, -1.0),
                                     0.5,
                                     1e300,
                                     -40.0,
                                     100.0};
    switch (in.ConsumeIntegralInRange(0, 2))
    {
    case 0:
        return special[in.ConsumeIntegralInRange<std::size_t>(0, std::size(special) - 1)];
    case 1:
        return in.ConsumeProbability<double>();
    default:
        return in.ConsumeFloatingPoint<double>();
    }
}

bool inUnit(double v)
{
    return v >= 0.0 && v <= 1.0;
}

// The parameter's plain range, from the controller's own conversion of 0 and 1.
bool inPlainRange(Vst::IEditController* controller, Vst::ParamID id, double plain)
{
    const double low = controller->normalizedParamToPlain(id, 0.0);
    const double high = controller->normalizedParamToPlain(id, 1.0);
    return plain >= std::min(low, high) && plain <= std::max(low, high);
}

// A NUL within the host's 128 units.
bool ended(const Vst::TChar* text)
{
    for (int i = 0; i < kString128; ++i)
    {
        if (text[i] == 0)
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    Orvo::Fuzz::restoreInitialState();
    Vst::IEditController* controller = Orvo::Fuzz::instance().controller();
    static Orvo::Vst3Host::ParameterChanges changes;

    for (int op = 0; op < 64 && in.remaining_bytes() > 0; ++op)
    {
        const Vst::ParamID id = pickId(in);
        switch (in.ConsumeIntegralInRange(0, 5))
        {
        case 0:
        {
            const double v = pickValue(in);
            controller->setParamNormalized(id, v);
            if (known(id))
                require(inUnit(controller->getParamNormalized(id)), "setParamNormalized", v, id);
            break;
        }
        case 1:
        {
            const double v = pickValue(in);
            const double plain = controller->normalizedParamToPlain(id, v);
            if (known(id))
                require(inPlainRange(controller, id, plain), "normalizedParamToPlain", v, id);
            break;
        }
        case 2:
        {
            const double plain = pickValue(in);
            const double v = controller->plainParamToNormalized(id, plain);
            if (known(id))
                require(inUnit(v), "plainParamToNormalized", plain, id);
            break;
        }
        case 3:
        {
            // Value to text and back.
            const double v = pickValue(in);
            Vst::String128 text;
            for (Vst::TChar& unit : text)
                unit = 0xFFFF;
            if (controller->getParamStringByValue(id, v, text) != Vst::kResultOk)
                break;
            require(ended(text), "getParamStringByValue left its text unended", v, id);
            double back = -1.0;
            if (controller->getParamValueByString(id, text, back) == Vst::kResultOk)
                require(inUnit(back), "getParamValueByString of a shown text", back, id);
            break;
        }
        case 4:
        {
            // Text straight from the input in a buffer of exactly 128 units that need not end:
            // reading past it is an overflow the address sanitizer reports.
            auto text = std::make_unique<Vst::TChar[]>(kString128);
            for (int i = 0; i < kString128; ++i)
            {
                text[i] = in.remaining_bytes() > 0
                              ? Vst::TChar(in.ConsumeIntegralInRange<int>(1, 0x7F))
                              : Vst::TChar('7');
            }
            if (in.ConsumeBool())
                text[in.ConsumeIntegralInRange(0, kString128 - 1)] = 0;
            double v = -1.0;
            if (controller->getParamValueByString(id, text.get(), v) == Vst::kResultOk && known(id))
                require(inUnit(v), "getParamValueByString", v, id);
            break;
        }
        default:
        {
            // Changes through the process queue, then one block.
            changes.clear();
            const int queues = in.ConsumeIntegralInRange(1, 4);
            for (int q = 0; q < queues; ++q)
            {
                const Vst::ParamID qid = q == 0 ? id : pickId(in);
                const int points = in.ConsumeIntegralInRange(1, 3);
                for (int p = 0; p < points; ++p)
                    changes.add(qid, in.ConsumeIntegralInRange(-2, Orvo::Fuzz::kBlock + 2),
                                pickValue(in));
            }
            require(Orvo::Fuzz::processBlock(&changes) == Vst::kResultOk, "process refused");
            changes.clear();
            break;
        }
        }
    }
    Orvo::Fuzz::checkInvariants();
    return 0;
}

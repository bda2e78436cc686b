#pragma once

#include "platform/vst3/Vst3.h"
#include "tools/vst3host/PluginInstance.h"

#include <cstdio>
#include <cstdlib>

// What the fuzz targets share: one instance of the plugin for the whole run, made through the
// module's own factory (linked into the target, so that its code is covered: the mono module's,
// or for the _stereo targets the stereo module's), set up for 64-bit real-time blocks of 64
// samples on every channel of its buses; and the checks every input must leave true.
namespace Orvo::Fuzz
{

namespace Vst = Orvo::Vst;

inline constexpr Vst::ParamID kBypassId = 0x62706173; // 'bpas'
inline constexpr Vst::ParamID kPresetId = 0x70727374; // 'prst'
inline constexpr Vst::int32 kBlock = 64;

Vst3Host::PluginInstance& instance();

// The state a fresh instance has after initialize, to start each input from.
void restoreInitialState();

// One block of a sine in each channel through process() with the given parameter changes (may
// be null).
// Returns what process answered; checks that every output sample is finite.
Vst::tresult processBlock(Vst::IParameterChanges* changes);

// Every parameter's normalized value in [0, 1]; getState gives 84 bytes of plain values inside
// their ranges and a bypass flag of 0 or 1; a block processes to finite output.
void checkInvariants();

// Ends the run with a message: libFuzzer keeps the input that led here.
[[noreturn]] inline void fail(const char* what, double value = 0.0, unsigned id = 0)
{
    std::fprintf(stderr, "harness check failed: %s (id %u, value %.17g)\n", what, id, value);
    std::abort();
}

inline void require(bool condition, const char* what, double value = 0.0, unsigned id = 0)
{
    if (!condition)
        fail(what, value, id);
}

} // namespace Orvo::Fuzz

#pragma once

// Everything in the VST3 binary interface that differs between platforms,
// gathered here so that no other header needs an #ifdef:
//   - the byte order of the 16-byte IDs,
//   - the numeric result codes,
//   - the calling convention of interface methods and entry points,
//   - the structure packing of the processing structs.
// Everything else (types, vtables, layouts) is the same on every 64-bit target.

#include <cstdint>
#include <cstring>

// --- platform detection ------------------------------------------------------

// Windows builds are "COM compatible": GUID byte order and HRESULT codes.
// Every other platform (Linux, macOS) uses big-endian words and small codes.
#if defined(_WIN32)
#define ORVO_VST_COM_COMPATIBLE 1
#else
#define ORVO_VST_COM_COMPATIBLE 0
#endif

#if UINTPTR_MAX == UINT64_MAX
#define ORVO_VST_64BIT 1
#else
#define ORVO_VST_64BIT 0
#endif

// Only 32-bit Windows has a convention of its own (callee pops, `this` on the
// stack); on x64 the attribute is accepted and ignored, elsewhere it is empty.
#if defined(_WIN32)
#define ORVO_VST_CALL __stdcall
#else
#define ORVO_VST_CALL
#endif

// The processing structs are wrapped in a pack push/pop. No member is aligned
// above 8, so on 64-bit targets this changes nothing; it is kept so that the
// 32-bit layouts follow the same rule as the hosts built for them.
#if ORVO_VST_64BIT
#define ORVO_VST_PACK_BEGIN _Pragma("pack(push, 16)")
#else
#define ORVO_VST_PACK_BEGIN _Pragma("pack(push, 8)")
#endif
#define ORVO_VST_PACK_END _Pragma("pack(pop)")

namespace Orvo::Vst
{

// --- basic types ---------------------------------------------------------------

using int8 = char;
using uint8 = uint8_t;
using int16 = int16_t;
using uint16 = uint16_t;
using int32 = int32_t;
using uint32 = uint32_t;
using int64 = int64_t;
using uint64 = uint64_t;
using TSize = int64;
using tresult = int32;
using TBool = uint8; // any non-zero byte is true: never declare it as bool
using char8 = char;
using char16 = char16_t;
using TChar = char16;
using String128 = TChar[128];
using CString = const char8*;
using FIDString = const char8*;
using UCoord = int32;
using ParamID = uint32;
using ParamValue = double;
using Sample32 = float;
using Sample64 = double;
using SampleRate = double;
using TSamples = int64;
using TQuarterNotes = double;
using SpeakerArrangement = uint64;
using Speaker = uint64;
using MediaType = int32;
using BusDirection = int32;
using BusType = int32;
using IoMode = int32;
using UnitID = int32;
using ProgramListID = int32;
using KnobMode = int32;
using CtrlNumber = int16;

// 16 raw bytes. As a parameter it decays to a pointer to the first byte; in
// createInstance it is not NUL-terminated, so it is only ever memcmp'ed.
using TUID = char[16];

// --- IDs ---------------------------------------------------------------------------

// The two ways four 32-bit words become 16 stored bytes.
enum class TuidLayout
{
    // Linux and macOS: each word big-endian, in order.
    BigEndianWords,
    // Windows: the memory image of a GUID {w1-hi(w2)-lo(w2)-hi(w3)-lo(w3)w4}.
    // Bytes 0..7 are little-endian fields, bytes 8..15 equal the other layout.
    Guid,
};

inline constexpr TuidLayout kNativeTuidLayout =
    ORVO_VST_COM_COMPATIBLE ? TuidLayout::Guid : TuidLayout::BigEndianWords;

// A TUID as a value, so that IDs can be constexpr and returned from functions.
struct Tuid
{
    char bytes[16];

    constexpr operator const char*() const { return bytes; }
};

namespace Detail
{
constexpr char byteOf(uint32_t word, int shift)
{
    return static_cast<char>(static_cast<uint8_t>((word >> shift) & 0xFFu));
}
} // namespace Detail

// Builds the stored bytes of an ID written as four words, in the given layout.
constexpr Tuid makeTuid(uint32_t w1, uint32_t w2, uint32_t w3, uint32_t w4,
                        TuidLayout layout = kNativeTuidLayout)
{
    using Detail::byteOf;
    Tuid id{};
    if (layout == TuidLayout::Guid)
    {
        id.bytes[0] = byteOf(w1, 0);
        id.bytes[1] = byteOf(w1, 8);
        id.bytes[2] = byteOf(w1, 16);
        id.bytes[3] = byteOf(w1, 24);
        id.bytes[4] = byteOf(w2, 16);
        id.bytes[5] = byteOf(w2, 24);
        id.bytes[6] = byteOf(w2, 0);
        id.bytes[7] = byteOf(w2, 8);
    }
    else
    {
        for (int i = 0; i < 4; ++i)
        {
            id.bytes[i] = byteOf(w1, 24 - 8 * i);
            id.bytes[4 + i] = byteOf(w2, 24 - 8 * i);
        }
    }
    for (int i = 0; i < 4; ++i)
    {
        id.bytes[8 + i] = byteOf(w3, 24 - 8 * i);
        id.bytes[12 + i] = byteOf(w4, 24 - 8 * i);
    }
    return id;
}

// The inverse of makeTuid: word k (0..3) of stored bytes in the given layout.
constexpr uint32_t tuidWord(const char* bytes, int k, TuidLayout layout = kNativeTuidLayout)
{
    auto at = [bytes](int i) { return static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])); };
    if (layout == TuidLayout::Guid && k == 0)
        return at(0) | at(1) << 8 | at(2) << 16 | at(3) << 24;
    if (layout == TuidLayout::Guid && k == 1)
        return at(4) << 16 | at(5) << 24 | at(6) | at(7) << 8;
    const int first = 4 * k;
    return at(first) << 24 | at(first + 1) << 16 | at(first + 2) << 8 | at(first + 3);
}

// IDs compare as 16 raw bytes.
inline bool sameTuid(const char* a, const char* b)
{
    return a != nullptr && b != nullptr && std::memcmp(a, b, 16) == 0;
}

// --- result codes ------------------------------------------------------------------

// Success is exactly 0 everywhere; kResultTrue is the same number as kResultOk.
// On Linux the errors are small positive numbers, so "negative means failure"
// is wrong there.
namespace NonComResult
{
inline constexpr tresult kNoInterface = -1;
inline constexpr tresult kResultOk = 0;
inline constexpr tresult kResultFalse = 1;
inline constexpr tresult kInvalidArgument = 2;
inline constexpr tresult kNotImplemented = 3;
inline constexpr tresult kInternalError = 4;
inline constexpr tresult kNotInitialized = 5;
inline constexpr tresult kOutOfMemory = 6;
} // namespace NonComResult

namespace ComResult
{
inline constexpr tresult kNoInterface = static_cast<tresult>(0x80004002u);
inline constexpr tresult kResultOk = 0;
inline constexpr tresult kResultFalse = 1;
inline constexpr tresult kInvalidArgument = static_cast<tresult>(0x80070057u);
inline constexpr tresult kNotImplemented = static_cast<tresult>(0x80004001u);
inline constexpr tresult kInternalError = static_cast<tresult>(0x80004005u);
inline constexpr tresult kNotInitialized = static_cast<tresult>(0x8000FFFFu);
inline constexpr tresult kOutOfMemory = static_cast<tresult>(0x8007000Eu);
} // namespace ComResult

#if ORVO_VST_COM_COMPATIBLE
namespace NativeResult = ComResult;
#else
namespace NativeResult = NonComResult;
#endif

inline constexpr tresult kNoInterface = NativeResult::kNoInterface;
inline constexpr tresult kResultOk = NativeResult::kResultOk;
inline constexpr tresult kResultTrue = NativeResult::kResultOk;
inline constexpr tresult kResultFalse = NativeResult::kResultFalse;
inline constexpr tresult kInvalidArgument = NativeResult::kInvalidArgument;
inline constexpr tresult kNotImplemented = NativeResult::kNotImplemented;
inline constexpr tresult kInternalError = NativeResult::kInternalError;
inline constexpr tresult kNotInitialized = NativeResult::kNotInitialized;
inline constexpr tresult kOutOfMemory = NativeResult::kOutOfMemory;

// --- platform strings ----------------------------------------------------------------

inline constexpr const char* kPlatformStringWin = "WIN";
inline constexpr const char* kPlatformStringMac = "MAC";
inline constexpr const char* kPlatformStringIOS = "IOS";
inline constexpr const char* kPlatformStringLinux = "Linux";

} // namespace Orvo::Vst

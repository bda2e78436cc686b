// Real-time check of the plugin's audio path: no heap operation during a block,
// a parameter change or a preset, from the first block on, for blocks up to the
// largest size the host announced before its reset.

#include "plugin/OrvoVedidizOredevodur.h"
#include "plugin/OrvoVedidizOredevodurStereo.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#if defined(_WIN32)
#include <malloc.h>
#endif
#include <mutex>
#include <new>
#include <vector>

namespace
{

thread_local bool counting = false;
thread_local long allocations = 0;

void* countedAlloc(std::size_t size)
{
    if (counting)
        ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* countedAlignedAlloc(std::size_t size, std::align_val_t align)
{
    if (counting)
        ++allocations;
    const auto alignment = static_cast<std::size_t>(align);
    const std::size_t rounded = (size + alignment - 1) / alignment * alignment;
#if defined(_WIN32)
    // Windows has no aligned_alloc: the C runtime's aligned blocks, freed by alignedFree.
    if (void* p = _aligned_malloc(rounded == 0 ? alignment : rounded, alignment))
        return p;
#else
    if (void* p = std::aligned_alloc(alignment, rounded == 0 ? alignment : rounded))
        return p;
#endif
    throw std::bad_alloc();
}

void alignedFree(void* p)
{
#if defined(_WIN32)
    _aligned_free(p);
#else
    std::free(p);
#endif
}

} // namespace

void* operator new(std::size_t size) { return countedAlloc(size); }
void* operator new[](std::size_t size) { return countedAlloc(size); }
void* operator new(std::size_t size, std::align_val_t a) { return countedAlignedAlloc(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return countedAlignedAlloc(size, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { alignedFree(p); }
void operator delete[](void* p, std::align_val_t) noexcept { alignedFree(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { alignedFree(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { alignedFree(p); }

namespace Orvo
{
namespace
{

class Counting
{
public:
    Counting()
    {
        allocations = 0;
        counting = true;
    }
    ~Counting() { counting = false; }
    long count() const { return allocations; }
};

TEST(ProcessBlockAllocation, TheAudioPathAllocatesNothingFromTheFirstBlockOn)
{
    OrvoVedidizOredevodur plug{IPlugInstanceInfo{}};
    plug.setSampleRate(48000.0);
    plug.setBlockSize(512); // reset prepares the buffers for blocks up to this size
    plug.reset();
    plug.restorePreset(0);

    std::vector<double> in(512, 0.25);
    std::vector<double> out(512);
    double* inputs[] = {in.data()};
    double* outputs[] = {out.data()};
    auto block = [&](int n) {
        std::lock_guard<std::recursive_mutex> lock(plug.mutex());
        plug.processBlock(inputs, outputs, n);
    };

    long total = 0;
    {
        Counting c;
        for (int i = 0; i < 20; ++i)
            block(512);
        block(64);
        block(1);
        block(512);
        // What the framework does at the start of a block: parameter changes
        // and a preset selection, on the audio thread.
        for (int i = 0; i < OrvoVedidizOredevodur::kNumParams; ++i)
        {
            plug.getParam(i)->setNormalized(0.3);
            plug.parameterChanged(i);
        }
        plug.restorePreset(1);
        block(512);
        total = c.count();
    }
    EXPECT_EQ(total, 0);
}

// The same for the stereo plugin, with both channels, one missing (a host's mono layout) and
// 32-bit blocks.
TEST(ProcessBlockAllocation, TheStereoAudioPathAllocatesNothingFromTheFirstBlockOn)
{
    OrvoVedidizOredevodurStereo plug{IPlugInstanceInfo{}};
    plug.setSampleRate(48000.0);
    plug.setBlockSize(512);
    plug.reset();
    plug.restorePreset(0);

    std::vector<double> left(512, 0.25);
    std::vector<double> right(512, -0.5);
    std::vector<double> outLeft(512);
    std::vector<double> outRight(512);
    std::vector<float> floatIn(512, 0.125f);
    std::vector<float> floatOut(1024);
    double* inputs[] = {left.data(), right.data()};
    double* outputs[] = {outLeft.data(), outRight.data()};
    double* monoInputs[] = {left.data(), nullptr};
    double* monoOutputs[] = {outLeft.data(), nullptr};
    const float* floatInputs[] = {floatIn.data(), floatIn.data()};
    float* floatOutputs[] = {floatOut.data(), floatOut.data() + 512};
    auto block = [&](double** in, double** out, int n) {
        std::lock_guard<std::recursive_mutex> lock(plug.mutex());
        plug.processBlock(in, out, n);
    };

    long total = 0;
    {
        Counting c;
        for (int i = 0; i < 20; ++i)
            block(inputs, outputs, 512);
        block(inputs, outputs, 64);
        block(monoInputs, monoOutputs, 1);
        block(monoInputs, monoOutputs, 512);
        {
            std::lock_guard<std::recursive_mutex> lock(plug.mutex());
            plug.processFloatBlock(floatInputs, floatOutputs, 512);
        }
        for (int i = 0; i < OrvoVedidizOredevodurStereo::kNumParams; ++i)
        {
            plug.getParam(i)->setNormalized(0.3);
            plug.parameterChanged(i);
        }
        plug.restorePreset(1);
        block(inputs, outputs, 512);
        total = c.count();
    }
    EXPECT_EQ(total, 0);
}

} // namespace
} // namespace Orvo

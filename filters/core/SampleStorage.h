#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

namespace Orvo {

// The memory behind a filter's port: `count` zeroed samples placed so that element `lead` (the
// first sample of a block, after `lead` samples of history) starts a 4096-byte page. Every
// array of a graph then has its block at the same offset within a page.
//
// The reason is the processor's early store-to-load check, which compares only the address bits
// below 4096: a block loop that writes y[n] and then reads x[n + k] from an array that lies a
// few dozen bytes further on modulo 4096 ("4K aliasing") waits for each of those stores as if
// the read depended on it. Arrays allocated one after the other on the heap lie exactly that
// way, and every element-wise stage of a chain paid for it. With equal offsets a loop reading
// x[n] and writing y[n] only ever stores to addresses that match reads already done.
template <typename SampleType>
class SampleStorage
{
public:
    static constexpr std::size_t kPage = 4096;

    SampleStorage() noexcept = default;
    // Throws std::bad_alloc when the memory cannot be had.
    SampleStorage(std::size_t count, std::size_t lead)
    {
        if (count == 0)
        {
            return;
        }
        const std::size_t leadBytes = (lead * sizeof(SampleType)) % kPage;
        const std::size_t offset = leadBytes == 0 ? 0 : kPage - leadBytes;
        if (count > (static_cast<std::size_t>(PTRDIFF_MAX) - offset) / sizeof(SampleType))
        {
            throw std::bad_alloc();
        }
        block = ::operator new(offset + count * sizeof(SampleType), std::align_val_t{kPage});
        samples = reinterpret_cast<SampleType*>(static_cast<unsigned char*>(block) + offset);
        length = count;
        std::uninitialized_fill_n(samples, count, SampleType{});
    }
    ~SampleStorage() { release(); }

    SampleStorage(SampleStorage&& other) noexcept { swap(other); }
    SampleStorage& operator=(SampleStorage&& other) noexcept
    {
        SampleStorage(std::move(other)).swap(*this);
        return *this;
    }
    SampleStorage(const SampleStorage&) = delete;
    SampleStorage& operator=(const SampleStorage&) = delete;

    void swap(SampleStorage& other) noexcept
    {
        std::swap(block, other.block);
        std::swap(samples, other.samples);
        std::swap(length, other.length);
    }

    std::size_t size() const noexcept { return length; }
    SampleType* data() noexcept { return samples; }
    const SampleType* data() const noexcept { return samples; }
    SampleType& operator[](std::size_t i) noexcept { return samples[i]; }
    const SampleType& operator[](std::size_t i) const noexcept { return samples[i]; }

private:
    void release() noexcept
    {
        if (block != nullptr)
        {
            ::operator delete(block, std::align_val_t{kPage});
        }
        block = nullptr;
        samples = nullptr;
        length = 0;
    }

    void* block = nullptr;
    SampleType* samples = nullptr;
    std::size_t length = 0;
};

} // namespace Orvo

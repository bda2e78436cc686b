#pragma once

// Helpers shared by the files of the CLAP adapter (IPlugCLAP*.cpp); not part of its interface.

#include <cstddef>

namespace Orvo::clapdetail
{

// Like strncpy into a fixed CLAP field, always ending in a NUL.
inline void copyText(const char* text, char* out, std::size_t capacity)
{
    if (capacity == 0)
        return;
    std::size_t n = 0;
    for (; n + 1 < capacity && text[n] != '\0'; ++n)
        out[n] = text[n];
    out[n] = '\0';
}

// Runs a host entry point; any exception ends in the host's failure answer.
template <typename Result, typename Body>
Result guarded(Result failure, Body&& body) noexcept
{
    try
    {
        return body();
    }
    catch (...)
    {
        return failure;
    }
}

// The same for an entry point that answers nothing.
template <typename Body>
void guardedVoid(Body&& body) noexcept
{
    try
    {
        body();
    }
    catch (...)
    {
    }
}

} // namespace Orvo::clapdetail

#pragma once

#include <mutex>

namespace Orvo
{

// Counts the module's entry and exit calls: a host that loads the library
// twice enters twice. The first entry remembers the handle; an exit without a
// matching entry is refused. any thread
class ModuleEntryCount
{
public:
    bool enter(void* moduleHandle);
    bool exit();

    int count() const;
    // The handle of the first entry, null when not entered.
    void* moduleHandle() const;

private:
    mutable std::mutex mutex_;
    int count_ = 0;
    void* moduleHandle_ = nullptr;
};

} // namespace Orvo

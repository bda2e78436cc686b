/*
 * Changes and reads the entry count and its handle under one mutex.
 */
#include "entry/vst3/ModuleEntryCount.h"

namespace Orvo
{

bool ModuleEntryCount::enter(void* moduleHandle)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (count_++ == 0)
        moduleHandle_ = moduleHandle;
    return true;
}

bool ModuleEntryCount::exit()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (count_ == 0)
        return false;
    // After two enters, the first exit leaves 1 and keeps the handle; the second reaches 0 and
    // clears it.
    if (--count_ == 0)
        moduleHandle_ = nullptr;
    return true;
}

int ModuleEntryCount::count() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return count_;
}

void* ModuleEntryCount::moduleHandle() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return moduleHandle_;
}

} // namespace Orvo

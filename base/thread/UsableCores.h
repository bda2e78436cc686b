#pragma once

// The cores a thread started now may run on, what a pool of worker threads is sized by.
// std::thread::hardware_concurrency counts every core of the machine, also those the process
// may not use (a host or a user that pins it with taskset, a container's cpuset).
namespace orvo::thread
{

// The cores the threads the caller starts may run on, at least 1 (Linux: the calling thread's
// affinity, which new threads inherit; Windows: the process's affinity mask). Where the system
// does not tell, the machine's core count. any thread
unsigned usableCoreCount() noexcept;

} // namespace orvo::thread

#pragma once

// The calling thread's scheduling priority, for background work that must only ever run on time
// the process's other threads leave idle: the lowest priority a thread of a normal process can
// have. Linux: SCHED_IDLE, which any thread may take without privilege (nice 19 where it is
// refused); Windows: THREAD_PRIORITY_LOWEST, below every thread of normal priority.
//
// Lowering is for good: on Linux an unprivileged thread cannot come back from SCHED_IDLE or
// nice 19, so nothing here raises a priority again.
namespace orvo::thread
{

// Lowers the calling thread (that thread only, not its process) to background priority. False
// when the system refused it, the thread's priority then unchanged. any thread
bool lowerToBackground() noexcept;

// True when the calling thread runs at background priority, as the system reports it (Linux:
// SCHED_IDLE, or nice 19; Windows: THREAD_PRIORITY_LOWEST or below). any thread
bool runsInBackground() noexcept;

} // namespace orvo::thread

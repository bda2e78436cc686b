#include "SignalCleanup.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>

#include <signal.h>
#include <unistd.h>

namespace Orvo::Render
{

namespace
{

// A slot's states. Only the handler moves a slot from armed to removing, and nobody moves it
// back: a release that finds it removing leaves it alone, so its path is never rewritten while
// the handler reads it.
enum : int
{
    kFree,
    kFilling,
    kArmed,
    kRemoving,
};

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

} // namespace

struct SignalCleanup::Slot
{
    std::atomic<int> state{kFilling};
    std::atomic<Slot*> next{nullptr};
    char path[PATH_MAX] = {};
};

namespace
{

static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<SignalCleanup::Slot*>::is_always_lock_free);

// Every slot ever made, newest first; slots are never deleted.
std::atomic<SignalCleanup::Slot*> slots{nullptr};

extern "C" void onSignal(int signo)
{
    const int savedErrno = errno;
    for (SignalCleanup::Slot* s = slots.load(std::memory_order_acquire); s != nullptr;
         s = s->next.load(std::memory_order_acquire))
    {
        int armed = kArmed;
        if (s->state.compare_exchange_strong(armed, kRemoving, std::memory_order_acq_rel))
            unlink(s->path);
    }
    // The default action, taken when the handler returns: the signal is blocked until then.
    struct sigaction fallback
    {
    };
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signo, &fallback, nullptr);
    raise(signo);
    errno = savedErrno;
}

} // namespace

void SignalCleanup::install()
{
    struct sigaction action
    {
    };
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // One handler at a time: a second signal waits for the first to end the program.
    for (int signo : kSignals)
        sigaddset(&action.sa_mask, signo);
    for (int signo : kSignals)
    {
        struct sigaction old
        {
        };
        if (sigaction(signo, nullptr, &old) != 0 || old.sa_handler == SIG_IGN)
            continue;
        sigaction(signo, &action, nullptr);
    }
}

SignalCleanup::Slot* SignalCleanup::add(const std::string& path)
{
    if (path.empty() || path.size() >= sizeof(Slot::path))
        return nullptr;
    Slot* slot = nullptr;
    for (Slot* s = slots.load(std::memory_order_acquire); s != nullptr && slot == nullptr;
         s = s->next.load(std::memory_order_acquire))
    {
        int free = kFree;
        if (s->state.compare_exchange_strong(free, kFilling, std::memory_order_acq_rel))
            slot = s;
    }
    if (slot == nullptr)
    {
        slot = new Slot; // filling; published below, never deleted
        Slot* head = slots.load(std::memory_order_relaxed);
        do
            slot->next.store(head, std::memory_order_relaxed);
        while (!slots.compare_exchange_weak(head, slot, std::memory_order_release,
                                            std::memory_order_relaxed));
    }
    std::memcpy(slot->path, path.c_str(), path.size() + 1);
    slot->state.store(kArmed, std::memory_order_release);
    return slot;
}

void SignalCleanup::release(Slot* slot)
{
    if (slot == nullptr)
        return;
    int armed = kArmed;
    slot->state.compare_exchange_strong(armed, kFree, std::memory_order_acq_rel);
}

} // namespace Orvo::Render

#include "core/MessageThreadHandOff.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace quarn
{

bool isOnMessageThread()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm == nullptr || mm->isThisTheMessageThread();
}

namespace
{
struct Pending
{
    const void* key;
    std::function<void()> work;
};

struct Queue
{
    std::mutex lock;
    std::vector<Pending> pending; // one entry per key, in the order the keys were first handed over
    bool batchPosted = false;
};

Queue& queue()
{
    static Queue q;
    return q;
}

/** Message thread: runs what waited when the batch's message arrived; what is handed over
    meanwhile goes into the next batch. */
void runBatch()
{
    auto& q = queue();
    std::vector<Pending> batch;
    {
        const std::lock_guard<std::mutex> guard (q.lock);
        std::swap (batch, q.pending);
        q.batchPosted = false;
    }

    for (auto& p : batch)
        p.work();
}
} // namespace

bool MessageThreadHandOff::post (const void* key, std::function<void()> work)
{
    auto& q = queue();
    {
        const std::lock_guard<std::mutex> guard (q.lock);
        if (std::any_of (q.pending.begin(), q.pending.end(), [key] (const Pending& p) { return p.key == key; }))
            return true;

        q.pending.push_back ({ key, std::move (work) });
        if (q.batchPosted)
            return true;
        q.batchPosted = true;
    }

    if (juce::MessageManager::callAsync (runBatch))
        return true;

    // No message manager: nobody on a message thread to run it for.
    std::vector<Pending> dropped;
    {
        const std::lock_guard<std::mutex> guard (q.lock);
        std::swap (dropped, q.pending);
        q.batchPosted = false;
    }
    return false;
}

void MessageThreadHandOff::withdraw (const void* key)
{
    auto& q = queue();
    std::function<void()> dropped; // destroyed outside the lock: it may own what it refers to
    {
        const std::lock_guard<std::mutex> guard (q.lock);
        const auto it =
            std::find_if (q.pending.begin(), q.pending.end(), [key] (const Pending& p) { return p.key == key; });
        if (it == q.pending.end())
            return;
        dropped = std::move (it->work);
        q.pending.erase (it);
    }
}

std::size_t MessageThreadHandOff::pendingCount()
{
    auto& q = queue();
    const std::lock_guard<std::mutex> guard (q.lock);
    return q.pending.size();
}

} // namespace quarn

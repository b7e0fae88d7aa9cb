#include "core/MessageThreadHandOff.h"

#include <juce_events/juce_events.h>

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
struct Queue
{
    std::mutex lock;
    std::vector<std::function<void()>> pending;
    bool batchPosted = false;
};

Queue& queue()
{
    static Queue q;
    return q;
}

/** Message thread: runs what was handed over before the batch's message arrived; what is handed
    over meanwhile goes into the next batch. */
void runBatch()
{
    auto& q = queue();
    std::vector<std::function<void()>> batch;
    {
        const std::lock_guard<std::mutex> guard (q.lock);
        std::swap (batch, q.pending);
        q.batchPosted = false;
    }

    for (auto& work : batch)
        work();
}
} // namespace

void MessageThreadHandOff::post (std::function<void()> work)
{
    auto& q = queue();
    {
        const std::lock_guard<std::mutex> guard (q.lock);
        q.pending.push_back (std::move (work));
        if (q.batchPosted)
            return;
        q.batchPosted = true;
    }

    if (!juce::MessageManager::callAsync (runBatch))
    {
        // No message manager: nobody on a message thread to run it for.
        const std::lock_guard<std::mutex> guard (q.lock);
        q.pending.clear();
        q.batchPosted = false;
    }
}

} // namespace quarn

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
    bool batchScheduled = false;  // a batch is posted, running, or paced to run later
};

Queue& queue()
{
    static Queue q;
    return q;
}

void runBatch();

/** The next batch, when work came while one ran: about one screen refresh later. JUCE's queue runs
    every message posted while it drains, so a batch posted at once after each batch would keep the
    message thread from its loop (painting, the user's input, the host) for as long as another
    thread goes on changing the models. Message thread only; deleted when JUCE shuts down. */
class Pacer : private juce::Timer, private juce::DeletedAtShutdown
{
public:
    static constexpr int refreshMilliseconds = 16;

    static void runSoon()
    {
        if (instance == nullptr)
            instance = new Pacer();
        instance->startTimer (refreshMilliseconds);
    }

    ~Pacer() override
    {
        stopTimer();
        instance = nullptr;

        // Nothing runs the batch any more: the next message manager starts afresh.
        std::vector<Pending> dropped;
        auto& q = queue();
        const std::lock_guard<std::mutex> guard (q.lock);
        std::swap (dropped, q.pending);
        q.batchScheduled = false;
    }

private:
    void timerCallback() override
    {
        stopTimer();
        runBatch();
    }

    static inline Pacer* instance = nullptr;
};

/** Message thread: runs what waited when the batch began; what is handed over meanwhile goes into
    the next batch, paced. */
void runBatch()
{
    auto& q = queue();
    std::vector<Pending> batch;
    {
        const std::lock_guard<std::mutex> guard (q.lock);
        std::swap (batch, q.pending);
    }

    for (auto& p : batch)
        p.work();

    bool more = false;
    {
        const std::lock_guard<std::mutex> guard (q.lock);
        more = !q.pending.empty();
        q.batchScheduled = more;
    }

    if (more)
        Pacer::runSoon();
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
        if (q.batchScheduled)
            return true;
        q.batchScheduled = true;
    }

    if (juce::MessageManager::callAsync (runBatch))
        return true;

    // No message manager: nobody on a message thread to run it for.
    std::vector<Pending> dropped;
    {
        const std::lock_guard<std::mutex> guard (q.lock);
        std::swap (dropped, q.pending);
        q.batchScheduled = false;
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

#pragma once

#include "core/MessageThreadHandOff.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace quarn
{

/** Where a listener hears of a change. */
enum class ToldOn
{
    /** On the message thread only: at once when the change is made there; otherwise handed over
        there (MessageThreadHandOff) and told to the listeners still in the set when it arrives,
        coalesced: of the calls made off the message thread meanwhile, only the latest from each
        place in the code (and key) is told. Views listen this way, and read the model's current
        state when told: nothing of the editor is touched off the message thread, and however
        fast another thread changes the model, what waits for the views stays bounded. */
    messageThread,

    /** On the thread that makes the change, before the change's call returns: for models that
        follow other models (the processor following its slots, the sequencer its lanes). */
    changingThread
};

/** A model's listeners, in the order they were added.

    Any thread may add, remove and call. A listener may add or remove listeners (itself included)
    while being told: one removed is not told afterwards, one added waits for the next call. Once
    remove() has returned the listener is never told again: a call in progress on another thread
    is waited for. So remove a listener that other threads may be telling without holding a lock
    that a listener takes (the processor's callback lock above all).

    The callbacks passed to call() may be run later on the message thread: they capture by value,
    and what they refer to is the publisher (which drops every call still on its way when it is
    destroyed) or outlives it. */
template <typename ListenerType>
class ListenerSet
{
public:
    ListenerSet() = default;

    ~ListenerSet()
    {
        std::vector<Waiting> dropped; // destroyed outside the lock
        {
            const std::lock_guard<std::mutex> guard (shared->mutex);
            shared->publisherGone = true;
            shared->entries.clear();
            std::swap (dropped, shared->waiting);
        }
        MessageThreadHandOff::withdraw (shared.get());
    }

    void add (ListenerType* l, ToldOn toldOn = ToldOn::messageThread)
    {
        if (l == nullptr)
            return;

        const std::lock_guard<std::mutex> guard (shared->mutex);
        if (find (*shared, l) == shared->entries.end())
            shared->entries.push_back ({ l, toldOn });
    }

    void remove (ListenerType* l)
    {
        std::unique_lock<std::mutex> lock (shared->mutex);
        if (const auto it = find (*shared, l); it != shared->entries.end())
            shared->entries.erase (it);

        const auto self = std::this_thread::get_id();
        shared->callEnded.wait (lock,
                                [&]
                                {
                                    return std::none_of (shared->calls.begin(), shared->calls.end(),
                                                         [&] (const Call& c)
                                                         { return c.listener == l && c.thread != self; });
                                });
    }

    bool contains (ListenerType* l) const
    {
        const std::lock_guard<std::mutex> guard (shared->mutex);
        return find (*shared, l) != shared->entries.end();
    }

    /** Tells every listener: those told on the changing thread now, and those told on the
        message thread now when this is it, else once the message thread gets to it. Off the
        message thread, a call waiting to be told there is replaced by a later call from the same
        place in the code (the same callback type), which then waits at the end: the views hear
        the latest value of each kind of change once. */
    template <typename Callback>
    void call (Callback&& callback)
    {
        call (0, std::forward<Callback> (callback));
    }

    /** The same, for calls from one place in the code that are about different things (a step, a
        macro): only calls with the same key replace each other. Keep the keys few (bounded by
        what the model holds): each may wait once. */
    template <typename Callback>
    void call (std::uint64_t key, Callback&& callback)
    {
        const bool onMessageThread = isOnMessageThread();
        bool anyForLater = false;

        for (const auto& entry : snapshot (*shared))
        {
            if (entry.toldOn == ToldOn::messageThread && !onMessageThread)
                anyForLater = true;
            else
                tell (*shared, entry.listener, callback);
        }

        if (anyForLater)
            waitForMessageThread (siteOf<std::decay_t<Callback>>(), key,
                                  std::function<void (ListenerType&)> (std::forward<Callback> (callback)));
    }

private:
    struct Entry
    {
        ListenerType* listener;
        ToldOn toldOn;
    };

    struct Call
    {
        ListenerType* listener;
        std::thread::id thread;
    };

    /** A call made off the message thread, waiting to be told there. */
    struct Waiting
    {
        const void* site;
        std::uint64_t key;
        std::function<void (ListenerType&)> callback;
    };

    struct Shared
    {
        mutable std::mutex mutex;
        std::condition_variable callEnded;
        std::vector<Entry> entries;
        std::vector<Call> calls;      // in progress
        std::vector<Waiting> waiting; // at most one per site and key
        bool handedOver = false;      // waiting calls have been handed over to the message thread
        bool publisherGone = false;
    };

    /** One address per callback type: the place in the code that makes the call. */
    template <typename Callback>
    static const void* siteOf() noexcept
    {
        static const char site = 0;
        return &site;
    }

    void waitForMessageThread (const void* site, std::uint64_t key, std::function<void (ListenerType&)> callback)
    {
        std::vector<Waiting> replaced; // destroyed outside the lock
        bool handOver = false;
        {
            const std::lock_guard<std::mutex> guard (shared->mutex);
            if (shared->publisherGone)
                return;

            auto& waiting = shared->waiting;
            const auto same = std::find_if (waiting.begin(), waiting.end(),
                                            [&] (const Waiting& w) { return w.site == site && w.key == key; });
            if (same != waiting.end())
            {
                replaced.push_back (std::move (*same));
                waiting.erase (same);
            }
            waiting.push_back ({ site, key, std::move (callback) });

            handOver = !shared->handedOver;
            shared->handedOver = true;
        }

        if (handOver && !MessageThreadHandOff::post (shared.get(), [target = shared] { deliver (*target); }))
        {
            // No message thread to tell them on.
            const std::lock_guard<std::mutex> guard (shared->mutex);
            std::swap (replaced, shared->waiting);
            shared->handedOver = false;
        }
    }

    /** Message thread: tells the listeners still in the set what waited for them. */
    static void deliver (Shared& s)
    {
        std::vector<Waiting> batch;
        {
            const std::lock_guard<std::mutex> guard (s.mutex);
            std::swap (batch, s.waiting);
            s.handedOver = false;
        }

        for (auto& w : batch)
            for (const auto& entry : snapshot (s))
                if (entry.toldOn == ToldOn::messageThread)
                    tell (s, entry.listener, w.callback);
    }

    template <typename SharedState> // Shared or const Shared
    static auto find (SharedState& s, ListenerType* l)
    {
        return std::find_if (s.entries.begin(), s.entries.end(), [l] (const Entry& e) { return e.listener == l; });
    }

    static std::vector<Entry> snapshot (const Shared& s)
    {
        const std::lock_guard<std::mutex> guard (s.mutex);
        return s.publisherGone ? std::vector<Entry>() : s.entries;
    }

    /** Tells one listener, unless it has left the set meanwhile. */
    template <typename Callback>
    static void tell (Shared& s, ListenerType* l, Callback& callback)
    {
        const Call call{ l, std::this_thread::get_id() };
        {
            const std::lock_guard<std::mutex> guard (s.mutex);
            if (s.publisherGone || find (s, l) == s.entries.end())
                return;
            s.calls.push_back (call);
        }

        struct EndOfCall
        {
            Shared& s;
            const Call& call;
            ~EndOfCall()
            {
                {
                    const std::lock_guard<std::mutex> guard (s.mutex);
                    const auto it = std::find_if (s.calls.begin(), s.calls.end(),
                                                  [this] (const Call& c)
                                                  { return c.listener == call.listener && c.thread == call.thread; });
                    if (it != s.calls.end())
                        s.calls.erase (it);
                }
                s.callEnded.notify_all();
            }
        } endOfCall{ s, call };

        callback (*l);
    }

    std::shared_ptr<Shared> shared = std::make_shared<Shared>();

    JUCE_DECLARE_NON_COPYABLE (ListenerSet)
};

} // namespace quarn

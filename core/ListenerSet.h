#pragma once

#include "core/MessageThreadHandOff.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace quarn
{

/** Where a listener hears of a change. */
enum class ToldOn
{
    /** On the message thread only: at once when the change is made there; otherwise handed over
        there (MessageThreadHandOff) and told to the listeners still in the set when it arrives.
        Views listen this way: nothing of the editor is touched off the message thread. */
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
        const std::lock_guard<std::mutex> guard (shared->mutex);
        shared->publisherGone = true;
        shared->entries.clear();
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
        message thread now when this is it, else once the message thread gets to it. */
    template <typename Callback>
    void call (Callback&& callback)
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
            MessageThreadHandOff::post (
                [target = shared, callback = std::forward<Callback> (callback)]() mutable
                {
                    for (const auto& entry : snapshot (*target))
                        if (entry.toldOn == ToldOn::messageThread)
                            tell (*target, entry.listener, callback);
                });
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

    struct Shared
    {
        mutable std::mutex mutex;
        std::condition_variable callEnded;
        std::vector<Entry> entries;
        std::vector<Call> calls; // in progress
        bool publisherGone = false;
    };

    static auto find (Shared& s, ListenerType* l)
    {
        return std::find_if (s.entries.begin(), s.entries.end(), [l] (const Entry& e) { return e.listener == l; });
    }

    static auto find (const Shared& s, ListenerType* l)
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

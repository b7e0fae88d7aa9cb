#include "core/ListenerSet.h"
#include "common/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using quarn::ListenerSet;
using quarn::ToldOn;

namespace
{
struct Listener
{
    virtual ~Listener() = default;
    virtual void changed (int value) = 0;
};

/** Records what it is told and on which thread. */
struct Recorder : Listener
{
    explicit Recorder (std::string n) : name (std::move (n)) {}
    void changed (int value) override
    {
        onMessageThread.push_back (juce::MessageManager::getInstance()->isThisTheMessageThread());
        values.push_back (value);
        if (log != nullptr)
            log->push_back (name + " " + std::to_string (value));
    }
    std::string name;
    std::vector<int> values;
    std::vector<bool> onMessageThread;
    std::vector<std::string>* log = nullptr;
};

void tell (ListenerSet<Listener>& set, int value)
{
    set.call ([value] (Listener& l) { l.changed (value); });
}

void tellFromAnotherThread (ListenerSet<Listener>& set, int value)
{
    std::thread ([&set, value] { tell (set, value); }).join();
}

TEST (ListenerSetThreads, ViewsHearOnTheMessageThreadModelsOnTheChangingThread)
{
    ListenerSet<Listener> set;
    Recorder view ("view"), model ("model");
    set.add (&view);
    set.add (&model, ToldOn::changingThread);

    // On the message thread both are told at once.
    tell (set, 1);
    EXPECT_EQ (view.values, std::vector<int>{ 1 });
    EXPECT_EQ (model.values, std::vector<int>{ 1 });

    // Elsewhere the model hears at once, on that thread; the view once the message thread gets to it.
    tellFromAnotherThread (set, 2);
    EXPECT_EQ (model.values, (std::vector<int>{ 1, 2 }));
    EXPECT_EQ (model.onMessageThread, (std::vector<bool>{ true, false }));
    EXPECT_EQ (view.values, std::vector<int>{ 1 });

    zelt::test::pumpMessages();
    EXPECT_EQ (view.values, (std::vector<int>{ 1, 2 }));
    EXPECT_EQ (view.onMessageThread, (std::vector<bool>{ true, true }));
}

TEST (ListenerSetThreads, WhatArrivesLateFindsOnlyTheListenersAndPublishersStillThere)
{
    Recorder stays ("stays"), leaves ("leaves"), joins ("joins");
    {
        auto set = std::make_unique<ListenerSet<Listener>>();
        set->add (&stays);
        set->add (&leaves);
        tellFromAnotherThread (*set, 1);

        // Removed before the message thread gets to it: never told. Added meanwhile: told.
        set->remove (&leaves);
        set->add (&joins);
        zelt::test::pumpMessages();
        EXPECT_EQ (stays.values, std::vector<int>{ 1 });
        EXPECT_TRUE (leaves.values.empty());
        EXPECT_EQ (joins.values, std::vector<int>{ 1 });

        // A publisher destroyed with notifications on their way: they find nobody.
        tellFromAnotherThread (*set, 2);
    }
    zelt::test::pumpMessages();
    EXPECT_EQ (stays.values, std::vector<int>{ 1 });
}

TEST (ListenerSetThreads, CallsFromAnotherThreadWaitAsTheLatestOfEachKindAndKey)
{
    ListenerSet<Listener> first, second;
    std::vector<std::string> log;
    Recorder a ("a"), b ("b");
    a.log = b.log = &log;
    first.add (&a);
    second.add (&b);

    // Calls from one place replace each other; keyed ones (a step, say) only those with their key.
    auto tellStep = [] (ListenerSet<Listener>& set, int step, int value)
    { set.call ((std::uint64_t)step, [value] (Listener& l) { l.changed (value); }); };

    std::thread (
        [&]
        {
            tell (first, 1);
            tell (second, 2);
            tell (first, 3);
            for (int i = 0; i < 3000; ++i)
                tellStep (first, i % 3, 100 + i);
        })
        .join();

    // However many calls were made, one piece of work per publisher waits.
    EXPECT_EQ (quarn::MessageThreadHandOff::pendingCount(), 2u);

    zelt::test::pumpMessages();
    EXPECT_EQ (quarn::MessageThreadHandOff::pendingCount(), 0u);

    // Publishers in the order they first waited; each one's calls in the order of their latest.
    EXPECT_EQ (log, (std::vector<std::string>{ "a 3", "a 3097", "a 3098", "a 3099", "b 2" }));
}

TEST (ListenerSetThreads, RemovalWaitsForACallInProgressOnAnotherThread)
{
    struct Slow : Listener
    {
        void changed (int) override
        {
            entered = true;
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
            finished = true;
        }
        std::atomic<bool> entered{ false }, finished{ false };
    } slow;

    ListenerSet<Listener> set;
    set.add (&slow, ToldOn::changingThread);
    std::thread caller ([&] { tell (set, 1); });
    while (!slow.entered)
        std::this_thread::yield();

    set.remove (&slow);
    EXPECT_TRUE (slow.finished); // not told any more once remove() has returned
    caller.join();

    // A listener that removes itself while being told does not wait for itself.
    struct SelfRemoving : Listener
    {
        explicit SelfRemoving (ListenerSet<Listener>& s) : set (s) {}
        void changed (int) override
        {
            ++calls;
            set.remove (this);
        }
        ListenerSet<Listener>& set;
        int calls = 0;
    } selfRemoving (set);
    set.add (&selfRemoving, ToldOn::changingThread);
    tellFromAnotherThread (set, 2);
    tellFromAnotherThread (set, 3);
    EXPECT_EQ (selfRemoving.calls, 1);
}

TEST (ListenerSetThreads, ListenersComeAndGoWhileOtherThreadsTell)
{
    ListenerSet<Listener> set;
    std::atomic<bool> stop{ false };
    std::vector<std::thread> tellers;
    for (int t = 0; t < 3; ++t)
        tellers.emplace_back (
            [&]
            {
                for (int i = 0; !stop; ++i)
                {
                    tell (set, i);
                    std::this_thread::sleep_for (std::chrono::microseconds (100));
                }
            });

    struct Counter : Listener
    {
        void changed (int) override { ++calls; }
        std::atomic<int> calls{ 0 };
    };

    // Views on the message thread and models come and go; each is told only while in the set.
    for (int round = 0; round < 200; ++round)
    {
        auto view = std::make_unique<Recorder> ("view");
        auto model = std::make_unique<Counter>();
        set.add (view.get());
        set.add (model.get(), ToldOn::changingThread);
        zelt::test::pumpMessages (1);
        set.remove (model.get());
        const int told = model->calls;
        set.remove (view.get());
        zelt::test::pumpMessages (1);
        ASSERT_EQ (model->calls, told);
        for (const bool onMessageThread : view->onMessageThread)
            ASSERT_TRUE (onMessageThread);
    }

    stop = true;
    for (auto& t : tellers)
        t.join();
    zelt::test::pumpMessages();
}
} // namespace

#pragma once

#include <gtest/gtest.h>

namespace zelt::test
{

/** The tests that start threads of their own are the ones the ThreadSanitizer
    build runs, chosen by the CTest label "threads", which every test whose
    suite name ends in "Threads" carries. This listener keeps that rule honest:
    a test outside such a suite that starts a thread (std::thread, std::async)
    is reported, and the executable's exit code says so.

    The count comes from an interposed pthread_create, present only in builds
    without sanitizers (they intercept it themselves); elsewhere the listener
    sees no threads and reports nothing. Threads started through juce::Thread
    are not counted: they belong to the framework or the plug-in, not to the
    test. Among them are JUCE's timer thread and each processor's effect worker
    (EffectWorker), which every test making a processor starts; a test that
    waits on the worker or races it sits in a "Threads" suite all the same. */
class ThreadStartGuard : public ::testing::EmptyTestEventListener
{
public:
    void OnTestStart (const ::testing::TestInfo&) override;
    void OnTestEnd (const ::testing::TestInfo& info) override;

    /** True when some test broke the rule. */
    bool failed() const { return anyUnlabelled; }

    /** Threads started by test code so far in this process. */
    static int threadsStarted();

private:
    int atStart = 0;
    bool anyUnlabelled = false;
};

} // namespace zelt::test

#pragma once

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

namespace quarn
{

/** The processor's one thread of its own: it does the effect slots' slow work with memory, which
    neither the audio thread nor the message thread may wait for. A slot hands it jobs: building a type
    chosen in the editor, with its memory made resident, and handing it to the slot; and freeing an
    effect object the slot has left (giving hundreds of MB back to the system takes tens of ms).

    Jobs run one at a time in the order they came. The queue is guarded by a mutex; the audio thread
    never touches it. The constructor starts the thread; stop() (or the destructor) destroys the jobs
    that have not run, which frees what they hold, lets the running one finish and joins the thread.
    When the thread is not running (stopped, or it could not be started), post() runs a job at once on
    the caller's thread. */
class EffectWorker : private juce::Thread
{
public:
    class Job
    {
    public:
        virtual ~Job() = default;

        /** Runs on the worker thread (or on the poster's when the worker does not run). */
        virtual void run() = 0;
    };

    EffectWorker();
    ~EffectWorker() override;

    /** Any thread but the audio thread: queues the job behind the others. */
    void post (std::unique_ptr<Job> job);

    /** Cancels the jobs not yet run (destroyed without running), waits for the running one and joins
        the thread. Later jobs run on their poster's thread. */
    void stop();

    /** Waits until no job is queued or running: for tests and benchmarks. */
    void waitUntilIdle();

private:
    void run() override;

    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::unique_ptr<Job>> jobs;
    bool running = false, busy = false;

    JUCE_DECLARE_NON_COPYABLE (EffectWorker)
};

} // namespace quarn

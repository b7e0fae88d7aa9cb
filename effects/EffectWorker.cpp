/*
 * A single worker thread that runs posted jobs in order. One mutex guards the queue and the
 * running and busy flags. One condition variable wakes the thread for new jobs and for stop(), and
 * wakes waitUntilIdle() after each job.
 */
#include "effects/EffectWorker.h"

#include <utility>

namespace quarn
{

EffectWorker::EffectWorker() : juce::Thread ("Zelt effect worker")
{
    // Holding the lock while starting means run() cannot test running until it has been set.
    const std::lock_guard<std::mutex> guard (lock);
    running = startThread();
}

EffectWorker::~EffectWorker() { stop(); }

void EffectWorker::post (std::unique_ptr<Job> job)
{
    if (job == nullptr)
        return;

    {
        const std::lock_guard<std::mutex> guard (lock);
        if (running)
        {
            jobs.push_back (std::move (job));
            changed.notify_all();
            return;
        }
    }

    job->run();
}

void EffectWorker::stop()
{
    std::deque<std::unique_ptr<Job>> cancelled;
    {
        const std::lock_guard<std::mutex> guard (lock);
        running = false;
        cancelled.swap (jobs);
        changed.notify_all();
    }

    stopThread (-1);
    cancelled.clear(); // frees what the jobs hold, outside the lock
}

void EffectWorker::waitUntilIdle()
{
    std::unique_lock<std::mutex> guard (lock);
    changed.wait (guard, [this] { return jobs.empty() && !busy; });
}

void EffectWorker::run()
{
    std::unique_lock<std::mutex> guard (lock);
    for (;;)
    {
        changed.wait (guard, [this] { return !running || !jobs.empty(); });
        if (!running)
            return;

        auto job = std::move (jobs.front());
        jobs.pop_front();
        // busy is set before unlocking, so waitUntilIdle() never sees an empty queue between
        // taking a job and running it.
        busy = true;
        guard.unlock();

        job->run();
        job.reset(); // what the job holds goes here, outside the lock

        guard.lock();
        busy = false;
        changed.notify_all();
    }
}

} // namespace quarn

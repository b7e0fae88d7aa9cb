#pragma once

// Message-loop steps beyond pumpMessages: waiting for a condition, and a loop
// that blocks between messages as a host's does.

#include "common/GuiTestSupport.h"

#include <functional>

namespace zelt::test
{

/** Delivers messages until done() holds or timeoutMs have passed; returns done(). */
inline bool runMessageLoopUntil (const std::function<bool()>& done, int timeoutMs = 5000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;
    while (!done() && juce::Time::getMillisecondCounter() < end)
        pumpMessages (5);
    return done();
}

/** Delivers messages for about milliseconds ms, waiting for each (no polling),
    so that the thread's CPU time is the work done. */
inline void runBlockingMessageLoop (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
        juce::dispatchNextMessageOnSystemQueue (false);
}

} // namespace zelt::test

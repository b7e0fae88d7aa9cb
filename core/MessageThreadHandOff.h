#pragma once

#include <functional>

namespace quarn
{

/** True on JUCE's message thread, and on any thread while there is no message manager (a
    command-line tool, where whatever thread makes a change is the only one). */
bool isOnMessageThread();

/** The one way work crosses from another thread to the message thread: handed over here, it runs
    there in the order it was handed over, whatever thread handed it. However much is handed over
    at once, the message loop sees one message per batch, so a restore that makes a thousand
    changes on a host's worker thread does not flood the host's message queue.

    The work must check there that what it refers to still exists (a weak reference, or a shared
    state that its owner marks as gone). Without a message manager, work is dropped. */
namespace MessageThreadHandOff
{
void post (std::function<void()> work);
}

} // namespace quarn

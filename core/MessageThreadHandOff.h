#pragma once

#include <cstddef>
#include <functional>

namespace quarn
{

/** True on JUCE's message thread, and on any thread while there is no message manager (a
    command-line tool, where whatever thread makes a change is the only one). */
bool isOnMessageThread();

/** The one way work crosses from another thread to the message thread: handed over here, it runs
    there, whatever thread handed it. However much is handed over at once, the message loop sees one
    message per batch, so a restore that makes a thousand changes on a host's worker thread does not
    flood the host's message queue. While other threads keep handing work over, batches run about
    once a screen refresh, and the message loop runs in between.

    Work is handed over under a key, and at most one piece of work per key waits: handing over under
    a key that already waits leaves the waiting work in its place and drops the new one. The work
    reads the latest state of what the key stands for when it runs, so what waits is bounded by the
    number of keys (the models that views show), not by the number of changes. Keys wait in the
    order they were first handed over.

    The work must check there that what it refers to still exists (a weak reference, or a shared
    state that its owner marks as gone). Without a message manager, work is dropped. */
namespace MessageThreadHandOff
{
/** False when the work was dropped because no message manager runs (nothing will run it). */
bool post (const void* key, std::function<void()> work);

/** Drops the work waiting under key, if any: for an owner that goes away. Work already running
    on the message thread runs on. */
void withdraw (const void* key);

/** How many pieces of work wait, for tests. */
std::size_t pendingCount();
} // namespace MessageThreadHandOff

} // namespace quarn

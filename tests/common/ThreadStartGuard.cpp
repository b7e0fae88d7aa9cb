/*
 * Counts the threads that test code starts and flags tests that start them outside a suite named
 * "…Threads". When ZELT_COUNT_TEST_THREADS is set, an interposed pthread_create counts each new
 * thread whose entry point lies in libstdc++ and then hands the call on to the real function.
 * Otherwise threadsStarted always returns 0, so nothing is ever reported. The listener records the
 * count when a test starts and compares it when the test ends.
 */
#include "ThreadStartGuard.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#if ZELT_COUNT_TEST_THREADS
#include <dlfcn.h>
#include <pthread.h>

namespace
{
std::atomic<int> testThreads{ 0 };

using CreateThread = int (*) (pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

/** std::thread and std::async start their threads through the C++ runtime's
    trampoline; JUCE's threads start from its own entry point in this executable. */
bool startedByTheRuntime (void* (*entry) (void*))
{
    Dl_info info{};
    // dladdr names the shared object that holds the entry function; only a path containing
    // "libstdc++" counts.
    return dladdr (reinterpret_cast<void*> (entry), &info) != 0 && info.dli_fname != nullptr &&
           std::strstr (info.dli_fname, "libstdc++") != nullptr;
}
} // namespace

extern "C" int pthread_create (pthread_t* thread, const pthread_attr_t* attributes, void* (*entry) (void*),
                               void* argument)
{
    // RTLD_NEXT finds the definition after this one, which is looked up once and reused.
    static const auto real = reinterpret_cast<CreateThread> (dlsym (RTLD_NEXT, "pthread_create"));
    if (startedByTheRuntime (entry))
        ++testThreads;
    return real (thread, attributes, entry, argument);
}

int zelt::test::ThreadStartGuard::threadsStarted() { return testThreads.load(); }
#else
int zelt::test::ThreadStartGuard::threadsStarted() { return 0; }
#endif

namespace zelt::test
{

void ThreadStartGuard::OnTestStart (const ::testing::TestInfo&) { atStart = threadsStarted(); }

void ThreadStartGuard::OnTestEnd (const ::testing::TestInfo& info)
{
    const std::string suite = info.test_suite_name();
    // The size check keeps compare inside the string; "Threads" is exactly 7 characters, so this
    // is a suffix test.
    const bool labelled = suite.size() >= 7 && suite.compare (suite.size() - 7, 7, "Threads") == 0;
    if (threadsStarted() != atStart && !labelled)
    {
        std::fprintf (stderr,
                      "%s.%s starts threads but its suite name does not end in \"Threads\": "
                      "the ThreadSanitizer build would not run it\n",
                      suite.c_str(), info.name());
        // Once set, the flag stays true for the rest of the run.
        anyUnlabelled = true;
    }
}

} // namespace zelt::test

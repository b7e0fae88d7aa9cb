#pragma once

// Tests that put windows on the shared X display, and above all those that
// click into them with the real pointer, take this lock for as long as their
// windows are up, so that no two test processes' windows lie over each other.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace zelt::test
{

class DisplayLock
{
public:
    DisplayLock()
    {
        std::string display = std::getenv ("DISPLAY") != nullptr ? std::getenv ("DISPLAY") : "none";
        for (auto& c : display)
            if (c == '/' || c == ':')
                c = '_';
        fd = ::open (("/tmp/zelt-test-display" + display + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0666);
        if (fd >= 0)
            ::flock (fd, LOCK_EX);
    }

    ~DisplayLock()
    {
        if (fd >= 0)
        {
            ::flock (fd, LOCK_UN);
            ::close (fd);
        }
    }

    DisplayLock (const DisplayLock&) = delete;
    DisplayLock& operator= (const DisplayLock&) = delete;

private:
    int fd = -1;
};

} // namespace zelt::test

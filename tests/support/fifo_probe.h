#pragma once

// A named pipe that tells whether anything opened it for reading. A reader
// waits in open() until a writer comes, so code that reads a pipe would
// block its thread for ever; the probe's watcher plays the writer, which
// records the open and lets such a reader go (it sees the pipe end at once),
// so a test fails instead of hanging.

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace kova::test
{

class FifoProbe
{
public:
    explicit FifoProbe (const juce::File& pathToMake)
        : path (pathToMake.getFullPathName().toStdString()),
          made (::mkfifo (path.c_str(), 0644) == 0)
    {
        watcher = std::thread ([this]
        {
            while (! stop)
            {
                // Succeeds only while something has the pipe open for reading.
                const int fd = ::open (path.c_str(), O_WRONLY | O_NONBLOCK);

                if (fd >= 0)
                {
                    opened = true;
                    ::close (fd);
                }

                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        });
    }

    ~FifoProbe()
    {
        stop = true;
        watcher.join();
        ::unlink (path.c_str());
    }

    bool wasMade() const        { return made; }
    bool wasOpened() const      { return opened; }

private:
    std::string path;
    bool made;
    std::atomic<bool> stop { false }, opened { false };
    std::thread watcher;
};

} // namespace kova::test

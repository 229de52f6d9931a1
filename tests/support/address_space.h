#pragma once

// A bound on how far the process's address space may grow while a scope
// lasts. Code that reads a device without end, or allocates whatever a
// hostile header declares, then fails at once (an allocation throws) instead
// of taking the machine's memory before a test can fail.

#include <fstream>
#include <string>
#include <sys/resource.h>

namespace kova::test
{

inline size_t addressSpaceInUse()
{
    std::ifstream status ("/proc/self/status");
    std::string line;

    while (std::getline (status, line))
        if (line.rfind ("VmSize:", 0) == 0)
            return (size_t) std::stoull (line.substr (7)) * 1024;

    return 0;
}

class AddressSpaceLimit
{
public:
    /** Room for what the process holds now and headroomBytes more. */
    explicit AddressSpaceLimit (size_t headroomBytes)
    {
        if (::getrlimit (RLIMIT_AS, &original) != 0)
            return;

        rlimit limited = original;
        limited.rlim_cur = (rlim_t) (addressSpaceInUse() + headroomBytes);
        set = ::setrlimit (RLIMIT_AS, &limited) == 0;
    }

    ~AddressSpaceLimit()
    {
        if (set)
            ::setrlimit (RLIMIT_AS, &original);
    }

    bool isSet() const { return set; }

private:
    rlimit original {};
    bool set = false;
};

} // namespace kova::test

// Entry point of every test executable: the process runs with a private,
// empty HOME, so nothing a test saves (presets, remembered folders, window
// sizes) can reach the real user's documents.

#include "x_errors.h"

#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace
{
    std::string privateHome;
    pid_t ownerProcess = 0;

    // A forked child that exits runs this too: only the process that made
    // the folder removes it.
    void removePrivateHome()
    {
        if (::getpid() != ownerProcess)
            return;

        std::error_code ignored;
        std::filesystem::remove_all (privateHome, ignored);
    }
}

int main (int argc, char** argv)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "kova-test-home-XXXXXX").string();
    const char* home = ::mkdtemp (pattern.data());

    if (home == nullptr)
        return 2;

    // Removed at exit rather than at the end of main, so that a test's child
    // run that ends with std::exit leaves no folder behind either.
    privateHome = home;
    ownerProcess = ::getpid();
    std::atexit (removePrivateHome);

    ::setenv ("HOME", home, 1);
    ::setenv ("XDG_CONFIG_HOME", (std::string (home) + "/.config").c_str(), 1);
    ::unsetenv ("XDG_DOCUMENTS_DIR");
    ::unsetenv ("KOVA_LIB");

    ::testing::InitGoogleTest (&argc, argv);

    kova::test::ignoreXErrors();

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    return result;
}

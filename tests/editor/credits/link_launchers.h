#pragma once

// Stand-ins for what opens web links: a launcher that only records, and a
// "xdg-open" script, found first on PATH, that writes down every argument
// it was started with.

#include "editor/credits/web_link.h"
#include "tests/library/library_fixture.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace kova::test
{

/** Replaces the link launcher for one test and records what reaches it. */
struct RecordingLauncher
{
    RecordingLauncher()
    {
        previous = ui::webLinkLauncher();
        ui::webLinkLauncher() = [this] (const juce::String& address)
        {
            opened.add (address);
            return true;
        };
    }

    ~RecordingLauncher() { ui::webLinkLauncher() = previous; }

    ui::WebLinkLauncher previous;
    juce::StringArray opened;
};

struct FakeBrowser
{
    FakeBrowser()
    {
        const auto script = temp / "xdg-open";
        EXPECT_TRUE (script.replaceWithText ("#!/bin/sh\n"
                                             "{ printf 'argc=%s\\n' \"$#\"; for a in \"$@\"; do printf 'arg=%s\\n' \"$a\"; done; } >> '"
                                             + log().getFullPathName() + "'\n"
                                             "echo x >> '" + calls().getFullPathName() + "'\n",
                                             false, false, "\n"));
        EXPECT_TRUE (script.setExecutePermission (true));

        const auto* path = std::getenv ("PATH");
        oldPath = path != nullptr ? path : "/usr/bin:/bin";
        ::setenv ("PATH", (temp.folder.getFullPathName().toStdString() + ":" + oldPath).c_str(), 1);
    }

    ~FakeBrowser() { ::setenv ("PATH", oldPath.c_str(), 1); }

    /** Waits until the script has run the given number of times, then returns
        what it wrote down: "argc=N" and one "arg=..." line per argument. */
    juce::StringArray linesAfter (int expectedCalls) const
    {
        EXPECT_TRUE (waitUntil ([&] { return numCalls() >= expectedCalls; }));
        juce::StringArray lines;
        lines.addLines (log().loadFileAsString());
        lines.removeEmptyStrings();
        return lines;
    }

    int numCalls() const
    {
        juce::StringArray lines;
        lines.addLines (calls().loadFileAsString());
        lines.removeEmptyStrings();
        return lines.size();
    }

    juce::File log() const { return temp / "arguments.txt"; }
    juce::File calls() const { return temp / "calls.txt"; }

    TempFolder temp;
    std::string oldPath;
};

} // namespace kova::test

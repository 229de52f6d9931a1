#include "editor/credits.h"
#include "tests/editor/credits/link_launchers.h"

#include <sys/wait.h>

using namespace kova;

namespace
{
    juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }
}

TEST (WebLink, OpensPlainWebAddressesOnly)
{
    const juce::String good[] = {
        "https://example.com",
        "http://example.com",
        "https://example.com/kova",
        "https://www.example.com/a/b.html?x=1&y=two#part",
        "https://example.com/a%20b%C3%B1",
        "https://user@example.com:8443/path",
        "https://[2001:db8::1]/",
        "https://example.com/-._~!()*+,;=:@",
        "http://localhost",
    };

    const juce::String hostile[] = {
        "",
        "http",
        "https",
        "http:",
        "http://",
        "https://",
        "https:///etc/passwd",
        "https://?q",
        "https://#x",
        "www.example.com",
        "example.com/https://x",
        "@kova.muestras",
        "HTTPS://EXAMPLE.COM",
        "Http://example.com",
        "ftp://example.com",
        "file:///etc/passwd",
        "javascript:alert(1)",
        "mailto:someone@example.com",
        "https:example.com",
        " https://example.com",
        "https://example.com ",
        "-https://example.com",
        "https://example.com/$(touch pwned)",
        "https://example.com/${HOME}",
        "https://example.com/$HOME",
        "https://example.com/`id`",
        "https://example.com/\"; id; \"",
        "https://example.com/'; id; '",
        "https://example.com/a b",
        "https://example.com/a\\b",
        "https://example.com/\nid",
        "https://example.com/\r",
        "https://example.com/\tx",
        "https://example.com/\x7f",
        "https://example.com|id",
        "https://example.com>out",
        "https://example.com<in",
        "https://example.com/{a}",
        "https://example.com/^",
        utf8 ("https://ejemplo.com/año"),
        utf8 ("https://example.com/\xe2\x80\xae"),   // a right-to-left override
    };

    test::RecordingLauncher launcher;

    for (const auto& address : good)
    {
        EXPECT_TRUE (ui::isOpenableWebLink (address)) << address;
        EXPECT_TRUE (ui::openWebLink (address)) << address;
    }

    for (const auto& address : hostile)
    {
        EXPECT_FALSE (ui::isOpenableWebLink (address)) << address;
        EXPECT_FALSE (ui::openWebLink (address)) << address;
    }

    // Every good address reached the launcher once, unchanged, and nothing else did.
    EXPECT_EQ (launcher.opened, juce::StringArray (good, (int) std::size (good)));
}

TEST (WebLink, TheBrowserGetsTheAddressAsOneArgumentWithoutAShell)
{
    test::FakeBrowser browser;
    const auto marker = browser.temp / "shell-ran";

    // Through the check and the default launcher.
    EXPECT_TRUE (ui::openWebLink ("https://example.com/a?b=1&c=2;d=(3)"));
    browser.linesAfter (1);  // the launches run on their own: keep their order

    // Straight to the launcher, past the check: even then no shell reads the
    // address, so nothing in it runs.
    const auto raw = "https://example.com/$(touch " + marker.getFullPathName() + ")`touch "
                     + marker.getFullPathName() + "`\"; touch " + marker.getFullPathName() + "; \" x";
    EXPECT_TRUE (ui::startBrowser (raw));

    const auto lines = browser.linesAfter (2);
    juce::StringArray expected { "argc=1", "arg=https://example.com/a?b=1&c=2;d=(3)", "argc=1" };
    expected.add ("arg=" + raw);
    EXPECT_EQ (lines, expected);
    EXPECT_FALSE (marker.exists());
}

TEST (WebLink, LeavesNoChildProcessBehind)
{
    // The launcher is adopted away from this process, so nothing is left to
    // reap: no zombie stays in the host for every click, whether the
    // browser starts or there is none to start.
    const auto expectNoChildren = []
    {
        int status = 0;
        errno = 0;
        EXPECT_EQ (::waitpid (-1, &status, WNOHANG), -1);
        EXPECT_EQ (errno, ECHILD);
    };

    {
        test::FakeBrowser browser;
        ASSERT_TRUE (ui::startBrowser ("https://example.com"));
        browser.linesAfter (1);
        expectNoChildren();
    }

    test::TempFolder empty;
    const juce::String oldPath (std::getenv ("PATH"));
    ::setenv ("PATH", empty.folder.getFullPathName().toRawUTF8(), 1);
    EXPECT_TRUE (ui::startBrowser ("https://example.com"));
    ::setenv ("PATH", oldPath.toRawUTF8(), 1);
    expectNoChildren();
}

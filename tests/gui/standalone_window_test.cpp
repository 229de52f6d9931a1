// Starts the standalone program as a user would and waits until its window
// is really on the X display, rather than sleeping and hoping.

// gtest first: Xlib defines macros (None, Bool) that its headers also use.
#include <gtest/gtest.h>
#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace
{

// Windows come and go while we walk the tree; Xlib's default handler would
// end the test process on the first BadWindow.
int ignoreXErrors (Display*, XErrorEvent*) { return 0; }

std::string textProperty (Display* display, Window w, const char* property)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    std::string text;

    if (XGetWindowProperty (display, w, XInternAtom (display, property, False), 0, 1024, False, AnyPropertyType,
                            &type, &format, &count, &remaining, &data) == Success
        && data != nullptr && format == 8)
        text.assign (reinterpret_cast<char*> (data), count);

    if (data != nullptr)
        XFree (data);
    return text;
}

// JUCE names its windows through WM_NAME as UTF8_STRING, which XFetchName ignores.
std::string windowName (Display* display, Window w)
{
    auto name = textProperty (display, w, "_NET_WM_NAME");
    return name.empty() ? textProperty (display, w, "WM_NAME") : name;
}

bool findViewableWindow (Display* display, Window w, const std::string& title)
{
    XWindowAttributes attributes {};
    if (XGetWindowAttributes (display, w, &attributes) && attributes.map_state == IsViewable
        && windowName (display, w) == title)
        return true;

    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (! XQueryTree (display, w, &root, &parent, &children, &count))
        return false;

    bool found = false;
    for (unsigned int i = 0; i < count && ! found; ++i)
        found = findViewableWindow (display, children[i], title);

    if (children != nullptr)
        XFree (children);
    return found;
}

class Child
{
public:
    Child (const std::string& program, const std::string& home)
    {
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e)
            if (std::string (*e).rfind ("HOME=", 0) != 0 && std::string (*e).rfind ("XDG_CONFIG_HOME=", 0) != 0)
                env.emplace_back (*e);
        env.push_back ("HOME=" + home);
        env.push_back ("XDG_CONFIG_HOME=" + home + "/.config");

        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back (e.data());
        envp.push_back (nullptr);

        std::string arg0 = program;
        char* argv[] = { arg0.data(), nullptr };
        started = posix_spawn (&pid, program.c_str(), nullptr, nullptr, argv, envp.data()) == 0;
    }

    ~Child()
    {
        if (! started)
            return;
        ::kill (pid, SIGTERM);
        for (int i = 0; i < 50 && ::waitpid (pid, nullptr, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
        ::kill (pid, SIGKILL);
        ::waitpid (pid, nullptr, 0);
    }

    bool running() const { return started && ::waitpid (pid, nullptr, WNOHANG) == 0; }

    bool started = false;
    pid_t pid = 0;
};

TEST (StandaloneProgram, ShowsItsWindow)
{
    Display* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr) << "no X display: run the tests under xvfb-run";
    XSetErrorHandler (ignoreXErrors);

    std::string pattern = (std::filesystem::temp_directory_path() / "kova-standalone-XXXXXX").string();
    ASSERT_NE (::mkdtemp (pattern.data()), nullptr);

    bool shown = false;
    {
        Child program (KOVA_STANDALONE_PATH, pattern);
        ASSERT_TRUE (program.started);

        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);
        while (! shown && program.running() && std::chrono::steady_clock::now() < deadline)
        {
            shown = findViewableWindow (display, DefaultRootWindow (display), "KOVA");
            if (! shown)
                std::this_thread::sleep_for (std::chrono::milliseconds (100));
        }
        EXPECT_TRUE (program.running()) << "the program ended before showing its window";
    }

    XCloseDisplay (display);
    std::filesystem::remove_all (pattern);
    EXPECT_TRUE (shown);
}

} // namespace

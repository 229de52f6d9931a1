// Starts the standalone program as a user would and waits until its window
// is really on the X display and shows the instrument's own editor, rather
// than sleeping and hoping.

// gtest first: Xlib defines macros (None, Bool) that its headers also use.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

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

Window findViewableWindow (Display* display, Window w, const std::string& title)
{
    XWindowAttributes attributes {};
    if (XGetWindowAttributes (display, w, &attributes) && attributes.map_state == IsViewable
        && windowName (display, w) == title)
        return w;

    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (! XQueryTree (display, w, &root, &parent, &children, &count))
        return 0;

    Window found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i)
        found = findViewableWindow (display, children[i], title);

    if (children != nullptr)
        XFree (children);
    return found;
}

struct Rgb
{
    int r = 0, g = 0, b = 0;
};

/** One pixel of a window as the display shows it, whatever its depth. */
std::optional<Rgb> pixelOf (Display* display, Window w, int x, int y)
{
    XWindowAttributes attributes {};
    if (! XGetWindowAttributes (display, w, &attributes) || x < 0 || y < 0
        || x >= attributes.width || y >= attributes.height)
        return std::nullopt;

    XImage* image = XGetImage (display, w, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
        return std::nullopt;

    XColor colour {};
    colour.pixel = XGetPixel (image, 0, 0);
    XDestroyImage (image);
    XQueryColor (display, attributes.colormap, &colour);
    return Rgb { colour.red >> 8, colour.green >> 8, colour.blue >> 8 };
}

/** Whether the window shows the instrument's editor: it fills the window's
    width at the design aspect ratio, at the bottom of the window, so points
    given in design units (1200 x 700) can be looked at. */
bool showsTheEditor (Display* display, Window w, std::string& seen)
{
    XWindowAttributes attributes {};
    if (! XGetWindowAttributes (display, w, &attributes) || attributes.width < 100)
        return false;

    const double scale = attributes.width / 1200.0;
    const int top = attributes.height - (int) (700.0 * scale + 0.5);

    const auto at = [&] (double x, double y) { return pixelOf (display, w, (int) (x * scale), top + (int) (y * scale)); };
    const auto whiteKey = at (50, 600), blackKey = at (66, 580), corner = at (10, 690), soundTab = at (850, 217);

    if (! whiteKey || ! blackKey || ! corner || ! soundTab)
        return false;

    seen = "white key " + std::to_string (whiteKey->r) + "," + std::to_string (whiteKey->g) + "," + std::to_string (whiteKey->b)
         + "; black key " + std::to_string (blackKey->r) + "," + std::to_string (blackKey->g) + "," + std::to_string (blackKey->b)
         + "; corner " + std::to_string (corner->r) + "," + std::to_string (corner->g) + "," + std::to_string (corner->b)
         + "; selected tab " + std::to_string (soundTab->r) + "," + std::to_string (soundTab->g) + "," + std::to_string (soundTab->b);

    // The keyboard's first white key and the black key beside it, the dark
    // backdrop in the corner and the accent-tinted "Sonido" tab.
    return whiteKey->r > 200 && whiteKey->g > 200 && whiteKey->b > 200
        && blackKey->r < 80 && blackKey->g < 80 && blackKey->b < 80
        && corner->r < 50 && corner->g < 50 && corner->b < 50
        && soundTab->r > soundTab->b + 30 && soundTab->r > soundTab->g;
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

TEST (StandaloneProgram, ShowsItsWindowWithTheInstrumentsEditor)
{
    Display* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr) << "no X display: run the tests under xvfb-run";
    XSetErrorHandler (ignoreXErrors);

    std::string pattern = (std::filesystem::temp_directory_path() / "kova-standalone-XXXXXX").string();
    ASSERT_NE (::mkdtemp (pattern.data()), nullptr);

    Window window = 0;
    bool editorShown = false;
    std::string seen;
    {
        Child program (KOVA_STANDALONE_PATH, pattern);
        ASSERT_TRUE (program.started);

        // Waits for the window and then for its first paint, which follows
        // the window's appearance.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);
        while (! editorShown && program.running() && std::chrono::steady_clock::now() < deadline)
        {
            if (window == 0)
                window = findViewableWindow (display, DefaultRootWindow (display), "KOVA");

            editorShown = window != 0 && showsTheEditor (display, window, seen);

            if (! editorShown)
                std::this_thread::sleep_for (std::chrono::milliseconds (100));
        }
        EXPECT_TRUE (program.running()) << "the program ended before showing its editor";
    }

    XCloseDisplay (display);
    std::filesystem::remove_all (pattern);
    EXPECT_NE (window, 0u) << "no window named KOVA appeared";
    EXPECT_TRUE (editorShown) << "the window does not show the instrument's editor: " << seen;
}

} // namespace

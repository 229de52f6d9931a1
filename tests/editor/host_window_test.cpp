// The editor embedded in a window of a host's, as a plug-in host shows it: the
// host destroys its windows whenever and in whatever order it likes, and its
// toolkit's X error handler ends the process on any error it is handed. No
// error caused by the editor's windows may reach that handler; the host's
// own errors still must.

#include "editor/editor_window.h"
#include "framework/shared_gfx.h"
#include "tests/support/message_pump.h"
#include "tests/support/x_host.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>

namespace
{

using kova::test::HostErrorHandler;
using kova::test::XHost;

std::string describe (const std::vector<HostErrorHandler::Error>& errors)
{
    std::ostringstream text;

    for (const auto& e : errors)
        text << " [request " << e.request << " on 0x" << std::hex << e.resource << std::dec
             << (e.connection == kova::test::juceConnection() ? " from the editor's connection]" : "]");

    return text.str();
}

/** A host's window holding the editor (1200 x 700), with the host's error
    handler installed first, as a host's toolkit has it before any plug-in
    loads. The editor's process-wide theme and accents are put back after. */
class HostWindow : public ::testing::Test
{
protected:
    HostWindow() : savedAccents (zel::accentColours()), savedLight (zel::lightTheme.load()) {}

    ~HostWindow() override
    {
        zel::accentColours() = savedAccents;
        zel::lightTheme = savedLight;
        KovaEditor::windowSizeFile().deleteFile();
    }

    void SetUp() override
    {
        if (std::getenv ("DISPLAY") == nullptr || ! host.isOpen())
            GTEST_SKIP() << "needs an X display (run under xvfb-run)";

        settle();
        handler = std::make_unique<HostErrorHandler>();
        parent = host.createWindow (0, 1200, 700);
    }

    void TearDown() override
    {
        editor.reset();
        settle();
        handler.reset();
    }

    void embed()
    {
        editor = std::make_unique<KovaEditor> (processor);
        editor->addToDesktop (0, reinterpret_cast<void*> (parent));
        editor->setVisible (true);
        ASSERT_NE (editor->getPeer(), nullptr);
        ASSERT_TRUE (kova::test::pumpMessagesUntil ([this] { return host.isViewable (editorWindow()); }));
    }

    XHost::Window editorWindow() const { return (XHost::Window) editor->getPeer()->getNativeHandle(); }

    /** Lets the editor run for a while: its animation paints the window. */
    static void run (int ms)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
        kova::test::pumpMessagesUntil ([end] { return juce::Time::getMillisecondCounter() >= end; });
    }

    /** Runs what closing queued, then flushes JUCE's connection: an error of
        a request JUCE sent without waiting is reported now, not later. */
    static void settle()
    {
        kova::test::dispatchPendingMessages();
        kova::test::syncJuceConnection();
        kova::test::dispatchPendingMessages();
    }

    void expectNoErrorReachedTheHost()
    {
        EXPECT_TRUE (handler->errors.empty()) << "the host's handler was called:" << describe (handler->errors);
    }

    zel::AccentColours savedAccents;
    bool savedLight;
    XHost host;
    std::unique_ptr<HostErrorHandler> handler;
    XHost::Window parent = 0;
    KovaProcessor processor;
    std::unique_ptr<KovaEditor> editor;
};

//==============================================================================
// The host destroys a window right after JUCE asked which window has the
// focus, while JUCE handles an XEmbed focus message: JUCE then walks the tree
// up from a window that is gone.
struct FocusRace
{
    const char* name;
    long message;
    bool destroysParent;   // else only the focused child of the host's
};

void PrintTo (const FocusRace& race, std::ostream* out) { *out << race.name; }

class FocusRaceInTheHost : public HostWindow,
                           public ::testing::WithParamInterface<FocusRace>
{
};

TEST_P (FocusRaceInTheHost, NoErrorReachesTheHost)
{
    embed();
    const auto focused = host.createWindow (parent, 20, 20);
    host.focus (focused);

    {
        kova::test::AfterJuceFocusQuery race ([&] { host.destroyWindow (GetParam().destroysParent ? parent : focused); });
        host.sendXEmbed (editorWindow(), GetParam().message);
        ASSERT_TRUE (kova::test::pumpMessagesUntil ([&] { return race.ran(); }))
            << "JUCE never asked for the focus while handling the message";
    }

    run (200);
    editor.reset();
    settle();
    expectNoErrorReachedTheHost();
}

INSTANTIATE_TEST_SUITE_P (
    XEmbed, FocusRaceInTheHost,
    ::testing::Values (FocusRace { "FocusInLosesTheFocusedChild", XHost::focusIn, false },
                       FocusRace { "FocusInLosesTheEmbeddingWindow", XHost::focusIn, true },
                       FocusRace { "FocusOutLosesTheFocusedChild", XHost::focusOut, false },
                       FocusRace { "FocusOutLosesTheEmbeddingWindow", XHost::focusOut, true }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
// The host destroys the window holding the editor while the editor still
// animates, then closes the editor in one of the orders hosts use.
enum class Close
{
    deleteTheEditor,            // the view goes without being detached first
    detachThenDeleteTheEditor   // the order of a view's removal
};

const char* nameOf (Close close) { return close == Close::deleteTheEditor ? "DeletedOnTheDesktop" : "DetachedFirst"; }
void PrintTo (Close close, std::ostream* out) { *out << nameOf (close); }

class EmbeddingWindowGoesFirst : public HostWindow,
                                 public ::testing::WithParamInterface<Close>
{
};

TEST_P (EmbeddingWindowGoesFirst, NoErrorReachesTheHost)
{
    embed();
    host.destroyWindow (parent);
    run (300);

    if (GetParam() == Close::detachThenDeleteTheEditor)
        editor->removeFromDesktop();

    editor.reset();
    settle();
    expectNoErrorReachedTheHost();
}

INSTANTIATE_TEST_SUITE_P (HostWindow, EmbeddingWindowGoesFirst,
                          ::testing::Values (Close::deleteTheEditor, Close::detachThenDeleteTheEditor),
                          [] (const auto& info) { return std::string (nameOf (info.param)); });

//==============================================================================
// The host's own failed request is the host's business, with the editor open
// and after it closed.
TEST_F (HostWindow, TheHostsOwnErrorsStillReachItsHandler)
{
    const auto expectOneErrorOfTheHosts = [this] (const char* when)
    {
        const auto gone = host.goneWindow();
        handler->errors.clear();
        host.queryTree (gone);
        ASSERT_EQ (handler->errors.size(), 1u) << when << describe (handler->errors);
        EXPECT_EQ (handler->errors[0].connection, host.connection()) << when;
        EXPECT_EQ (handler->errors[0].resource, gone) << when;
        EXPECT_EQ (handler->errors[0].request, XHost::queryTreeRequest) << when;
    };

    embed();
    expectOneErrorOfTheHosts ("with the editor open");
    editor.reset();
    settle();
    EXPECT_TRUE (handler->isCurrent()) << "the host's handler was not put back when the editor closed";
    expectOneErrorOfTheHosts ("after the editor closed");
}

// A handler the host installs while the editor is open chains to whatever
// was current; closing the editor must leave it current, and once it has
// gone the next editor to close puts back the host's first handler.
TEST_F (HostWindow, AHandlerInstalledLaterStaysCurrent)
{
    embed();
    auto later = std::make_unique<HostErrorHandler>();
    editor.reset();
    settle();
    EXPECT_TRUE (later->isCurrent());

    later.reset();
    embed();
    editor.reset();
    settle();
    EXPECT_TRUE (handler->isCurrent());
}

} // namespace

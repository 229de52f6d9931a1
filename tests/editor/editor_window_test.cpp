/*
 * Opens the plug-in's editor window for each test and checks the remembered width, the scaling of
 * the surface, the resize limits, the theme and the mouse input. The width travels in a loop: a
 * text file is read when an editor is built, a resize marks it as pending, and a countdown in
 * ticks or the closing of the editor writes it back. The fixture owns the processor and at most
 * one editor, and clears that file around every test, since a leftover width would change the size
 * the next editor opens at. Tests drive the timer callback by hand, so nothing here waits for real
 * time.
 */
#include "editor/editor_window.h"
#include "framework/shared_gfx.h"
#include "tests/support/address_space.h"
#include "tests/support/fifo_probe.h"
#include "tests/support/ui_test_support.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

/** Every test starts without a remembered width and leaves the process-wide
    theme and accents as it found them. */
class EditorWindow : public ::testing::Test
{
protected:
    // The saved values are the first members, so they are taken before the processor is built and
    // before an editor can change the theme or accents.
    EditorWindow() : savedAccents (zel::accentColours()), savedLight (zel::lightTheme.load())
    {
        // ASSERT macros return from the function they stand in and cannot be used in a
        // constructor, so the check lives in a helper. If it fails there, the test is marked
        // failed but still runs.
        removeWidthFile();
    }

    ~EditorWindow() override
    {
        // The order matters: closing an editor with a pending resize writes the width file, so the
        // file is removed after that, or it would leak into the next test.
        editor.reset();
        removeWidthFile();
        zel::accentColours() = savedAccents;
        zel::lightTheme = savedLight;
    }

    static juce::File widthFile() { return zel::getFrameworkFolder().getChildFile ("window_KOVA.txt"); }

    // Tests also put a folder, a pipe or a symbolic link at this path, hence the recursive delete.
    // It does not follow links, so the link to the device goes and the device stays.
    static void removeWidthFile()
    {
        widthFile().deleteRecursively();
        ASSERT_FALSE (widthFile().exists());
    }

    // The new editor is built before the assignment destroys an old one. Reset the editor first
    // when reopening; otherwise the new one reads the file before the old one has written its
    // pending width. The returned reference is valid until the next reset or open().
    KovaEditor& open()
    {
        editor = std::make_unique<KovaEditor> (processor);
        return *editor;
    }

    // Calls the callback directly, without running the message loop, so the count is exact. Needs
    // an open editor.
    void ticks (int n)
    {
        for (int i = 0; i < n; ++i)
            editor->timerCallback();
    }

    zel::AccentColours savedAccents;
    bool savedLight;
    KovaProcessor processor;
    // Declared after the processor it refers to, so it is destroyed first even without an explicit
    // reset.
    std::unique_ptr<KovaEditor> editor;
};

TEST_F (EditorWindow, OpensAtTheDesignSizeWithoutARememberedWidth)
{
    auto& e = open();
    EXPECT_EQ (e.getWidth(), 1200);
    EXPECT_EQ (e.getHeight(), 700);
    EXPECT_TRUE (e.ready);
    // The sizing done while opening must not count as a resize, or merely opening the window would
    // schedule a write.
    EXPECT_FALSE (e.sizeDirty);
}

TEST_F (EditorWindow, OpensAtTheRememberedWidthWhenItIsAWidthInRange)
{
    struct Case { const char* text; int width, height; };
    // Leading blanks, a plus sign and trailing text are tolerated, and the number must lie in 720
    // to 1920. The height follows as width * 700 / 1200: 1000 gives 583.33, so 583. The two values
    // near 2^32 would both wrap to 1000 in 32 bits and pass the range check, so 1200 shows that
    // they are not wrapped.
    const Case cases[] = {
        { "1000", 1000, 583 }, { "1440", 1440, 840 }, { "1920", 1920, 1120 }, { "720", 720, 420 },
        { "738", 738, 430 },   // 430.5 rounds to even
        { "726", 726, 424 },   // 423.5 rounds to even
        { " 1500\n", 1500, 875 }, { "\t1500 \r\n", 1500, 875 },
        { "1500px", 1500, 875 }, { "+1000", 1000, 583 },
        { "719", 1200, 700 }, { "1921", 1200, 700 }, { "0", 1200, 700 }, { "-1200", 1200, 700 },
        { "", 1200, 700 }, { "ancho", 1200, 700 }, { "x1000", 1200, 700 },
        { "99999999999999999999", 1200, 700 },     // beyond any integer type
        { "4294968296", 1200, 700 },               // 1000 more than 2^32
        { "-4294966296", 1200, 700 }, { "-1000", 1200, 700 },
        { "\xd9\xa1", 1200, 700 },                 // an Arabic-Indic one, not a digit to atoi
    };

    for (const auto& c : cases)
    {
        const auto text = juce::String::fromUTF8 (c.text);
        SCOPED_TRACE (text.quoted());
        // A null line ending keeps the text as it is; otherwise the cases with "\n" and "\r\n"
        // would not reach the file unchanged.
        ASSERT_TRUE (widthFile().replaceWithText (text, false, false, nullptr));
        auto& e = open();
        EXPECT_EQ (e.getWidth(), c.width);
        EXPECT_EQ (e.getHeight(), c.height);
        editor.reset();
    }
}

TEST_F (EditorWindow, AFolderInPlaceOfTheFileGivesTheDesignSize)
{
    ASSERT_TRUE (widthFile().createDirectory());
    auto& e = open();
    EXPECT_EQ (e.getWidth(), 1200);
    editor.reset();
    // Closing must not delete the folder or replace it with a file.
    EXPECT_TRUE (widthFile().isDirectory());
}

TEST_F (EditorWindow, AFileBeyondTheSizeLimitCountsAsNone)
{
    // Four digits plus blanks make exactly the requested number of bytes, which must be at least
    // 4. The number itself stays valid, so the size alone decides the result.
    const auto padded = [] (int bytes) { return "1500" + juce::String::repeatedString (" ", bytes - 4); };

    // The limit is inclusive: a file of exactly this many bytes is still read, and one byte more
    // gives the design size.
    ASSERT_TRUE (widthFile().replaceWithText (padded ((int) KovaEditor::maxWidthFileBytes), false, false, nullptr));
    EXPECT_EQ (open().getWidth(), 1500);
    editor.reset();

    ASSERT_TRUE (widthFile().replaceWithText (padded ((int) KovaEditor::maxWidthFileBytes + 1), false, false, nullptr));
    EXPECT_EQ (open().getWidth(), 1200);
}

TEST_F (EditorWindow, APipeOrADeviceInPlaceOfTheFileGivesTheDesignSize)
{
    {
        // The probe lets a reader blocked in open() go, so that reading the
        // pipe fails the test instead of hanging it.
        kova::test::FifoProbe pipe (widthFile());
        ASSERT_TRUE (pipe.wasMade());
        EXPECT_EQ (open().getWidth(), 1200);
        // The width alone would prove little, since an empty read also ends at 1200. This shows
        // that the pipe was never opened.
        EXPECT_FALSE (pipe.wasOpened());
        editor.reset();
    }

    // Read to its end, the device would take all the memory there is; held
    // to a little more than the process has, such a read throws at once.
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (widthFile(), false));
    kova::test::AddressSpaceLimit limit (256u << 20);
    ASSERT_TRUE (limit.isSet());
    EXPECT_EQ (open().getWidth(), 1200);
}

TEST_F (EditorWindow, OpeningAndClosingWritesNothing)
{
    open();
    // Forty ticks exceed the 30-tick delay, so a write scheduled by mistake would have happened by
    // now.
    ticks (40);
    editor.reset();
    EXPECT_FALSE (widthFile().exists());

    ASSERT_TRUE (widthFile().replaceWithText ("1440", false, false, nullptr));
    const auto written = widthFile().getLastModificationTime();
    EXPECT_EQ (open().getWidth(), 1440);
    ticks (40);
    editor.reset();
    EXPECT_EQ (widthFile().loadFileAsString(), "1440");
    EXPECT_EQ (widthFile().getLastModificationTime(), written);
}

TEST_F (EditorWindow, WritesTheWidthThirtyTicksAfterTheLastResize)
{
    auto& e = open();
    e.setSize (900, 525);
    EXPECT_TRUE (e.sizeDirty);
    // At 33 ms a tick, 30 ticks are about one second.
    EXPECT_EQ (e.saveCountdown, 30);

    ticks (20);
    EXPECT_FALSE (widthFile().exists());

    // A further resize starts the count again.
    e.setSize (1000, 583);
    // These make 49 ticks since the first resize. Had the second one not restarted the count, the
    // file would have appeared at the tenth of them.
    ticks (29);
    EXPECT_FALSE (widthFile().exists());

    ticks (1);
    ASSERT_TRUE (widthFile().existsAsFile());
    juce::MemoryBlock bytes;
    ASSERT_TRUE (widthFile().loadFileAsData (bytes));
    EXPECT_EQ (bytes.toString(), "1000");
    // Four bytes means bare digits: no byte order mark, line end or terminator.
    EXPECT_EQ (bytes.getSize(), 4u);
    EXPECT_FALSE (e.sizeDirty);

    // Once written, later ticks leave the file alone.
    ASSERT_TRUE (widthFile().deleteFile());
    ticks (40);
    EXPECT_FALSE (widthFile().exists());
}

TEST_F (EditorWindow, ClosingBeforeTheDelayWritesThePendingWidthAtOnce)
{
    auto& e = open();
    e.setSize (1440, 840);
    // Leaves 25 ticks of the countdown, so the write seen below comes from closing.
    ticks (5);
    EXPECT_FALSE (widthFile().exists());

    editor.reset();
    EXPECT_EQ (widthFile().loadFileAsString(), "1440");

    // The next editor opens at that width.
    EXPECT_EQ (open().getWidth(), 1440);
}

TEST_F (EditorWindow, AFailedWriteIsSilentAndClearsThePendingWrite)
{
    auto& e = open();

    // A folder that cannot be replaced, because it is not empty.
    ASSERT_TRUE (widthFile().createDirectory());
    ASSERT_TRUE (widthFile().getChildFile ("keep").replaceWithText ("x"));
    e.setSize (1000, 583);
    ticks (30);
    // The flag is cleared although nothing was saved, so a path that cannot be written is not
    // tried again on each tick.
    EXPECT_FALSE (e.sizeDirty);
    EXPECT_TRUE (widthFile().isDirectory());
}

TEST_F (EditorWindow, ScalesTheDesignSizeSurfaceByTheWindowsWidth)
{
    auto& e = open();
    ASSERT_NE (e.content, nullptr);
    // Index 0 is the back of the child order, which leaves the resize corner above the surface.
    EXPECT_EQ (e.getIndexOfChildComponent (e.content.get()), 0);

    for (const auto width : { 1200, 720, 1000, 1920 })
    {
        SCOPED_TRACE (width);
        e.setSize (width, juce::roundToInt ((float) width * 700.0f / 1200.0f));
        EXPECT_EQ (e.content->getBounds(), juce::Rectangle<int> (0, 0, 1200, 700));
        const auto scale = (float) width / 1200.0f;
        EXPECT_TRUE (e.content->getTransform().isIdentity() == (width == 1200));
        // Both axes take the scale from the width. At 1000 x 583 the height alone would give
        // 0.8329 instead of 0.8333, and a different factor per axis would distort the surface.
        EXPECT_FLOAT_EQ (e.content->getTransform().mat00, scale);
        EXPECT_FLOAT_EQ (e.content->getTransform().mat11, scale);
        EXPECT_FLOAT_EQ (e.content->getTransform().mat01, 0.0f);
        EXPECT_FLOAT_EQ (e.content->getTransform().mat02, 0.0f);
        EXPECT_FLOAT_EQ (e.content->getTransform().mat12, 0.0f);
    }

    // The surface was laid out once: a resize changes no child and keeps the
    // cached scenery.
    const auto scenery = e.content->background2x;
    e.setSize (1440, 840);
    EXPECT_EQ (e.content->background2x, scenery);
    EXPECT_EQ (e.content->keys.getBounds(), juce::Rectangle<int> (40, 556, 1120, 112));
}

TEST_F (EditorWindow, PaintsTheWholeWindowAtEveryScale)
{
    auto& e = open();
    // Taken before any resize, at scale 1, as the reference for the other sizes.
    const auto design = e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f);

    for (const auto width : { 960, 1920, 1200 })
    {
        SCOPED_TRACE (width);
        e.setSize (width, juce::roundToInt ((float) width * 700.0f / 1200.0f));
        const auto frame = e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f);
        const auto scale = (float) width / 1200.0f;

        // Points on the scenery, a glass card, the header's pill and a
        // white key look as they do at the design size.
        for (const auto p : { juce::Point<int> (300, 300), juce::Point<int> (820, 300), juce::Point<int> (1090, 40),
                              juce::Point<int> (600, 150), juce::Point<int> (400, 600), juce::Point<int> (50, 600) })
        {
            // At width 960 the scale is 0.8, so design point (300, 300) is read at (240, 240). The
            // tolerance of 10 leaves room for resampling.
            const auto scaled = (p.toFloat() * scale).toInt();
            EXPECT_TRUE (kova::test::coloursNear (frame.getPixelAt (scaled.x, scaled.y), design.getPixelAt (p.x, p.y), 10))
                << p.toString();
        }
    }
}

TEST_F (EditorWindow, ResizesBetweenItsLimitsAtTheFixedAspectRatio)
{
    auto& e = open();
    EXPECT_TRUE (e.isResizable());

    auto* constrainer = e.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 720);
    EXPECT_EQ (constrainer->getMinimumHeight(), 420);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1920);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1120);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1200.0 / 700.0);

    // Dragging an edge keeps the ratio and the limits.
    struct Case { juce::Rectangle<int> asked; bool right, bottom; int width, height; };
    // The dragged edge decides which side leads. Dragging the bottom to 840 gives 840 * 12 / 7 =
    // 1440 wide, whatever width was asked; a height of 1500 is first held to 1120, which gives
    // 1920.
    const Case cases[] = {
        { { 0, 0, 1000, 900 }, true, false, 1000, 583 },
        { { 0, 0, 1500, 840 }, false, true, 1440, 840 },
        { { 0, 0, 300, 700 }, true, false, 720, 420 },
        { { 0, 0, 2500, 700 }, true, false, 1920, 1120 },
        { { 0, 0, 1200, 1500 }, false, true, 1920, 1120 },
    };

    for (const auto& c : cases)
    {
        // The four flags are top, left, bottom and right, so bottom comes before right here,
        // unlike in the case table.
        constrainer->setBoundsForComponent (&e, c.asked, false, false, c.bottom, c.right);
        EXPECT_EQ (e.getWidth(), c.width) << c.asked.toString();
        EXPECT_NEAR (e.getHeight(), c.height, 1) << c.asked.toString();
    }

    // JUCE's resize corner lies above the surface.
    const auto last = e.getChildComponent (e.getNumChildComponents() - 1);
    EXPECT_NE (dynamic_cast<juce::ResizableCornerComponent*> (last), nullptr);
}

TEST_F (EditorWindow, RunsDarkWithTheInstrumentsAccentsOnItsOwnLookAndFeel)
{
    // Starts from the opposite theme and other accents, so the checks below can pass only if
    // opening the editor sets them.
    zel::lightTheme = true;
    zel::accentColours() = { 0xFF24C9FF, 0xFFB46BFF };

    auto& e = open();
    EXPECT_FALSE (zel::lightTheme.load());
    EXPECT_EQ (zel::accentColours().accent, 0xFFFF8A4Cu);
    EXPECT_EQ (zel::accentColours().accent2, 0xFFB8562Au);

    // Its colours follow the new accent, and the surface inherits it.
    EXPECT_EQ (&e.getLookAndFeel(), &e.lookAndFeel);
    EXPECT_EQ (&e.content->getLookAndFeel(), &e.lookAndFeel);
    EXPECT_EQ (&e.content->toneKnob.getLookAndFeel(), &e.lookAndFeel);
    EXPECT_EQ (e.lookAndFeel.findColour (juce::TextEditor::focusedOutlineColourId).getARGB(), 0xFFFF8A4Cu);
    // The default look and feel is shared by the whole process, so the editor must not install its
    // own there.
    EXPECT_NE (&juce::LookAndFeel::getDefaultLookAndFeel(), &e.lookAndFeel);

    // The process-wide values stay set after the editor closes.
    editor.reset();
    EXPECT_EQ (zel::accentColours().accent, 0xFFFF8A4Cu);
    EXPECT_FALSE (zel::lightTheme.load());
}

TEST_F (EditorWindow, TicksTheSurfaceEvery33Milliseconds)
{
    auto& e = open();
    EXPECT_TRUE (e.isTimerRunning());
    EXPECT_EQ (e.getTimerInterval(), 33);

    e.timerCallback();
    EXPECT_FLOAT_EQ (e.content->phase, 0.9f);
    EXPECT_EQ (e.content->tickCount, 1);
}

TEST_F (EditorWindow, FillsItselfBeneathTheSurface)
{
    auto& e = open();
    juce::Image image (juce::Image::ARGB, 20, 20, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        // Calling paint() directly leaves the children out, so the pixel shows the editor's own
        // fill on a transparent image.
        e.paint (g);
    }
    EXPECT_EQ (image.getPixelAt (10, 10).getARGB(), 0xFF070302u);
}

TEST_F (EditorWindow, TheProcessorOpensIt)
{
    EXPECT_TRUE (processor.hasEditor());
    // createEditor() hands ownership to the caller, and this editor is separate from the
    // fixture's, which stays empty.
    std::unique_ptr<juce::AudioProcessorEditor> made (processor.createEditor());
    auto* kova = dynamic_cast<KovaEditor*> (made.get());
    ASSERT_NE (kova, nullptr);
    EXPECT_EQ (&kova->processor, &processor);
    EXPECT_NE (kova->content, nullptr);
}

TEST_F (EditorWindow, AClickInAScaledWindowReachesTheControlUnderIt)
{
    ASSERT_TRUE (widthFile().replaceWithText ("1000", false, false, nullptr));
    auto& e = open();
    e.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    e.setVisible (true);

    auto* peer = e.getPeer();
    ASSERT_NE (peer, nullptr) << "no display: run the tests under xvfb-run";

    // The centre of the "Envolvente" tab, (1076, 217) in design units, lies
    // at 1000 / 1200 of that in the window.
    const auto at = juce::Point<float> (1076.0f, 217.0f) * (1000.0f / 1200.0f);
    const auto time = juce::Time::currentTimeMillis();
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at,
                            juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, time);
    // A click needs both events: no modifiers means the button is released, at the same point and
    // 50 ms later. The point is (896.7, 180.8) in the window.
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, {}, 0.0f, 0.0f, time + 50);

    // The surface must undo the scale before finding the control; the unscaled window point would
    // lie away from the tab's centre.
    EXPECT_EQ (e.content->tabs.current, 1);
    EXPECT_TRUE (e.content->envPanel.isVisible());
    EXPECT_FALSE (e.content->toneKnob.isVisible());

    e.removeFromDesktop();
}

} // namespace

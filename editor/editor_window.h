#pragma once

#include "editor/content.h"
#include "engine/processor.h"
#include "framework/look_and_feel.h"
#include "framework/x_error_filter.h"

#include <memory>

/** The instrument's window: one design-size surface scaled to the window's
    width, resizable at the fixed aspect ratio 1200 : 700, remembering its
    width, and driving the surface's animation with a 33 ms timer. */
class KovaEditor : public juce::AudioProcessorEditor,
                   public juce::Timer
{
public:
    explicit KovaEditor (KovaProcessor&);
    ~KovaEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    void tickContent();

    /** window_KOVA.txt in the framework folder: the width as decimal text. */
    static juce::File windowSizeFile();

    /** The width stored in the window-size file's text: an optional sign and
        the leading decimal digits after trimming white space; anything that
        is not a width from 720 to 1920 gives 1200. */
    static int widthFromText (const juce::String& text);

    static constexpr int designWidth = 1200, designHeight = 700;
    static constexpr int minimumWidth = 720, maximumWidth = 1920;

    /** The window-size file holds four digits; a larger one, like one that
        is not a regular file, counts as no file. */
    static constexpr juce::int64 maxWidthFileBytes = 256;

    zel::zel_default::LookAndFeel lookAndFeel;
    std::unique_ptr<kova::ui::Content> content;
    bool ready = false;
    bool sizeDirty = false;
    int saveCountdown = 0;

private:
    static int rememberedWidth();
    void writeWidth();

    // A host may destroy the windows around the editor in any order; the X
    // errors that leaves JUCE with must never reach the host's handler.
    zel::ScopedXErrorFilter xErrorFilter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KovaEditor)
};

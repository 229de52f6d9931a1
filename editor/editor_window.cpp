#include "editor/editor_window.h"

#include "framework/input_guards.h"
#include "framework/shared_gfx.h"

namespace
{

constexpr int saveDelayTicks = 30;

} // namespace

KovaEditor::KovaEditor (KovaProcessor& p)
    : juce::AudioProcessorEditor (p)
{
    zel::lightTheme.store (false);
    zel::accentColours().accent = 0xFFFF8A4C;
    zel::accentColours().accent2 = 0xFFB8562A;
    lookAndFeel.applyThemeColours();
    setLookAndFeel (&lookAndFeel);

    content = std::make_unique<kova::ui::Content> (p);
    addAndMakeVisible (content.get());

    setResizable (true, true);
    setResizeLimits (minimumWidth, minimumWidth * designHeight / designWidth, maximumWidth,
                     maximumWidth * designHeight / designWidth);
    getConstrainer()->setFixedAspectRatio ((double) designWidth / (double) designHeight);

    const auto width = rememberedWidth();
    setSize (width, juce::roundToInt ((float) width * (float) designHeight / (float) designWidth));

    ready = true;
    startTimer (33);
}

KovaEditor::~KovaEditor()
{
    stopTimer();

    if (sizeDirty)
        writeWidth();

    content.reset();
    setLookAndFeel (nullptr);
}

void KovaEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFF070302));
}

void KovaEditor::resized()
{
    if (content == nullptr)
        return;

    // Only the transform changes: the surface keeps its design size, so its
    // controls and cached images are never rebuilt by a resize.
    const auto scale = (float) getWidth() / (float) designWidth;
    content->setBounds (0, 0, designWidth, designHeight);
    content->setTransform (juce::AffineTransform::scale (scale));

    if (ready)
    {
        sizeDirty = true;
        saveCountdown = saveDelayTicks;
    }
}

void KovaEditor::timerCallback()
{
    tickContent();

    if (sizeDirty && saveCountdown > 0 && --saveCountdown == 0)
    {
        writeWidth();
        sizeDirty = false;
    }
}

void KovaEditor::tickContent()
{
    if (content != nullptr)
        content->tick();
}

juce::File KovaEditor::windowSizeFile()
{
    return zel::getFrameworkFolder().getChildFile ("window_" + juce::String ("KOVA") + ".txt");
}

int KovaEditor::widthFromText (const juce::String& text)
{
    // The C library's atoi reads the same prefix but is undefined when the
    // number does not fit an int; here any number of digits is safe. Only
    // the ASCII digits count, as for atoi: the wide-character digit test of
    // some platforms also accepts the digits of other scripts.
    const auto isAsciiDigit = [] (juce::juce_wchar c) { return c >= '0' && c <= '9'; };
    const auto trimmed = text.trim();
    auto p = trimmed.getCharPointer();
    const auto negative = *p == '-';

    if (*p == '-' || *p == '+')
        ++p;

    juce::int64 value = 0;
    bool anyDigit = false;

    for (; isAsciiDigit (*p); ++p)
    {
        anyDigit = true;
        value = juce::jmin (value * 10 + (*p - '0'), (juce::int64) maximumWidth + 1);
    }

    if (! anyDigit || negative || value < minimumWidth || value > maximumWidth)
        return designWidth;

    return (int) value;
}

int KovaEditor::rememberedWidth()
{
    // Guarded like every file from outside: a pipe in its place would block
    // the constructor, and a host's message thread with it, and a link to a
    // device would be read until memory ran out.
    const auto text = zel::readTextFile (windowSizeFile(), maxWidthFileBytes);
    return text ? widthFromText (*text) : designWidth;
}

void KovaEditor::writeWidth()
{
    // A failed write is silent; the next resize tries again.
    windowSizeFile().replaceWithText (juce::String (getWidth()), false, false, "\r\n");
}

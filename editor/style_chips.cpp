/*
 * Draws and handles two rows of controls that write straight to the processor's parameters.
 * Neither the chosen style nor a toggle's state is kept here: painting and clicking read the raw
 * parameter values, and the attachments write changes and repaint when a parameter moves
 * elsewhere. A click goes through itemAt, which turns the point into one item number, then to a
 * style write or to the toggle rules in mouseDown. Hit testing and painting share chipBounds and
 * toggleBounds, so the two cannot drift apart.
 */
#include "editor/style_chips.h"
#include "editor/accent.h"
#include "engine/processor.h"
#include "framework/shared_gfx.h"

namespace kova::ui
{

namespace
{
    // The values index toggleIds, toggleLabels and toggleAttachments, so all four must keep the
    // same order.
    enum Toggle
    {
        mono,
        legato,
        slide,
        fret
    };

    const char* const toggleIds[] = { "mono", "legato", "slide", "fret" };

    // Chips and toggles share one number space: 0 to 4 are chip positions, and 12 is toggle 2,
    // slide. A row of more than ten chips would run into the toggles.
    constexpr int firstToggleItem = 10;
    constexpr float chipHeight = 34.0f;
    constexpr float toggleTop = 42.0f;

    // Below this a glide is too short to hear a slide.
    constexpr float shortestSlideGlide = 0.02f;
    // Seconds, like the glide parameter it is written to.
    constexpr float slideGlide = 0.12f;

    // Measures the laid-out glyphs; -1 takes them all and true counts white space too.
    float lineWidth (const juce::Font& font, const juce::String& text)
    {
        juce::GlyphArrangement line;
        line.addLineOfText (font, text, 0.0f, 0.0f);
        return line.getBoundingBox (0, -1, true).getWidth();
    }

    // The right and bottom edges are left out, so two rectangles that touch never both claim a
    // point.
    bool holds (juce::Rectangle<float> r, juce::Point<float> p)
    {
        return p.x >= r.getX() && p.y >= r.getY() && p.x < r.getRight() && p.y < r.getBottom();
    }

    // Keeps a very narrow component from giving negative sizes: at 100 pixels wide the chips'
    // share is (100 - 84 - 24) / 4 = -2, which becomes 0.
    juce::Rectangle<float> sized (float x, float y, float w, float h)
    {
        return { x, y, juce::jmax (w, 0.0f), juce::jmax (h, 0.0f) };
    }
}

const std::array<juce::String, 4>& toggleLabels()
{
    static const std::array<juce::String, 4> labels { "Mono", "Legato", "Slide", "Ruido trastes" };
    return labels;
}

StyleChips::StyleChips (KovaProcessor& p) : processor (p)
{
    // The value passed in is ignored because paint reads the parameters itself.
    const auto repaintChips = [this] (float) { repaint(); };

    styleAttachment = std::make_unique<juce::ParameterAttachment> (*processor.apvts.getParameter ("style"), repaintChips, nullptr);
    styleAttachment->sendInitialUpdate();

    for (const auto* id : toggleIds)
        toggleAttachments.push_back (std::make_unique<juce::ParameterAttachment> (*processor.apvts.getParameter (id),
                                                                                  repaintChips, nullptr));

    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

StyleChips::~StyleChips()
{
    // The attachments' callbacks repaint this component, so they go first, while it is still
    // whole.
    toggleAttachments.clear();
    styleAttachment.reset();
}

juce::Rectangle<float> StyleChips::chipBounds (int position) const
{
    if (position == 0)
        return { 0.0f, 0.0f, 84.0f, chipHeight };

    // The first chip has a fixed 84 pixels, and 24 is the four gaps of 6. At 508 wide each other
    // chip gets 100: position 1 starts at 90, position 2 at 196, and position 4 ends at 508.
    const auto width = ((float) getWidth() - 84.0f - 24.0f) / 4.0f;
    return sized (90.0f + (float) (position - 1) * (width + 6.0f), 0.0f, width, chipHeight);
}

juce::Rectangle<float> StyleChips::toggleBounds (int toggle) const
{
    jassert (juce::isPositiveAndBelow (toggle, 4));
    std::array<float, 4> widths {};
    float total = 0.0f;

    for (size_t k = 0; k < widths.size(); ++k)
    {
        // Measured with the font of a switched-on toggle whatever the state, so a click never
        // shifts the row. The 30 covers the box and margins that paintToggle takes off (29), with
        // a pixel to spare.
        widths[k] = lineWidth (zel::makeFont (10.5f, 1), toggleLabels()[k]) + 30.0f;
        total += widths[k];
    }

    // The 18 is three gaps of 6. With 418 pixels and captions needing 300, each toggle grows by
    // 25; in a row too narrow the share is negative and shrinks them alike.
    const auto spare = ((float) getWidth() - 18.0f - total) / 4.0f;
    float x = 0.0f;

    for (int k = 0; k < toggle; ++k)
        x += widths[(size_t) k] + spare + 6.0f;

    return sized (x, toggleTop, widths[(size_t) toggle] + spare, chipHeight);
}

int StyleChips::itemAt (juce::Point<float> position) const
{
    for (int i = 0; i < (int) styleChipOrder.size(); ++i)
        if (holds (chipBounds (i), position))
            return i;

    for (int j = 0; j < (int) toggleAttachments.size(); ++j)
        if (holds (toggleBounds (j), position))
            return firstToggleItem + j;

    return -1;
}

bool StyleChips::isOn (int toggle) const
{
    return processor.apvts.getRawParameterValue (toggleIds[toggle])->load() > 0.5f;
}

void StyleChips::setToggle (int toggle, bool on)
{
    // Takes the plain value, not a normalised one, and wraps it in its own gesture, so a click
    // that changes three toggles reaches the host as three gestures.
    toggleAttachments[(size_t) toggle]->setValueAsCompleteGesture (on ? 1.0f : 0.0f);
}

void StyleChips::giveSlideAGlide()
{
    // A glide that is already long enough is left as the user set it.
    if (processor.apvts.getRawParameterValue ("glide")->load() >= shortestSlideGlide)
        return;

    auto* glide = processor.apvts.getParameter ("glide");
    const auto& range = glide->getNormalisableRange();
    glide->beginChangeGesture();
    // The parameter itself wants 0 to 1, unlike the attachments, so the seconds are first made
    // legal for the range and then normalised.
    glide->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (slideGlide)));
    glide->endChangeGesture();
}

void StyleChips::mouseMove (const juce::MouseEvent& e)
{
    const auto candidate = itemAt (e.position);

    // Repaints only when the pointer crosses into another item, not on every move.
    if (candidate != hovered)
    {
        hovered = candidate;
        repaint();
    }
}

void StyleChips::mouseExit (const juce::MouseEvent&)
{
    hovered = -1;
    repaint();
}

void StyleChips::mouseDown (const juce::MouseEvent& e)
{
    const auto item = itemAt (e.position);

    if (item < 0)
        return;

    if (item < firstToggleItem)
    {
        // The chip's position is not the style index: position 0 writes style 2.
        styleAttachment->setValueAsCompleteGesture ((float) styleChipOrder[(size_t) item]);
        repaint();
        return;
    }

    const auto toggle = item - firstToggleItem;
    // Read before any write, since the cases below need the state from before the click.
    const auto wasOn = isOn (toggle);

    // From all off, clicking slide turns on mono, legato and slide. Clicking mono then turns all
    // three off, while clicking legato instead would drop slide and keep mono. A glide time set on
    // the way stays.
    switch (toggle)
    {
        case mono:
            setToggle (mono, ! wasOn);

            if (wasOn)
            {
                setToggle (legato, false);
                setToggle (slide, false);
            }
            break;

        case legato:
            setToggle (legato, ! wasOn);

            if (wasOn)
                setToggle (slide, false);
            else
                setToggle (mono, true);
            break;

        case slide:
            setToggle (slide, ! wasOn);

            if (! wasOn)
            {
                setToggle (mono, true);
                setToggle (legato, true);
                giveSlideAGlide();
            }
            break;

        case fret:
        default:
            setToggle (fret, ! wasOn);
            break;
    }

    repaint();
}

void StyleChips::paint (juce::Graphics& g)
{
    // The raw value is a float, so it is rounded before it is compared with the choice indices.
    const auto currentStyle = juce::roundToInt (processor.apvts.getRawParameterValue ("style")->load());

    for (int i = 0; i < (int) styleChipOrder.size(); ++i)
        paintChip (g, i, styleChipOrder[(size_t) i], styleChipOrder[(size_t) i] == currentStyle);

    for (int j = 0; j < (int) toggleAttachments.size(); ++j)
        paintToggle (g, j);
}

void StyleChips::paintChip (juce::Graphics& g, int position, int style, bool selected) const
{
    const auto chip = chipBounds (position);
    const auto x = chip.getX();
    const auto width = chip.getWidth();

    if (selected)
    {
        g.setColour (accentAlpha (0x29));
        g.fillRoundedRectangle (sized (x - 3.0f, -3.0f, width + 6.0f, 40.0f), 12.0f);
        g.setColour (accentAlpha (0x4C));
        g.fillRoundedRectangle (chip, 10.0f);
        g.setColour (juce::Colour (accent));
        // Inset by about half the line width, because a stroke is centred on its path and would
        // otherwise spill over the chip's edge.
        g.drawRoundedRectangle (sized (x + 0.6f, 0.6f, width - 1.2f, 32.8f), 10.0f, 1.3f);
    }
    else
    {
        g.setColour (juce::Colour (position == hovered ? 0x1AFFFFFFu : 0x0FFFFFFFu));
        g.fillRoundedRectangle (chip, 10.0f);
        g.setColour (juce::Colour (0x17FFFFFFu));
        g.drawRoundedRectangle (sized (x + 0.5f, 0.5f, width - 1.0f, 33.0f), 10.0f, 1.0f);
    }

    const auto name = kova::styleChoices()[style];
    const auto font = zel::makeFont (11.5f, 1);
    auto textArea = chip;

    // The three sampled styles show whether a sample set is there to play.
    if (style < 3)
    {
        const auto t = lineWidth (font, name);
        // Looked up at each paint, so the dot is as fresh as the last repaint.
        const auto loaded = processor.library != nullptr && processor.library->current.load() != nullptr;
        const auto colour = loaded ? juce::Colour (accent) : juce::Colours::white;
        g.setColour (colour.withAlpha ((juce::uint8) (selected ? 0xFF : 0xCC)));
        // Centres dot, gap and name as one group. In a chip 100 wide with a name of 40, the dot
        // covers 25 to 30 and the name, centred in an area moved right by 10, covers 35 to 75.
        g.fillEllipse (x + width / 2.0f - (t + 10.0f) / 2.0f, 14.5f, 5.0f, 5.0f);
        textArea = sized (x + 10.0f, 0.0f, width - 10.0f, chipHeight);
    }

    g.setFont (font);
    g.setColour (juce::Colour (selected ? 0xFFFFFFFFu : 0xCCFFFFFFu));
    g.drawText (name, textArea, juce::Justification::centred, false);
}

void StyleChips::paintToggle (juce::Graphics& g, int toggle) const
{
    const auto r = toggleBounds (toggle);
    const auto on = isOn (toggle);

    if (on)
        g.setColour (juce::Colour (0x1FFF8A4Cu));
    else
        g.setColour (juce::Colour (hovered == firstToggleItem + toggle ? 0x14FFFFFFu : 0x0AFFFFFFu));

    g.fillRoundedRectangle (r, 8.0f);

    const auto outline = sized (r.getX() + 0.6f, r.getY() + 0.6f, r.getWidth() - 1.2f, r.getHeight() - 1.2f);

    if (on)
    {
        g.setColour (accentAlpha (0xD9));
        g.drawRoundedRectangle (outline, 8.0f, 1.2f);
    }
    else
    {
        g.setColour (juce::Colour (0x1FFFFFFFu));
        g.drawRoundedRectangle (outline, 8.0f, 1.0f);
    }

    // The box is 12 pixels square, so taking 6 off the middle line centres it vertically.
    const auto bx = r.getX() + 8.0f;
    const auto by = r.getY() + r.getHeight() / 2.0f - 6.0f;
    g.setColour (on ? juce::Colour (accent) : juce::Colour (0x40FFFFFFu));
    g.drawRoundedRectangle (bx, by, 12.0f, 12.0f, 3.5f, 1.3f);

    if (on)
    {
        g.setColour (juce::Colour (accent));
        g.fillRoundedRectangle (bx + 2.5f, by + 2.5f, 7.0f, 7.0f, 2.0f);
        g.setColour (accentAlpha (0x59));
        // Drawn last and translucent, so it tints the box and its filled middle as well as a rim
        // of 2 pixels around them.
        g.fillRoundedRectangle (bx - 2.0f, by - 2.0f, 16.0f, 16.0f, 5.0f);
    }

    g.setFont (zel::makeFont (10.5f, on ? 1 : 0));
    g.setColour (juce::Colour (on ? 0xFFFFFFFFu : 0xB3FFFFFFu));
    // The 25 is the margin of 8, the box of 12 and a gap of 5; the 29 adds 4 pixels on the right.
    g.drawText (toggleLabels()[(size_t) toggle], sized (r.getX() + 25.0f, r.getY(), r.getWidth() - 29.0f, r.getHeight()),
                juce::Justification::centredLeft, false);
}

} // namespace kova::ui

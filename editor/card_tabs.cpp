/*
 * Draws the two-tab switch and turns presses into tab changes. Painting and hit testing both take
 * their widths from half(), so they stay aligned at any size. A press stores the new index before
 * onChange runs, so the listener already finds it in current.
 */
#include "editor/card_tabs.h"
#include "editor/accent.h"
#include "framework/shared_gfx.h"

namespace kova::ui
{

float CardTabs::half() const
{
    return ((float) getWidth() - 6.0f) / 2.0f;
}

// Slots lie 6 units apart and each tab is inset 2 units in its slot. At 324 x 26, half() is 159,
// so tab 1 starts at x 167, 155 wide and 22 high.
juce::Rectangle<float> CardTabs::tabBounds (int tab) const
{
    return { (half() + 6.0f) * (float) tab + 2.0f, 2.0f,
             juce::jmax (half() - 4.0f, 0.0f), juce::jmax ((float) getHeight() - 4.0f, 0.0f) };
}

void CardTabs::mouseDown (const juce::MouseEvent& e)
{
    // The right half starts at the right tab's slot, not in the middle of
    // the gap between the drawn tabs.
    const auto x = e.position.x;
    const auto y = e.position.y;
    // Everything outside the right slot counts as tab 0, the gap included.
    const auto tab = (x >= half() + 6.0f && y >= 0.0f && x < 2.0f * half() + 6.0f && y < (float) getHeight()) ? 1 : 0;

    if (tab == current)
        return;

    current = tab;
    repaint();

    if (onChange != nullptr)
        onChange (tab);
}

void CardTabs::paint (juce::Graphics& g)
{
    const auto h = (float) getHeight();
    g.setColour (juce::Colour (0x59000000u));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) getWidth(), h, h / 2.0f);

    const char* const captions[] = { "Sonido", "Envolvente" };

    for (int tab = 0; tab < 2; ++tab)
    {
        const auto r = tabBounds (tab);
        const auto selected = tab == current;

        if (selected)
        {
            const auto corner = r.getHeight() / 2.0f;
            g.setColour (accentAlpha (0x47));
            g.fillRoundedRectangle (r, corner);
            g.setColour (juce::Colour (accent));
            g.drawRoundedRectangle (r.reduced (0.5f), corner, 1.1f);
        }

        g.setFont (zel::makeFont (11.0f, selected ? 1 : 0));
        g.setColour (juce::Colour (selected ? 0xFFFFFFFFu : 0xB3FFFFFFu));
        g.drawText (captions[tab], r, juce::Justification::centred, false);
    }
}

} // namespace kova::ui

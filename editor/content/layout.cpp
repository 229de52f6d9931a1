/*
 * Places every child at fixed design coordinates, then renders the scenery and its blurred copy
 * for the glass. It runs from the constructor's setSize, so credits and the picture must exist by
 * then.
 */
#include "editor/content.h"

namespace kova::ui
{

void Content::resized()
{
    styleChips.setBounds (832, 120, 324, 76);
    // Three 108-unit columns fill 832 to 1156, the width of the tabs above. The envelope panel
    // overlaps these knobs, which works because showTab shows one or the other.
    toneKnob.setBounds (832, 238, 108, 100);
    driveKnob.setBounds (940, 238, 108, 100);
    compKnob.setBounds (1048, 238, 108, 100);
    subKnob.setBounds (832, 338, 108, 100);
    glideKnob.setBounds (940, 338, 108, 100);
    ampKnob.setBounds (1048, 338, 108, 100);
    tabs.setBounds (832, 204, 324, 26);
    envPanel.setBounds (832, 238, 324, 206);
    cleanSlider.setBounds (832, 448, 324, 40);
    pitchStrip.setBounds (40, 528, 100, 18);
    modStrip.setBounds (154, 528, 100, 18);
    levelSlider.setBounds (946, 528, 214, 18);
    keys.setBounds (40, 556, 1120, 112);
    credits->setBounds (getLocalBounds());

    // The picture's shadows and tint never change, so they are made once.
    if (bassArt.isValid() && ! artShadowWide.isValid())
    {
        auto layers = PictureLayers::make (bassArt);
        artShadowWide = layers.shadowWide;
        artShadowTight = layers.shadowTight;
        tintedArt = layers.tinted;
    }

    background2x = renderScenery (getWidth(), getHeight(), bassArt, { artShadowWide, artShadowTight, tintedArt });
    // Made from the scenery just rendered, so it must follow it.
    blurredBackground = blurForGlass (background2x, getWidth(), getHeight());
}

} // namespace kova::ui

#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kova::ui
{

/** Three horizontal and three vertical running-sum box passes of window
    2 * radius + 1 over the unpremultiplied colour; edge pixels repeat. The
    source's alpha is ignored (fully transparent pixels count as black) and the
    result is opaque ARGB. */
juce::Image boxBlur (const juce::Image& source, int radius);

/** A soft black shadow of the source's alpha on a canvas with a margin of
    2 * radius on every side. */
juce::Image makeShadowImage (const juce::Image& source, int radius);

/** The bass picture's warm tint: slightly reddened, darker towards the bottom
    and away from a vertical line at 55 % of its width. */
juce::Image tintPicture (const juce::Image& picture);

/** What the scenery draws of the bass picture, made once per surface. */
struct PictureLayers
{
    juce::Image shadowWide, shadowTight, tinted;

    static PictureLayers make (const juce::Image& picture);
};

/** The painted scenery behind the controls at twice the design resolution
    (2 * width x 2 * height pixels, drawn in design units). A null picture
    leaves out the ground shadow and the picture with its shadows. */
juce::Image renderScenery (int width, int height, const juce::Image& picture, const PictureLayers& layers);

/** The scenery reduced to a quarter, blurred and scaled back to the design
    size: what the glass cards show through. */
juce::Image blurForGlass (const juce::Image& scenery2x, int width, int height);

} // namespace kova::ui

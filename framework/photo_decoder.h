#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zel
{

/** Photos from outside the program (a sample set fetched from elsewhere),
    decoded by code that stays in bounds whatever the bytes hold: PNG and
    JPEG through libpng and libjpeg with their errors caught as those
    libraries mean them to be, GIF by a decoder of our own. A file that is
    cut short, damaged anywhere a decoder can tell, of another format
    (CMYK JPEG among them) or larger than the limits gives a null image.
    Only the first picture of a GIF is read; its size is that picture's.
    The time and memory a decode takes grow with the bytes it is given.
*/
struct PhotoLimits
{
    juce::int64 maxBytes = 0;    // the largest file read at all
    juce::int64 maxPixels = 0;   // the most pixels a photo may have
};

/** A photo decoded from bytes, or a null image. The result is an ARGB
    image. */
juce::Image decodePhoto (const void* data, size_t size, juce::int64 maxPixels);

/** The photo in a regular file of at most limits.maxBytes bytes, or a null
    image. */
juce::Image readPhotoFile (const juce::File& file, const PhotoLimits& limits);

} // namespace zel

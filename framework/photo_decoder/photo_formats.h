#pragma once

// The photo decoder's formats, each given the whole file and the pixel
// limit; what they share: a picture as rows of RGBA bytes.

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace zel::photo
{

/** A picture as 8-bit red, green, blue and alpha, row after row. */
struct RgbaPixels
{
    /** Zeroed rows of the given size (may throw std::bad_alloc). */
    void allocate (int w, int h);

    juce::uint8* row (int y) { return bytes.data() + (size_t) y * (size_t) width * 4; }

    /** The picture as a premultiplied ARGB image. */
    juce::Image toImage() const;

    int width = 0, height = 0;
    std::vector<juce::uint8> bytes;
};

/** True when a picture of this size is no larger than the limit, and both
    sides fit an image's int sizes. */
bool fitsLimit (juce::int64 width, juce::int64 height, juce::int64 maxPixels);

juce::Image decodePng (const juce::uint8* data, size_t size, juce::int64 maxPixels);
juce::Image decodeJpeg (const juce::uint8* data, size_t size, juce::int64 maxPixels);
juce::Image decodeGif (const juce::uint8* data, size_t size, juce::int64 maxPixels);

} // namespace zel::photo

/*
 * Picks a photo decoder by the leading bytes, not the file name, and turns a failed allocation
 * into a null image. Files enter through a size-bounded read; the pixel limit travels on to the
 * decoder, where the GIF one checks it with fitsLimit before filling the RgbaPixels that toImage
 * converts.
 */
#include "framework/photo_decoder.h"
#include "framework/input_guards.h"
#include "framework/photo_decoder/photo_formats.h"

#include <cstring>
#include <limits>
#include <new>

namespace zel
{

namespace photo
{
    void RgbaPixels::allocate (int w, int h)
    {
        width = w;
        height = h;
        // The zeros matter: the GIF decoder skips transparent pixels and leaves them as set here.
        bytes.assign ((size_t) w * (size_t) h * 4, 0);
    }

    juce::Image RgbaPixels::toImage() const
    {
        // Left uncleared, since the loops below write every pixel.
        juce::Image image (juce::Image::ARGB, width, height, false);
        const juce::Image::BitmapData out (image, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < height; ++y)
        {
            const auto* in = bytes.data() + (size_t) y * (size_t) width * 4;

            for (int x = 0; x < width; ++x, in += 4)
            {
                juce::PixelARGB pixel (in[3], in[0], in[1], in[2]);
                // JUCE's ARGB images hold premultiplied colour: red 200 at alpha 128 becomes about
                // 100.
                pixel.premultiply();
                *reinterpret_cast<juce::PixelARGB*> (out.getPixelPointer (x, y)) = pixel;
            }
        }

        return image;
    }

    bool fitsLimit (juce::int64 width, juce::int64 height, juce::int64 maxPixels)
    {
        // Keeps a row's width * 4 bytes within int.
        constexpr juce::int64 maxSide = std::numeric_limits<int>::max() / 4;
        // Dividing avoids overflowing the product, and height > 0 is tested first. With maxPixels
        // 10, 3 by 4 fails, as 10 / 4 gives 2.
        return width > 0 && height > 0 && width <= maxSide && height <= maxSide && width <= maxPixels / height;
    }
}

juce::Image decodePhoto (const void* data, size_t size, juce::int64 maxPixels)
{
    const auto* bytes = static_cast<const juce::uint8*> (data);
    const auto startsWith = [&] (const char* signature, size_t length)
    {
        return bytes != nullptr && size >= length && std::memcmp (bytes, signature, length) == 0;
    };

    try
    {
        if (startsWith ("\x89PNG\r\n\x1a\n", 8))
            return photo::decodePng (bytes, size, maxPixels);

        if (startsWith ("\xff\xd8\xff", 3))
            return photo::decodeJpeg (bytes, size, maxPixels);

        if (startsWith ("GIF87a", 6) || startsWith ("GIF89a", 6))
            return photo::decodeGif (bytes, size, maxPixels);
    }
    catch (const std::bad_alloc&)
    {
        // A photo too large for the memory left is one the program goes without.
    }

    // Reached by null data, unknown signatures and exhausted memory alike.
    return {};
}

juce::Image readPhotoFile (const juce::File& file, const PhotoLimits& limits)
{
    const auto bytes = readFileBytes (file, limits.maxBytes);
    return bytes ? decodePhoto (bytes->getData(), bytes->getSize(), limits.maxPixels) : juce::Image();
}

} // namespace zel

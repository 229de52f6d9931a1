// Fuzzes the photo decoder: any bytes as a sample set's photo. A picture it
// returns must be whole: every pixel read, each colour within its alpha, as
// a premultiplied image holds it. Seeds: pictures the instrument writes as
// PNG and JPEG, and GIF files the tests write.

#include "framework/photo_decoder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
    /** Enough for every size check of the decoder to be met by some input,
        small enough that an input passing them stays quick. */
    constexpr juce::int64 maxPixels = 1 << 22;

    [[noreturn]] void fail (const char* what)
    {
        std::fprintf (stderr, "kova fuzz finding: %s\n", what);
        std::fflush (stderr);
        std::abort();
    }

    juce::uint32 crc32 (const std::uint8_t* data, size_t size)
    {
        juce::uint32 crc = 0xffffffff;

        for (size_t i = 0; i < size; ++i)
        {
            crc ^= data[i];

            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1)));
        }

        return ~crc;
    }

    /** A mutated PNG chunk fails its checksum, and libpng stops at the
        first: most mutants get every whole chunk's checksum put right so
        that what the chunks hold is what varies. */
    void fixPngChecksums (std::uint8_t* data, size_t size)
    {
        if (size < 8 || std::memcmp (data, "\x89PNG\r\n\x1a\n", 8) != 0)
            return;

        for (size_t at = 8; at + 12 <= size;)
        {
            const auto length = (size_t) juce::ByteOrder::bigEndianInt (data + at);

            if (length > size - at - 12)
                return;

            const auto crc = crc32 (data + at + 4, length + 4);

            for (size_t k = 0; k < 4; ++k)
                data[at + 8 + length + k] = (std::uint8_t) (crc >> (24 - 8 * k));

            at += length + 12;
        }
    }
}

extern "C" size_t LLVMFuzzerMutate (std::uint8_t* data, size_t size, size_t maxSize);

extern "C" size_t LLVMFuzzerCustomMutator (std::uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    size = LLVMFuzzerMutate (data, size, maxSize);

    if (seed % 8 != 0)
        fixPngChecksums (data, size);

    return size;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    const auto image = zel::decodePhoto (data, size, maxPixels);

    if (! image.isValid())
        return 0;

    if (image.getFormat() != juce::Image::ARGB || (juce::int64) image.getWidth() * image.getHeight() > maxPixels)
        fail ("a photo of another format or beyond the limit");

    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < pixels.height; ++y)
    {
        for (int x = 0; x < pixels.width; ++x)
        {
            const auto p = *reinterpret_cast<const juce::PixelARGB*> (pixels.getPixelPointer (x, y));

            if (p.getRed() > p.getAlpha() || p.getGreen() > p.getAlpha() || p.getBlue() > p.getAlpha())
                fail ("a pixel whose colour exceeds its alpha");
        }
    }

    return 0;
}

#pragma once

// GIF files written by the tests themselves (JUCE writes no GIF): an image
// reduced to the 256 colours of an even 3-3-2 palette. Its codes are sent
// uncompressed (a clear code before the table would widen them), so that a
// test knows where every pixel lies in the file, or compressed as GIF
// encoders do, the codes widening as the table grows up to its 4096 entries.

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <vector>

namespace kova::test
{

struct GifOptions
{
    bool interlaced = false;
    int transparentIndex = -1;   // a palette index drawn transparent, or none
    bool compressed = false;
};

/** The 3-3-2 palette colour of an index. */
inline juce::Colour gifPaletteColour (int index)
{
    const auto spread = [] (int value, int levels) { return (juce::uint8) (value * 255 / (levels - 1)); };
    return juce::Colour (spread ((index >> 5) & 7, 8), spread ((index >> 2) & 7, 8), spread (index & 3, 4));
}

/** The palette index nearest a colour. */
inline int gifPaletteIndex (juce::Colour c)
{
    const auto level = [] (juce::uint8 value, int levels) { return (value * (levels - 1) + 127) / 255; };
    return (level (c.getRed(), 8) << 5) | (level (c.getGreen(), 8) << 2) | level (c.getBlue(), 4);
}

/** Where the image's code bytes start in a file of gifFromImage: header,
    screen, palette, image descriptor, code size, first block length. */
constexpr int gifCodeDataOffset = 6 + 7 + 3 * 256 + 10 + 1 + 1;

inline juce::MemoryBlock gifFromImage (const juce::Image& image, const GifOptions& options = {})
{
    juce::MemoryOutputStream out;
    const auto w = image.getWidth(), h = image.getHeight();
    out << "GIF89a";
    out.writeShort ((short) w);
    out.writeShort ((short) h);
    out.writeByte ((char) 0xf7);   // a global palette of 256 colours
    out.writeByte (0);
    out.writeByte (0);

    for (int i = 0; i < 256; ++i)
    {
        const auto c = gifPaletteColour (i);
        out.writeByte ((char) c.getRed());
        out.writeByte ((char) c.getGreen());
        out.writeByte ((char) c.getBlue());
    }

    if (options.transparentIndex >= 0)
    {
        for (const int b : { 0x21, 0xf9, 4, 1, 0, 0, options.transparentIndex, 0 })
            out.writeByte ((char) b);
    }

    out << ",";
    out.writeShort (0);
    out.writeShort (0);
    out.writeShort ((short) w);
    out.writeShort ((short) h);
    out.writeByte ((char) (options.interlaced ? 0x40 : 0));

    std::vector<int> rows;

    if (options.interlaced)
    {
        for (const auto [first, step] : { std::pair { 0, 8 }, { 4, 8 }, { 2, 4 }, { 1, 2 } })
            for (int y = first; y < h; y += step)
                rows.push_back (y);
    }
    else
    {
        for (int y = 0; y < h; ++y)
            rows.push_back (y);
    }

    std::vector<int> indices;

    for (const int y : rows)
        for (int x = 0; x < w; ++x)
            indices.push_back (gifPaletteIndex (image.getPixelAt (x, y)));

    // Codes of the current width, least significant bit first.
    std::vector<juce::uint8> codes;
    juce::uint32 bits = 0;
    int bitCount = 0, width = 9;
    const auto put = [&] (int code)
    {
        bits |= (juce::uint32) code << bitCount;

        for (bitCount += width; bitCount >= 8; bitCount -= 8, bits >>= 8)
            codes.push_back ((juce::uint8) bits);
    };

    if (options.compressed)
    {
        // The table maps a string's code and one more index to the code of
        // the longer string; a full table starts again after a clear code.
        std::map<int, int> table;
        int next = 258;
        put (256);
        int current = indices.empty() ? 0 : indices.front();

        for (size_t i = 1; i < indices.size(); ++i)
        {
            const auto key = current * 256 + indices[i];

            if (const auto found = table.find (key); found != table.end())
            {
                current = found->second;
                continue;
            }

            put (current);

            if (next < 4096)
            {
                table[key] = next++;

                // The reader learns of each entry one code later.
                if (next > (1 << width) && width < 12)
                    ++width;
            }
            else
            {
                put (256);
                table.clear();
                next = 258;
                width = 9;
            }

            current = indices[i];
        }

        put (current);
    }
    else
    {
        for (size_t i = 0; i < indices.size(); ++i)
        {
            if (i % 250 == 0)
                put (256);

            put (indices[i]);
        }
    }

    put (257);

    if (bitCount > 0)
        codes.push_back ((juce::uint8) bits);

    out.writeByte (8);

    for (size_t i = 0; i < codes.size(); i += 255)
    {
        const auto n = juce::jmin ((size_t) 255, codes.size() - i);
        out.writeByte ((char) n);
        out.write (codes.data() + i, n);
    }

    out.writeByte (0);
    out << ";";
    return out.getMemoryBlock();
}

} // namespace kova::test

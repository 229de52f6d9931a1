#include "framework/photo_decoder/photo_formats.h"

#include <array>
#include <optional>

namespace zel::photo
{

namespace
{
    constexpr int maxCodes = 4096;   // twelve-bit codes

    /** The file's bytes, read forwards; every read checks what is left. */
    class Bytes
    {
    public:
        Bytes (const juce::uint8* d, size_t n) : data (d), size (n) {}

        std::optional<int> next()
        {
            if (position >= size)
                return std::nullopt;

            return data[position++];
        }

        const juce::uint8* take (size_t n)
        {
            if (n > size - position)
                return nullptr;

            position += n;
            return data + position - n;
        }

        /** Data sub-blocks up to the empty one that ends them, each handed
            to use; false when the file ends first. */
        template <typename Use>
        bool subBlocks (Use&& use)
        {
            for (;;)
            {
                const auto length = next();

                if (! length)
                    return false;

                if (*length == 0)
                    return true;

                const auto* block = take ((size_t) *length);

                if (block == nullptr)
                    return false;

                use (block, (size_t) *length);
            }
        }

        bool skipSubBlocks() { return subBlocks ([] (const juce::uint8*, size_t) {}); }

    private:
        const juce::uint8* data;
        size_t size;
        size_t position = 0;
    };

    struct Palette
    {
        const juce::uint8* rgb = nullptr;
        int size = 0;
    };

    /** A colour table, when the flags announce one. */
    std::optional<Palette> readPalette (Bytes& in, int flags)
    {
        if ((flags & 0x80) == 0)
            return Palette {};

        const int size = 2 << (flags & 7);
        const auto* rgb = in.take ((size_t) size * 3);
        return rgb != nullptr ? std::optional (Palette { rgb, size }) : std::nullopt;
    }

    /** Decodes LZW codes into palette indices until pixels of them are
        out. The output grows only as codes yield it (a code yields at most
        4096), so a picture that declares more than its codes can fill costs
        memory in proportion to the codes, not to what it declares. */
    class LzwDecoder
    {
    public:
        explicit LzwDecoder (int minimumCodeSize)
            : clearCode (1 << minimumCodeSize), endCode (clearCode + 1), rootWidth (minimumCodeSize + 1)
        {
            restart();
        }

        /** False when a code names no string yet: the data are damaged. */
        bool feed (const juce::uint8* block, size_t length, std::vector<juce::uint8>& out, size_t pixels)
        {
            for (size_t i = 0; i < length && ! ended; ++i)
            {
                bits |= (juce::uint32) block[i] << bitCount;
                bitCount += 8;

                while (bitCount >= width && ! ended)
                {
                    const int code = (int) (bits & ((1u << width) - 1));
                    bits >>= width;
                    bitCount -= width;

                    if (! step (code, out, pixels))
                        return false;

                    // Codes past a full picture are not read: long strings
                    // of them would cost time and show nothing.
                    ended = ended || out.size() >= pixels;
                }
            }

            return true;
        }

    private:
        void restart()
        {
            width = rootWidth;
            nextCode = endCode + 1;
            previous = -1;
        }

        bool step (int code, std::vector<juce::uint8>& out, size_t pixels)
        {
            if (code == clearCode)
            {
                restart();
                return true;
            }

            if (code == endCode)
            {
                ended = true;
                return true;
            }

            if (previous < 0)
            {
                if (code > clearCode)
                    return false;

                emit (code, out, pixels);
                previous = first = code;
                return true;
            }

            if (code > nextCode || (code == nextCode && nextCode == maxCodes))
                return false;

            // A code one past the table is the previous string and its own
            // first index.
            int depth = 0;
            int walk = code;

            if (code == nextCode)
            {
                stack[(size_t) depth++] = (juce::uint8) first;
                walk = previous;
            }

            while (walk > clearCode)
            {
                stack[(size_t) depth++] = suffix[(size_t) walk];
                walk = prefix[(size_t) walk];
            }

            stack[(size_t) depth++] = (juce::uint8) walk;
            first = walk;

            while (depth > 0)
                emit (stack[(size_t) --depth], out, pixels);

            if (nextCode < maxCodes)
            {
                prefix[(size_t) nextCode] = (juce::uint16) previous;
                suffix[(size_t) nextCode] = (juce::uint8) first;

                if (++nextCode == (1 << width) && width < 12)
                    ++width;
            }

            previous = code;
            return true;
        }

        void emit (int index, std::vector<juce::uint8>& out, size_t pixels)
        {
            if (out.size() < pixels)
                out.push_back ((juce::uint8) index);
        }

        const int clearCode, endCode, rootWidth;
        int width = 0, nextCode = 0, previous = -1, first = 0;
        bool ended = false;
        juce::uint32 bits = 0;
        int bitCount = 0;
        std::array<juce::uint16, maxCodes> prefix {};
        std::array<juce::uint8, maxCodes> suffix {};
        std::array<juce::uint8, maxCodes + 1> stack {};
    };

    /** Walks the blocks after the first picture to the trailer: a file cut
        short anywhere is damaged, whatever part of it the picture needs. */
    bool reachesTrailer (Bytes& in)
    {
        for (;;)
        {
            const auto introducer = in.next();

            if (! introducer)
                return false;

            if (*introducer == ';')
                return true;

            if (*introducer == '!')
            {
                if (! in.next() || ! in.skipSubBlocks())
                    return false;
            }
            else if (*introducer == ',')
            {
                const auto* descriptor = in.take (9);

                if (descriptor == nullptr || ! readPalette (in, descriptor[8]) || ! in.next() || ! in.skipSubBlocks())
                    return false;
            }
            else
            {
                return false;
            }
        }
    }
}

juce::Image decodeGif (const juce::uint8* data, size_t size, juce::int64 maxPixels)
{
    Bytes in (data, size);
    const auto* screen = in.take (13);

    if (screen == nullptr)
        return {};

    const auto global = readPalette (in, screen[10]);

    if (! global)
        return {};

    // Extensions up to the first picture; of them only the transparent
    // index counts.
    int transparent = -1;

    for (;;)
    {
        const auto introducer = in.next();

        if (! introducer || (*introducer != '!' && *introducer != ','))
            return {};

        if (*introducer == ',')
            break;

        const auto label = in.next();

        if (! label)
            return {};

        bool firstBlock = true;
        const bool control = *label == 0xf9;
        const bool whole = in.subBlocks ([&] (const juce::uint8* block, size_t length)
        {
            if (control && firstBlock && length >= 4)
                transparent = (block[0] & 1) != 0 ? block[3] : -1;

            firstBlock = false;
        });

        if (! whole)
            return {};
    }

    const auto* descriptor = in.take (9);

    if (descriptor == nullptr)
        return {};

    const int width = descriptor[4] | (descriptor[5] << 8);
    const int height = descriptor[6] | (descriptor[7] << 8);
    const bool interlaced = (descriptor[8] & 0x40) != 0;
    const auto local = readPalette (in, descriptor[8]);
    const auto codeSize = in.next();

    if (! local || ! codeSize || *codeSize < 2 || *codeSize > 8 || ! fitsLimit (width, height, maxPixels))
        return {};

    const auto palette = local->size > 0 ? *local : *global;
    const auto pixels = (size_t) width * (size_t) height;
    std::vector<juce::uint8> indices;
    LzwDecoder decoder (*codeSize);
    bool readable = true;

    const bool whole = in.subBlocks ([&] (const juce::uint8* block, size_t length)
    {
        readable = readable && decoder.feed (block, length, indices, pixels);
    });

    if (! whole || ! readable || indices.size() < pixels || palette.size == 0 || ! reachesTrailer (in))
        return {};

    RgbaPixels out;
    out.allocate (width, height);

    // Interlaced rows come in four passes: every eighth from row 0, every
    // eighth from row 4, every fourth from row 2, every second from row 1.
    constexpr int passStart[] = { 0, 4, 2, 1 };
    constexpr int passStep[] = { 8, 8, 4, 2 };
    size_t source = 0;

    for (int pass = 0; pass < (interlaced ? 4 : 1); ++pass)
    {
        for (int y = interlaced ? passStart[pass] : 0; y < height; y += interlaced ? passStep[pass] : 1)
        {
            auto* row = out.row (y);

            for (int x = 0; x < width; ++x, row += 4)
            {
                const int index = indices[source++];

                // An index past the palette is a damaged picture.
                if (index >= palette.size)
                    return {};

                if (index == transparent)
                    continue;   // left transparent black

                row[0] = palette.rgb[index * 3];
                row[1] = palette.rgb[index * 3 + 1];
                row[2] = palette.rgb[index * 3 + 2];
                row[3] = 0xff;
            }
        }
    }

    return out.toImage();
}

} // namespace zel::photo

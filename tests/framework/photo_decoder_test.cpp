/*
 * Encodes a small known picture as PNG, JPEG and several kinds of GIF, then checks what the photo
 * decoder makes of the bytes, whole or altered. Altered means cut short, with one bit flipped, or
 * with a false size in the header; anything refused comes back as an invalid image. The tests
 * share one list of encodings and pick from it by position. The last test goes through real files,
 * where size and kind matter before the content does.
 */
#include "framework/photo_decoder.h"
#include "tests/support/fifo_probe.h"
#include "tests/support/gif_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace
{

using kova::test::gifFromImage;
using kova::test::GifOptions;

// About a thousand million pixels, far above the pictures made here, so that a refusal in tests
// using it has another cause than their real size.
constexpr juce::int64 noLimit = 1 << 30;

/** A small picture in which every pixel differs from its neighbours, with
    soft edges JPEG can follow; with alpha, a band of each opacity. */
juce::Image picture (bool withAlpha = false)
{
    juce::Image image (withAlpha ? juce::Image::ARGB : juce::Image::RGB, 24, 16, true);

    for (int y = 0; y < image.getHeight(); ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            // Columns 0 to 7 are transparent, 8 to 15 half opaque and 16 to 23 opaque.
            const auto alpha = ! withAlpha ? 255 : x < 8 ? 0 : x < 16 ? 128 : 255;
            // The factors keep each channel within a byte over the whole picture: the last pixel,
            // x 23 and y 15, has red 230, green 225 and blue 200 - 92 - 45 = 63.
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) (x * 10), (juce::uint8) (y * 15), (juce::uint8) (200 - x * 4 - y * 3),
                                                  (juce::uint8) alpha));
        }
    }

    return image;
}

juce::MemoryBlock encode (juce::ImageFileFormat&& format, const juce::Image& image)
{
    juce::MemoryOutputStream out;
    // The function returns a value, and GoogleTest's ASSERT macros work only in functions
    // returning void.
    EXPECT_TRUE (format.writeImageToStream (image, out));
    return out.getMemoryBlock();
}

struct Encoding
{
    const char* what;
    juce::MemoryBlock bytes;
};

// The order is part of the contract: tests below take 0 as the plain PNG, 2 as the JPEG and 3 as
// the plain GIF. New encodings belong at the end.
std::vector<Encoding> encodings()
{
    return {
        { "PNG", encode (juce::PNGImageFormat(), picture()) },
        { "PNG with alpha", encode (juce::PNGImageFormat(), picture (true)) },
        { "JPEG", encode (juce::JPEGImageFormat(), picture()) },
        { "GIF", gifFromImage (picture()) },
        { "interlaced GIF", gifFromImage (picture(), { true, -1 }) },
        { "GIF with a transparent index", gifFromImage (picture(), { false, kova::test::gifPaletteIndex (picture().getPixelAt (5, 5)) }) },
        { "compressed GIF", gifFromImage (picture(), { false, -1, true }) },
    };
}

// The size is passed apart from the block so that a test can offer only the beginning of the
// bytes.
juce::Image decode (const juce::MemoryBlock& bytes, size_t size, juce::int64 maxPixels = noLimit)
{
    return zel::decodePhoto (bytes.getData(), size, maxPixels);
}

/** Writes the CRC-32 of a PNG chunk's type and data after them. */
void putPngChecksum (juce::MemoryBlock& png, size_t typeAt, size_t length)
{
    // The length covers the four bytes of the type plus the data, but not the length field before
    // them. The register starts with all bits set and is inverted at the end, as PNG requires.
    juce::uint32 crc = 0xffffffff;

    for (size_t i = typeAt; i < typeAt + length; ++i)
    {
        crc ^= (juce::uint8) png[i];

        // 0 - (crc & 1) is all ones when the lowest bit is set and zero otherwise, so the
        // polynomial is applied only for a set bit, without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1)));
    }

    crc = ~crc;

    // Highest byte first, as PNG stores its numbers: the shifts are 24, 16, 8 and 0.
    for (size_t k = 0; k < 4; ++k)
        png[typeAt + length + k] = (char) (crc >> (24 - 8 * k));
}

//==============================================================================
TEST (PhotoDecoder, DecodesEachFormatToItsPixels)
{
    const auto source = picture();
    const auto withAlpha = picture (true);
    const auto all = encodings();

    const auto png = decode (all[0].bytes, all[0].bytes.getSize());
    const auto alpha = decode (all[1].bytes, all[1].bytes.getSize());
    const auto jpeg = decode (all[2].bytes, all[2].bytes.getSize());
    const auto gif = decode (all[3].bytes, all[3].bytes.getSize());
    const auto interlaced = decode (all[4].bytes, all[4].bytes.getSize());
    const auto transparent = decode (all[5].bytes, all[5].bytes.getSize());
    const auto compressed = decode (all[6].bytes, all[6].bytes.getSize());
    const auto transparentIndex = kova::test::gifPaletteIndex (source.getPixelAt (5, 5));

    for (const auto* image : { &png, &alpha, &jpeg, &gif, &interlaced, &transparent, &compressed })
    {
        ASSERT_TRUE (image->isValid());
        // Also for formats without alpha, so callers get one pixel layout whatever the file was.
        EXPECT_EQ (image->getFormat(), juce::Image::ARGB);
        EXPECT_EQ (image->getBounds(), source.getBounds());
    }

    double jpegError = 0.0;

    for (int y = 0; y < source.getHeight(); ++y)
    {
        for (int x = 0; x < source.getWidth(); ++x)
        {
            SCOPED_TRACE (juce::String (x) + ", " + juce::String (y));
            const auto expected = source.getPixelAt (x, y);
            // PNG loses nothing, so the comparison is exact.
            EXPECT_EQ (png.getPixelAt (x, y).getARGB(), expected.getARGB());

            // Stored premultiplied, at half opacity in steps of two.
            const auto e = withAlpha.getPixelAt (x, y), a = alpha.getPixelAt (x, y);
            EXPECT_EQ (a.getAlpha(), e.getAlpha());

            // A fully transparent pixel keeps no colour once premultiplied, so only its alpha is
            // compared.
            if (e.getAlpha() > 0)
                for (const auto [got, want] : { std::pair { a.getRed(), e.getRed() }, { a.getGreen(), e.getGreen() }, { a.getBlue(), e.getBlue() } })
                    EXPECT_NEAR (got, want, 2);

            // A GIF can hold only palette colours, so the expected value is the source colour
            // after the trip through the palette, not the source colour itself. All the GIF
            // variants must agree on it.
            const auto paletted = kova::test::gifPaletteColour (kova::test::gifPaletteIndex (expected));
            EXPECT_EQ (gif.getPixelAt (x, y).getARGB(), paletted.getARGB());
            EXPECT_EQ (interlaced.getPixelAt (x, y).getARGB(), paletted.getARGB());
            EXPECT_EQ (compressed.getPixelAt (x, y).getARGB(), paletted.getARGB());
            // The pixel at (5, 5) and any others sharing its palette index must come out as zero
            // in all four channels, not merely with zero alpha.
            EXPECT_EQ (transparent.getPixelAt (x, y).getARGB(),
                       kova::test::gifPaletteIndex (expected) == transparentIndex ? 0u : paletted.getARGB());

            const auto j = jpeg.getPixelAt (x, y);
            EXPECT_EQ (j.getAlpha(), 255);
            // JPEG changes single pixels, so the differences are summed here and judged as an
            // average after the loop.
            jpegError += std::abs (j.getRed() - expected.getRed()) + std::abs (j.getGreen() - expected.getGreen())
                         + std::abs (j.getBlue() - expected.getBlue());
        }
    }

    // 3 channels of 24 by 16 pixels make 1152 values, so the sum must stay below 4608.
    EXPECT_LT (jpegError / (3.0 * source.getWidth() * source.getHeight()), 4.0);
}

TEST (PhotoDecoder, AFileCutShortAnywhereIsNoPhoto)
{
    // Starts with no bytes at all and ends with just the last one missing. A partly decoded
    // picture is not accepted either.
    for (const auto& e : encodings())
        for (size_t size = 0; size < e.bytes.getSize(); ++size)
            ASSERT_FALSE (decode (e.bytes, size).isValid()) << e.what << " cut to " << size << " bytes";
}

// Whatever a single flipped bit does, the decoder stays in bounds and gives
// either nothing or a picture of the size the file declares (the fuzz
// target, under the sanitizers, tries far more).
TEST (PhotoDecoder, AFlippedBitAnywhereGivesNothingOrThePictureSize)
{
    for (auto& e : encodings())
    {
        auto& bytes = e.bytes;

        for (size_t i = 0; i < bytes.getSize(); ++i)
        {
            for (int bit = 0; bit < 8; ++bit)
            {
                // The same exclusive-or after decoding puts the bit back, so each decode sees
                // exactly one changed bit. The restoring line must run before the assertion, and
                // the block is altered in place to avoid a copy for each bit.
                bytes[i] = (char) (bytes[i] ^ (1 << bit));
                // The limit is the picture's own pixel count, 384, so a flip that enlarges the
                // declared size beyond that must give nothing.
                const auto image = decode (bytes, bytes.getSize(), 24 * 16);
                bytes[i] = (char) (bytes[i] ^ (1 << bit));

                // Only the pixel count is bounded, since a flip in the header may declare another,
                // smaller size that is still valid.
                if (image.isValid())
                    ASSERT_LE (image.getWidth() * image.getHeight(), 24 * 16) << e.what << " byte " << i << " bit " << bit;
            }
        }
    }
}

TEST (PhotoDecoder, APhotoOfMorePixelsThanTheLimitIsNoPhoto)
{
    for (const auto& e : encodings())
    {
        EXPECT_TRUE (decode (e.bytes, e.bytes.getSize(), 24 * 16).isValid()) << e.what;
        // The limit is inclusive: 384 pixels pass a limit of 384 and fail one of 383.
        EXPECT_FALSE (decode (e.bytes, e.bytes.getSize(), 24 * 16 - 1).isValid()) << e.what;
    }
}

// A header may declare a picture far larger than the data that follow it
// could fill: nothing is allocated for it.
TEST (PhotoDecoder, SizesTheDataCannotFillAreRefusedBeforeDecoding)
{
    const auto all = encodings();

    // Takes the block by value, so the encoding in the list stays as it was. It writes the same
    // side to both places in two bytes: 30000 is 0x7530, stored as 75 30 when big-endian and 30 75
    // otherwise.
    const auto claim = [] (juce::MemoryBlock bytes, size_t widthAt, size_t heightAt, bool bigEndian, int side)
    {
        for (const auto at : { widthAt, heightAt })
        {
            bytes[at] = (char) (bigEndian ? side >> 8 : side);
            bytes[at + 1] = (char) (bigEndian ? side : side >> 8);
        }

        return bytes;
    };

    // Width and height in the PNG header (four bytes each, big-endian; the
    // top two stay zero), the JPEG frame header and the GIF picture.
    auto png = all[0].bytes;
    png[16] = png[17] = png[20] = png[21] = 0;
    png = claim (png, 18, 22, true, 30000);
    // The type begins at byte 12, and its 4 bytes plus 13 of header data make 17. With the old
    // checksum the file could be refused as damaged, and the size check would go untested.
    putPngChecksum (png, 12, 17);

    auto jpeg = all[2].bytes;
    const auto* j = static_cast<const juce::uint8*> (jpeg.getData());
    size_t frame = 2;

    // Starts after the two-byte start marker and steps from segment to segment: two bytes of
    // marker plus the stored length, which counts its own two bytes. The walk ends at a baseline
    // frame header, so the encoder has to write one.
    while (! (j[frame] == 0xff && j[frame + 1] == 0xc0))
        frame += 2 + (size_t) ((j[frame + 2] << 8) | j[frame + 3]);

    // After the marker, the length and one byte of precision the height comes first, at 5, then
    // the width at 7.
    jpeg = claim (jpeg, frame + 7, frame + 5, true, 30000);

    auto gif = claim (all[3].bytes, kova::test::gifCodeDataOffset - 7, kova::test::gifCodeDataOffset - 5, false, 30000);

    // Were rows allocated for the claim (3.6 GB of them), the decode would
    // fail for want of memory or take seconds.
    for (const juce::MemoryBlock* bytes : { &png, &jpeg, &gif })
        EXPECT_FALSE (decode (*bytes, bytes->getSize()).isValid());
}

// One pixel of a picture with a palette of two colours, whose three-bit
// codes are a clear code, the pixel's index and the end.
TEST (PhotoDecoder, AGifIndexPastItsPaletteIsNoPhoto)
{
    const auto gifOfIndex = [] (int index)
    {
        // Codes are packed from the lowest bit up: the clear code 4, the index, then the end code
        // 5. For index 1 that is 4 + 8 + 320 = 332, or 0x14c, stored as 4c 01; nine bits need both
        // bytes.
        const auto codes = 4 | (index << 3) | (5 << 6);
        const juce::uint8 bytes[] = { 'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 255, 128, 0,
                                      ',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, (juce::uint8) codes, (juce::uint8) (codes >> 8), 0, ';' };
        return juce::MemoryBlock (bytes, sizeof (bytes));
    };

    // The same bytes with an index the palette has. That this one decodes shows that the refusals
    // below are due to the index alone.
    const auto inPalette = gifOfIndex (1);
    const auto image = decode (inPalette, inPalette.getSize());
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getPixelAt (0, 0).getARGB(), 0xffff8000u);

    // The codes below the clear code run from 0 to 3, but the palette ends at 1, so 2 and 3 can be
    // written without having a colour.
    for (const int index : { 2, 3 })
    {
        const auto past = gifOfIndex (index);
        EXPECT_FALSE (decode (past, past.getSize()).isValid()) << index;
    }
}

TEST (PhotoDecoder, OtherBytesAreNoPhoto)
{
    // The length is given because the bytes contain zeros, at which a plain string would end.
    const juce::MemoryBlock bmp ("BM\x3e\0\0\0\0\0\0\0", 10);
    EXPECT_FALSE (decode (bmp, bmp.getSize()).isValid());
    EXPECT_FALSE (zel::decodePhoto (nullptr, 0, noLimit).isValid());
}

//==============================================================================
struct PhotoFileTest : ::testing::Test
{
    juce::TemporaryFile temp;
    // Built from temp, which must therefore be declared first.
    juce::File folder = temp.getFile();

    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    // The folder stands at the path that temp deletes in its destructor, so it is cleared away
    // with its contents before that.
    void TearDown() override { folder.deleteRecursively(); }
};

TEST_F (PhotoFileTest, OnlyRegularFilesWithinTheSizeLimitAreRead)
{
    const auto bytes = encodings()[0].bytes;
    const auto file = folder.getChildFile ("foto.png");
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

    const auto size = (juce::int64) bytes.getSize();
    EXPECT_TRUE (zel::readPhotoFile (file, { size, noLimit }).isValid());
    // The first limit is in bytes of the file and the second in pixels, and each refuses on its
    // own: one byte too few here, one pixel too few in the next line.
    EXPECT_FALSE (zel::readPhotoFile (file, { size - 1, noLimit }).isValid());
    EXPECT_FALSE (zel::readPhotoFile (file, { size, 24 * 16 - 1 }).isValid());
    EXPECT_FALSE (zel::readPhotoFile (folder, { size, noLimit }).isValid());
    EXPECT_FALSE (zel::readPhotoFile (folder.getChildFile ("none.png"), { size, noLimit }).isValid());

    kova::test::FifoProbe pipe (folder.getChildFile ("pipe.png"));
    // Without a pipe in place the refusal below would merely be that of a missing file.
    ASSERT_TRUE (pipe.wasMade());
    EXPECT_FALSE (zel::readPhotoFile (folder.getChildFile ("pipe.png"), { size, noLimit }).isValid());
    // Opening a pipe for reading can wait for a writer that never comes, so it has to be refused
    // by its kind, before any attempt to open it.
    EXPECT_FALSE (pipe.wasOpened());
}

} // namespace

/*
 * Synthesises one sample set for the whole suite, then loads copies of it whose photo has been
 * replaced. The set's own picture, decoded once, is encoded again as PNG, JPEG or GIF bytes; one
 * test damages those bytes and expects no photo, the other leaves them whole and compares the
 * decoded pixels. The source set and the picture are shared static state that the tests only read,
 * and the writing goes to the temporary folder each test has to itself.
 */
#include "library_fixture.h"
#include "tests/support/gif_writer.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace kova::test
{
namespace
{

// The synthesised set, its credits naming a photo in one of the three
// formats, whole or damaged as a download cut short or a flipped bit leaves
// it. Whatever the photo holds, the set loads with its takes and texts.
struct SetPhotoTest : ::testing::Test
{
    static void SetUpTestSuite()
    {
        source = new TempFolder();
        ASSERT_GT (makeSampleSet (source->folder, { 0.05, 1 }), 0);

        // The maker's picture as written, read back by JUCE from the whole file.
        picture = juce::PNGImageFormat().decodeImage (*source->folder.getChildFile ("foto.png").createInputStream());
        ASSERT_TRUE (picture.isValid());
    }

    static void TearDownTestSuite()
    {
        delete source;
        source = nullptr;
        picture = {};
    }

    // Names other than the two GIF ones and "jpg" fall through to the PNG writer, so a misspelt
    // format would be tested as a PNG.
    static juce::MemoryBlock encoded (const juce::String& format)
    {
        if (format == "gif")
            return gifFromImage (picture);

        if (format == "compressed gif")
            return gifFromImage (picture, { false, -1, true });

        juce::MemoryOutputStream out;
        std::unique_ptr<juce::ImageFileFormat> writer;

        if (format == "jpg")
            writer = std::make_unique<juce::JPEGImageFormat>();
        else
            writer = std::make_unique<juce::PNGImageFormat>();

        EXPECT_TRUE (writer->writeImageToStream (picture, out));
        return out.getMemoryBlock();
    }

    /** The set with its photo replaced by these bytes under this name. */
    LibraryData loadWithPhoto (const juce::String& name, const juce::MemoryBlock& photo)
    {
        // The copy comes first, since it brings the set's own "foto.png" along: a photo of that
        // name then overwrites it, while one of another name sits beside it and is reached through
        // the changed index.
        EXPECT_TRUE (source->folder.copyDirectoryTo (dir.folder));
        EXPECT_TRUE ((dir / name).replaceWithData (photo.getData(), photo.getSize()));

        const auto index = juce::JSON::parse (dir / "index.json");
        // The var returned here refers to the same reference-counted object that the index holds,
        // so setting the property on it changes the index written below.
        index.getProperty ("credit", {}).getDynamicObject()->setProperty ("photo", name);
        writeIndex (dir.folder, juce::JSON::toString (index));

        LibraryData set;
        EXPECT_TRUE (set.load (dir.folder, nullptr)) << set.error;
        EXPECT_EQ (set.count, 90);
        EXPECT_TRUE (set.name.isNotEmpty());
        return set;
    }

    inline static TempFolder* source = nullptr;
    inline static juce::Image picture;
    TempFolder dir;
};

struct DamageCase
{
    const char* what;
    // Passed to encoded() and also used as the extension of the photo's file name.
    const char* format;
    std::function<void (juce::MemoryBlock&)> damage;
};

// The offsets follow from the formats. A PNG has 8 bytes of signature, then the header chunk's
// length (4), type (4) and data (13), so its checksum starts at byte 29. The end chunk has no
// data: length, type and checksum make 12 bytes. A GIF's trailer is a single byte.
const DamageCase damages[] = {
    { "PNG cut to its first 3000 bytes", "png", [] (auto& d) { d.setSize (3000); } },
    { "PNG with a flipped bit in the header's checksum", "png", [] (auto& d) { d[29] = (char) (d[29] ^ 1); } },
    { "PNG without its end chunk", "png", [] (auto& d) { d.setSize (d.getSize() - 12); } },
    { "JPEG cut to 200 bytes", "jpg", [] (auto& d) { d.setSize (200); } },
    { "JPEG cut within its picture data", "jpg", [] (auto& d) { d.setSize (d.getSize() / 2); } },
    { "GIF cut in half", "gif", [] (auto& d) { d.setSize (d.getSize() / 2); } },
    // The top bit of the second code after the first clear: a code the
    // table does not hold yet.
    { "GIF with a flipped bit in its codes", "gif", [] (auto& d) { d[gifCodeDataOffset + 3] = (char) (d[gifCodeDataOffset + 3] ^ 4); } },
    { "GIF with a flipped bit in its code size", "gif", [] (auto& d) { d[gifCodeDataOffset - 2] = (char) (d[gifCodeDataOffset - 2] ^ 0x80); } },
    { "GIF without its trailer", "gif", [] (auto& d) { d.setSize (d.getSize() - 1); } },
};

TEST_F (SetPhotoTest, ADamagedPhotoIsLeftOutAndTheSetLoads)
{
    for (const auto& c : damages)
    {
        SCOPED_TRACE (c.what);
        auto photo = encoded (c.format);
        c.damage (photo);
        EXPECT_FALSE (loadWithPhoto (juce::String ("foto.") + c.format, photo).photo.isValid());
        // The next case copies the set again, so the folder goes first; otherwise photos of
        // earlier cases would stay in it.
        ASSERT_TRUE (dir.folder.deleteRecursively());
    }
}

TEST_F (SetPhotoTest, AWholePhotoOfEachFormatShowsThePicture)
{
    const auto png = loadWithPhoto ("foto.png", encoded ("png")).photo;
    const auto jpg = loadWithPhoto ("foto.jpg", encoded ("jpg")).photo;
    const auto gif = loadWithPhoto ("foto.gif", encoded ("gif")).photo;
    const auto compressedGif = loadWithPhoto ("comprimida.gif", encoded ("compressed gif")).photo;

    for (const auto* image : { &png, &jpg, &gif, &compressedGif })
    {
        ASSERT_TRUE (image->isValid());
        EXPECT_EQ (image->getBounds(), picture.getBounds());
    }

    // JPEG does not give the exact pixels back, so its differences are added up over three
    // channels and judged by their mean, while PNG and GIF must match pixel by pixel.
    double jpegError = 0.0;

    for (int y = 0; y < picture.getHeight(); ++y)
    {
        for (int x = 0; x < picture.getWidth(); ++x)
        {
            const auto expected = picture.getPixelAt (x, y);
            ASSERT_EQ (png.getPixelAt (x, y).getARGB(), expected.getARGB()) << x << ", " << y;
            // A GIF holds palette entries, so the expected colour is the picture's colour after
            // its trip through the palette, not the picture's colour itself.
            const auto paletted = gifPaletteColour (gifPaletteIndex (expected)).getARGB();
            ASSERT_EQ (gif.getPixelAt (x, y).getARGB(), paletted) << x << ", " << y;
            ASSERT_EQ (compressedGif.getPixelAt (x, y).getARGB(), paletted) << x << ", " << y;

            const auto got = jpg.getPixelAt (x, y);
            ASSERT_EQ (got.getAlpha(), 255);
            jpegError += std::abs (got.getRed() - expected.getRed()) + std::abs (got.getGreen() - expected.getGreen())
                         + std::abs (got.getBlue() - expected.getBlue());
        }
    }

    // JPEG's loss, on average a few levels per channel.
    EXPECT_LT (jpegError / (3.0 * picture.getWidth() * picture.getHeight()), 4.0);
}

} // namespace
} // namespace kova::test

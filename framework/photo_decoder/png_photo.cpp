#include "framework/photo_decoder/photo_formats.h"

#include <png.h>

#include <cstring>

namespace zel::photo
{

namespace
{
    /** Deflate turns no byte into more than 1032: image data that would
        need a larger ratio than that to fill its rows cannot be in the
        file, and its rows are never allocated. */
    constexpr juce::int64 maxDeflateRatio = 1032;

    struct Source
    {
        const juce::uint8* data;
        size_t size;
        size_t position;
    };

    void readFromMemory (png_structp png, png_bytep out, size_t length)
    {
        auto* source = static_cast<Source*> (png_get_io_ptr (png));

        if (length > source->size - source->position)
            png_error (png, "the file ends early");

        std::memcpy (out, source->data + source->position, length);
        source->position += length;
    }

    // libpng's errors leave through png_jmpbuf; its warnings (an unused
    // chunk dropped) change nothing in the pixels and are not shown.
    [[noreturn]] void leave (png_structp png, png_const_charp) { png_longjmp (png, 1); }
    void ignore (png_structp, png_const_charp) {}

    struct Reader
    {
        Reader()
        {
            png = png_create_read_struct (PNG_LIBPNG_VER_STRING, nullptr, leave, ignore);

            if (png != nullptr)
                info = png_create_info_struct (png);
        }

        ~Reader() { png_destroy_read_struct (&png, info != nullptr ? &info : nullptr, nullptr); }

        png_structp png = nullptr;
        png_infop info = nullptr;
    };

    /** The rows of the picture, expanded to RGBA. An error anywhere in
        libpng jumps back to the setjmp here, so this frame holds nothing
        with a destructor and allocates only through out, which lives in the
        caller's. */
    bool readRows (png_structp png, png_infop info, Source& source, RgbaPixels& out, juce::int64 maxPixels)
    {
        if (setjmp (png_jmpbuf (png)))
            return false;

        png_set_read_fn (png, &source, readFromMemory);

        // Texts, colour profiles and the like are not shown; skipping them
        // spares decompressing what they hold.
        static constexpr png_byte unused[] = "iCCP\0iTXt\0tEXt\0zTXt\0sPLT\0eXIf\0tIME\0pHYs\0";
        png_set_keep_unknown_chunks (png, PNG_HANDLE_CHUNK_NEVER, unused, (int) (sizeof (unused) / 5));
        png_set_keep_unknown_chunks (png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);

        png_read_info (png, info);

        const auto width = png_get_image_width (png, info);
        const auto height = png_get_image_height (png, info);
        const auto filteredBytes = (juce::int64) height * (1 + (juce::int64) png_get_rowbytes (png, info));

        if (! fitsLimit (width, height, maxPixels) || filteredBytes / maxDeflateRatio > (juce::int64) source.size)
            return false;

        png_set_expand (png);
        png_set_scale_16 (png);
        png_set_gray_to_rgb (png);
        png_set_filler (png, 0xff, PNG_FILLER_AFTER);
        const int passes = png_set_interlace_handling (png);
        png_read_update_info (png, info);

        if (png_get_rowbytes (png, info) != (size_t) width * 4)
            return false;

        out.allocate ((int) width, (int) height);

        for (int pass = 0; pass < passes; ++pass)
            for (int y = 0; y < (int) height; ++y)
                png_read_row (png, out.row (y), nullptr);

        // The file must run whole to its end chunk: one cut short after
        // its image data is as damaged as one cut within it.
        png_read_end (png, nullptr);
        return true;
    }
}

juce::Image decodePng (const juce::uint8* data, size_t size, juce::int64 maxPixels)
{
    Reader reader;

    if (reader.info == nullptr)
        return {};

    Source source { data, size, 0 };
    RgbaPixels pixels;

    if (! readRows (reader.png, reader.info, source, pixels, maxPixels))
        return {};

    return pixels.toImage();
}

} // namespace zel::photo

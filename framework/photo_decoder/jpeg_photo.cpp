#include "framework/photo_decoder/photo_formats.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace zel::photo
{

namespace
{
    /** Each 8 x 8 block of a Huffman-coded picture takes at least a bit:
        a picture declaring more pixels than its bytes can code is not
        allocated. (Arithmetic coding can do better, for pictures of nearly
        one colour, which no photo is.) */
    constexpr juce::int64 maxPixelsPerByte = 1024;

    /** A progressive picture is read in a handful of scans, each of which
        walks the whole picture; a file of thousands of them would take time
        with the square of its size. */
    constexpr int maxScans = 64;

    struct Errors
    {
        jpeg_error_mgr manager;   // first, so libjpeg's pointer to it is one to this
        std::jmp_buf jump;
    };

    [[noreturn]] void leave (j_common_ptr info)
    {
        std::longjmp (reinterpret_cast<Errors*> (info->err)->jump, 1);
    }

    // libjpeg warns of damaged data (a file cut short, a bad code) and
    // carries on with grey; such a picture counts as undecodable. Messages
    // of level 0 and above are traces, not shown.
    void onMessage (j_common_ptr info, int level)
    {
        if (level < 0)
            leave (info);
    }

    void quiet (j_common_ptr) {}

    void countScans (j_common_ptr info)
    {
        if (reinterpret_cast<j_decompress_ptr> (info)->input_scan_number > maxScans)
            leave (info);
    }

    struct Decompressor
    {
        Decompressor()
        {
            std::memset (&info, 0, sizeof (info));
            info.err = jpeg_std_error (&errors.manager);
            errors.manager.error_exit = leave;
            errors.manager.emit_message = onMessage;
            errors.manager.output_message = quiet;
            progress.progress_monitor = countScans;
        }

        ~Decompressor() { jpeg_destroy_decompress (&info); }

        jpeg_decompress_struct info;
        Errors errors;
        jpeg_progress_mgr progress {};
    };

    /** The picture's rows as RGBA. libjpeg's errors jump back to the setjmp
        here, so this frame holds nothing with a destructor and allocates
        only through out, which lives in the caller's. */
    bool readRows (Decompressor& d, const juce::uint8* data, size_t size, RgbaPixels& out, juce::int64 maxPixels)
    {
        auto& info = d.info;

        if (setjmp (d.errors.jump))
            return false;

        jpeg_create_decompress (&info);
        info.progress = &d.progress;
        jpeg_mem_src (&info, data, (unsigned long) size);
        jpeg_read_header (&info, TRUE);

        if (! fitsLimit (info.image_width, info.image_height, maxPixels)
            || (juce::int64) info.image_width * info.image_height / maxPixelsPerByte > (juce::int64) size
            || info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK)
            return false;

        info.out_color_space = JCS_EXT_RGBA;
        jpeg_start_decompress (&info);

        if (info.output_components != 4 || info.output_width != info.image_width || info.output_height != info.image_height)
            return false;

        out.allocate ((int) info.output_width, (int) info.output_height);

        while (info.output_scanline < info.output_height)
        {
            JSAMPROW row = out.row ((int) info.output_scanline);

            if (jpeg_read_scanlines (&info, &row, 1) != 1)
                return false;
        }

        // To the end of the image: a file cut short after its last row is
        // as damaged as one cut within it.
        jpeg_finish_decompress (&info);
        return true;
    }
}

juce::Image decodeJpeg (const juce::uint8* data, size_t size, juce::int64 maxPixels)
{
    Decompressor decompressor;
    RgbaPixels pixels;

    if (! readRows (decompressor, data, size, pixels, maxPixels))
        return {};

    return pixels.toImage();
}

} // namespace zel::photo

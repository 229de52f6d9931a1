#include "framework/input_guards.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>
#include <set>
#include <string_view>
#include <system_error>
#include <vector>

namespace zel
{

namespace
{
    std::filesystem::path pathOf (const juce::File& file)
    {
       #if JUCE_WINDOWS
        return std::filesystem::path (file.getFullPathName().toWideCharPointer());
       #else
        return std::filesystem::path (file.getFullPathName().toStdString());
       #endif
    }

    bool isWellFormedUtf8 (const juce::uint8* bytes, size_t size)
    {
        for (size_t i = 0; i < size;)
        {
            const auto lead = bytes[i];

            if (lead < 0x80)
            {
                ++i;
                continue;
            }

            const size_t length = (lead & 0xe0) == 0xc0 ? 2 : (lead & 0xf0) == 0xe0 ? 3 : (lead & 0xf8) == 0xf0 ? 4 : 0;

            if (length == 0 || i + length > size)
                return false;

            juce::uint32 codePoint = lead & (0x7fu >> length);

            for (size_t k = 1; k < length; ++k)
            {
                if ((bytes[i + k] & 0xc0) != 0x80)
                    return false;

                codePoint = (codePoint << 6) | (bytes[i + k] & 0x3fu);
            }

            constexpr juce::uint32 smallest[] = { 0, 0, 0x80, 0x800, 0x10000 };

            if (codePoint < smallest[length] || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
                return false;

            i += length;
        }

        return true;
    }

    juce::String fromWindows1252 (const juce::uint8* bytes, size_t size)
    {
        // 0x80 to 0x9f; the five codes the page leaves unused become U+FFFD.
        static constexpr juce::juce_wchar high[32] = {
            0x20ac, 0xfffd, 0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021, 0x02c6, 0x2030, 0x0160, 0x2039, 0x0152, 0xfffd, 0x017d, 0xfffd,
            0xfffd, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014, 0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0xfffd, 0x017e, 0x0178
        };

        std::vector<juce::juce_wchar> characters;
        characters.reserve (size + 1);

        for (size_t i = 0; i < size; ++i)
            characters.push_back (bytes[i] >= 0x80 && bytes[i] < 0xa0 ? high[bytes[i] - 0x80] : (juce::juce_wchar) bytes[i]);

        characters.push_back (0);
        return juce::String (juce::CharPointer_UTF32 (characters.data()));
    }

    //==========================================================================
    /** Walks XML text the way juce::XmlDocument reads it and tells whether
        its elements nest within a depth and it holds few enough distinct
        names. Only the well-formed subset of XML that JUCE writes, and a
        person editing it by hand would add (comments, character data, the
        five named entities and numeric ones, processing instructions before
        the root), is followed; anything else is refused, so that the walk
        and the parser can never disagree on where an element starts or
        ends. */
    class XmlNesting
    {
    public:
        XmlNesting (juce::String::CharPointerType text, int maxDistinctNames)
            : p (text), maxNames (maxDistinctNames) {}

        bool within (int maxDepth)
        {
            // Before the root: white space, comments and processing
            // instructions, the XML declaration among them. A document type
            // declaration is refused here, the only place JUCE reads one.
            if (! skipGap (true) || *p != '<')
                return false;

            const auto root = readStartTag();

            if (root != Tag::opened)
                return root == Tag::closed;

            for (int depth = 1;;)
            {
                if (! skipGap())
                    return false;

                if (*p == 0)
                    return false;   // unmatched tags

                if (*p != '<')
                {
                    if (! skipCharacterData())
                        return false;

                    continue;
                }

                if (p[1] == '/')
                {
                    const auto end = p.indexOf ((juce::juce_wchar) '>');

                    if (end < 0)
                        return false;

                    p += end + 1;

                    // JUCE reads the root element alone; what follows it is
                    // never parsed.
                    if (--depth == 0)
                        return true;

                    continue;
                }

                if (startsWith ("<![CDATA["))
                {
                    p += 9;

                    if (! skipPast ("]]>"))
                        return false;

                    continue;
                }

                const auto tag = readStartTag();

                if (tag == Tag::refused)
                    return false;

                if (tag == Tag::opened && ++depth > maxDepth)
                    return false;
            }
        }

    private:
        enum class Tag { opened, closed, refused };

        juce::String::CharPointerType p;

        // Names are compared as the bytes they are in the text: no copies.
        using Name = std::string_view;

        Name nameFrom (juce::String::CharPointerType start) const
        {
            return { start.getAddress(), (size_t) (p.getAddress() - start.getAddress()) };
        }

        // Every element and attribute name met so far, at most one more
        // than the limit. A tree, not a hash: no chosen set of names can
        // make its look-ups slow.
        std::set<Name> documentNames;
        const int maxNames;

        bool addName (Name name)
        {
            documentNames.insert (name);
            return (int) documentNames.size() <= maxNames;
        }

        // The attribute names of the start tag being read, kept between tags
        // so that their room is allocated once.
        std::vector<Name> names;

        // Sorted, a repeat lies beside its twin: a search of the names read
        // so far for each new one costs the square of their number, seconds
        // for the tens of thousands a file within the size limit can hold.
        bool namesAreDistinct()
        {
            std::sort (names.begin(), names.end());
            return std::adjacent_find (names.begin(), names.end()) == names.end();
        }

        bool startsWith (const char* s) const
        {
            return juce::CharacterFunctions::compareUpTo (p, juce::CharPointer_ASCII (s), (int) std::strlen (s)) == 0;
        }

        bool skipPast (const char* terminator)
        {
            const auto at = p.indexOf (juce::CharPointer_ASCII (terminator));

            if (at < 0)
                return false;

            p += at + (int) std::strlen (terminator);
            return true;
        }

        // As juce::XmlDocument's skipNextWhiteSpace: comments count as white
        // space, and so do processing instructions, which are followed before
        // the root only. Inside an element, one followed by text sends the
        // parser round the same few characters for ever.
        bool skipGap (bool beforeRoot = false)
        {
            for (;;)
            {
                p.incrementToEndOfWhitespace();

                if (startsWith ("<!--"))
                {
                    p += 4;

                    if (! skipPast ("-->"))
                        return false;
                }
                else if (startsWith ("<?"))
                {
                    p += 2;

                    if (! beforeRoot || ! skipPast ("?>"))
                        return false;
                }
                else
                {
                    return ! startsWith ("<!") || startsWith ("<![CDATA[");
                }
            }
        }

        static bool isNameChar (juce::juce_wchar c)
        {
            if (c < 160)
                return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                       || c == '_' || c == '-' || c == ':' || c == '.';

            return juce::CharacterFunctions::isLetterOrDigit (c);
        }

        void skipName()
        {
            while (isNameChar (*p))
                ++p;
        }

        // At '&': only entities that expand to one character, read exactly
        // as the parser reads them.
        bool skipEntity()
        {
            ++p;

            for (const auto* named : { "amp;", "quot;", "apos;", "lt;", "gt;" })
            {
                const auto length = (int) std::strlen (named);

                if (juce::CharacterFunctions::compareIgnoreCaseUpTo (p, juce::CharPointer_ASCII (named), length) == 0)
                {
                    p += length;
                    return true;
                }
            }

            if (*p != '#')
                return false;

            ++p;
            const bool hex = (*p == 'x' || *p == 'X');

            if (hex)
                ++p;

            int digits = 0;

            for (; *p != ';'; ++p)
            {
                const bool isDigit = hex ? juce::CharacterFunctions::getHexDigitValue (*p) >= 0
                                         : (*p >= '0' && *p <= '9');

                if (! isDigit || ++digits > (hex ? 8 : 12))
                    return false;
            }

            ++p;
            return digits > 0;
        }

        bool skipCharacterData()
        {
            for (;;)
            {
                const auto c = *p;

                if (c == 0)
                    return false;

                if (c == '<')
                {
                    if (! startsWith ("<!--"))
                        return true;

                    p += 4;

                    if (! skipPast ("-->"))
                        return false;
                }
                else if (c == '&')
                {
                    if (! skipEntity())
                        return false;
                }
                else
                {
                    ++p;
                }
            }
        }

        // At '<' of a start tag: its name, then attributes of the one form
        // name = "value" (or 'value'), each name once (JUCE keeps both of a
        // pair, reads the first and writes the second), then "/>" or ">".
        Tag readStartTag()
        {
            ++p;

            if (! isNameChar (*p))
                return Tag::refused;

            const auto tagStart = p;
            skipName();

            if (! addName (nameFrom (tagStart)))
                return Tag::refused;

            names.clear();

            for (;;)
            {
                if (! skipGap())
                    return Tag::refused;

                if (*p == '/' && p[1] == '>')
                {
                    p += 2;
                    return namesAreDistinct() ? Tag::closed : Tag::refused;
                }

                if (*p == '>')
                {
                    ++p;
                    return namesAreDistinct() ? Tag::opened : Tag::refused;
                }

                if (! isNameChar (*p))
                    return Tag::refused;

                const auto nameStart = p;
                skipName();
                names.push_back (nameFrom (nameStart));

                if (! addName (names.back()))
                    return Tag::refused;

                if (! skipGap() || *p != '=')
                    return Tag::refused;

                ++p;

                if (! skipGap())
                    return Tag::refused;

                const auto quote = *p;

                if (quote != '"' && quote != '\'')
                    return Tag::refused;

                for (++p; *p != quote;)
                {
                    if (*p == 0 || *p == '<')
                        return Tag::refused;

                    if (*p == '&')
                    {
                        if (! skipEntity())
                            return Tag::refused;
                    }
                    else
                    {
                        ++p;
                    }
                }

                ++p;
            }
        }
    };

    /** Whether juce::JSON can read the text safely: it nests within the
        depth (strings in either quote, a backslash taking the next character
        with it), and it does not end in a minus sign, after which the parser
        takes the end of the text for a digit and reads on past it. Where the
        text is malformed the parser stops, so looking on past that point can
        only refuse more. */
    bool jsonIsSafeToParse (juce::String::CharPointerType p, int maxDepth)
    {
        int depth = 0;
        juce::juce_wchar lastOutsideStrings = 0;

        for (;;)
        {
            const auto c = p.getAndAdvance();

            if (c == 0)
                return lastOutsideStrings != '-';

            if (! juce::CharacterFunctions::isWhitespace (c))
                lastOutsideStrings = c;

            if (c == '"' || c == '\'')
            {
                for (auto s = p.getAndAdvance(); s != c; s = p.getAndAdvance())
                {
                    if (s == 0)
                        return true;

                    if (s == '\\' && p.getAndAdvance() == 0)
                        return true;
                }
            }
            else if (c == '[' || c == '{')
            {
                if (++depth > maxDepth)
                    return false;
            }
            else if (c == ']' || c == '}')
            {
                --depth;
            }
        }
    }

    //==========================================================================
    std::optional<ImageSize> pngSize (juce::InputStream& in)
    {
        // Signature, then the IHDR chunk: length, type, width, height.
        juce::uint8 header[24];

        if (in.read (header, 24) != 24 || std::memcmp (header + 1, "PNG", 3) != 0 || std::memcmp (header + 12, "IHDR", 4) != 0)
            return std::nullopt;

        return ImageSize { (juce::int64) juce::ByteOrder::bigEndianInt (header + 16),
                           (juce::int64) juce::ByteOrder::bigEndianInt (header + 20) };
    }

    std::optional<ImageSize> jpegSize (juce::InputStream& in)
    {
        juce::uint8 b[8];

        if (in.read (b, 2) != 2 || b[0] != 0xff || b[1] != 0xd8)
            return std::nullopt;

        for (;;)
        {
            if (in.read (b, 1) != 1 || b[0] != 0xff)
                return std::nullopt;

            int marker = 0xff;

            while (marker == 0xff)   // fill bytes
                if (in.read (b, 1) != 1 || (marker = b[0]) == 0)
                    return std::nullopt;

            if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7))
                continue;   // markers without a length

            if (marker == 0xd9 || marker == 0xda)
                return std::nullopt;   // the image ends or its data starts before any frame header

            if (in.read (b, 2) != 2)
                return std::nullopt;

            const int length = (b[0] << 8) | b[1];

            if (length < 2)
                return std::nullopt;

            const bool frameHeader = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;

            if (frameHeader)
            {
                // Precision, height, width.
                if (in.read (b, 5) != 5)
                    return std::nullopt;

                return ImageSize { (juce::int64) ((b[3] << 8) | b[4]), (juce::int64) ((b[1] << 8) | b[2]) };
            }

            if (! in.setPosition (in.getPosition() + length - 2))
                return std::nullopt;
        }
    }

    // JUCE's GIF reader allocates the size of the first image descriptor,
    // found past the palette and any extension blocks.
    std::optional<ImageSize> gifSize (juce::InputStream& in)
    {
        juce::uint8 b[16];

        if (in.read (b, 13) != 13 || (std::memcmp (b, "GIF87a", 6) != 0 && std::memcmp (b, "GIF89a", 6) != 0))
            return std::nullopt;

        if ((b[10] & 0x80) != 0 && ! in.setPosition (in.getPosition() + 3 * (2 << (b[10] & 7))))
            return std::nullopt;

        for (;;)
        {
            if (in.read (b, 1) != 1 || b[0] == ';')
                return std::nullopt;

            if (b[0] == '!')
            {
                if (in.read (b, 1) != 1)
                    return std::nullopt;

                for (;;)   // data sub-blocks, ended by an empty one
                {
                    if (in.read (b, 1) != 1)
                        return std::nullopt;

                    if (b[0] == 0)
                        break;

                    if (! in.setPosition (in.getPosition() + b[0]))
                        return std::nullopt;
                }
            }
            else if (b[0] == ',')
            {
                if (in.read (b, 9) != 9)
                    return std::nullopt;

                return ImageSize { (juce::int64) juce::ByteOrder::littleEndianShort (b + 4),
                                   (juce::int64) juce::ByteOrder::littleEndianShort (b + 6) };
            }

            if (in.isExhausted())
                return std::nullopt;
        }
    }
}

//==============================================================================
bool isRegularFile (const juce::File& file)
{
    std::error_code error;
    return file != juce::File() && std::filesystem::is_regular_file (pathOf (file), error);
}

std::optional<juce::MemoryBlock> readFileBytes (const juce::File& file, juce::int64 maxBytes)
{
    if (! isRegularFile (file) || file.getSize() > maxBytes)
        return std::nullopt;

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return std::nullopt;

    // Read no further than the limit, whatever the file has grown to since.
    juce::MemoryBlock data;

    if (in.readIntoMemoryBlock (data, maxBytes + 1) > (size_t) maxBytes)
        return std::nullopt;

    return data;
}

std::optional<juce::String> readTextFile (const juce::File& file, juce::int64 maxBytes)
{
    const auto data = readFileBytes (file, maxBytes);
    return data ? std::optional (textFromBytes (data->getData(), data->getSize())) : std::nullopt;
}

juce::String textFromBytes (const void* data, size_t size)
{
    auto* bytes = static_cast<const juce::uint8*> (data);

    if (bytes == nullptr || size == 0)
        return {};

    if (size >= 2 && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (bytes)
                       || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (bytes)))
        return juce::String::createStringFromData (bytes, (int) juce::jmin (size, (size_t) std::numeric_limits<int>::max()));

    if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (bytes))
    {
        bytes += 3;
        size -= 3;
    }

    size = (size_t) (std::find (bytes, bytes + size, 0) - bytes);

    if (isWellFormedUtf8 (bytes, size))
        return juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes), (int) size);

    return fromWindows1252 (bytes, size);
}

std::unique_ptr<juce::XmlElement> parseXmlText (const juce::String& text)
{
    if (! XmlNesting (text.getCharPointer(), maxXmlNames).within (maxNestingDepth))
        return nullptr;

    return juce::parseXML (text);
}

juce::var parseJsonText (const juce::String& text)
{
    if (! jsonIsSafeToParse (text.getCharPointer(), maxNestingDepth))
        return {};

    return juce::JSON::parse (text);
}

juce::File resolveLinks (const juce::File& file)
{
    std::error_code error;
    const auto resolved = std::filesystem::weakly_canonical (pathOf (file), error);

    if (error || resolved.empty())
        return file;

   #if JUCE_WINDOWS
    return juce::File (juce::String (resolved.wstring().c_str()));
   #else
    return juce::File (juce::String::fromUTF8 (resolved.string().c_str()));
   #endif
}

bool liesInside (const juce::File& file, const juce::File& folder)
{
    if (file == juce::File() || folder == juce::File())
        return false;

    // One comparison of the two paths' texts: juce::File::isAChildOf climbs
    // a step at a time, copying the path at each, and so costs the square
    // of the number of steps.
    const auto path = resolveLinks (file).getFullPathName();
    const auto prefix = juce::File::addTrailingSeparator (resolveLinks (folder).getFullPathName());

    return path.length() > prefix.length()
        && (juce::File::areFileNamesCaseSensitive() ? path.startsWith (prefix) : path.startsWithIgnoreCase (prefix));
}

std::optional<ImageSize> declaredImageSize (const juce::File& file)
{
    if (! isRegularFile (file))
        return std::nullopt;

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return std::nullopt;

    for (auto* reader : { pngSize, jpegSize, gifSize })
    {
        if (! in.setPosition (0))
            return std::nullopt;

        if (const auto size = reader (in))
            return size;
    }

    return std::nullopt;
}

} // namespace zel

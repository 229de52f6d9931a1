#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace zel
{

/** Readers for what comes from outside the program (preset files, a host's
    saved state, a sample set fetched from elsewhere). Each refuses input
    whose size, nesting or kind of file would exhaust memory or the stack, or
    block the reading thread, before a parser or decoder sees it.
*/

/** The deepest nesting of XML elements, or of JSON arrays and objects, that
    the parsers below accept. The files read here nest a few levels; JUCE's
    parsers recurse once per level and overflow the stack in the tens of
    thousands. */
constexpr int maxNestingDepth = 64;

/** The most distinct element and attribute names an XML document parsed
    below may hold; the files read here use a handful. JUCE keeps every name
    it parses in one sorted pool for the whole process, each new one moving
    all that sort after it, so tens of thousands of names cost the square of
    their number. */
constexpr int maxXmlNames = 1024;

/** True when the file, after following links, is a regular file: not a
    folder, pipe, device or socket, whose reading could block or never end. */
bool isRegularFile (const juce::File& file);

/** The bytes of a regular file of at most maxBytes bytes; nothing when the
    file is missing, unreadable, not a regular file or larger. */
std::optional<juce::MemoryBlock> readFileBytes (const juce::File& file, juce::int64 maxBytes);

/** Text from bytes that may be anything: UTF-16 with a byte-order mark,
    else UTF-8 when every sequence is well formed (JUCE's own check passes
    malformed ones, whose characters its text pointers then step over
    differently, reading past the end), else Windows-1252, as JUCE falls back
    to. The text ends at the first zero byte, as every reader of it would. */
juce::String textFromBytes (const void* data, size_t size);

/** The text of a regular file of at most maxBytes bytes (textFromBytes);
    nothing when the file is missing, unreadable, not a regular file or
    larger. */
std::optional<juce::String> readTextFile (const juce::File& file, juce::int64 maxBytes);

/** An XML document parsed from its text alone. Refused (null) when it has a
    document type declaration, whose entities could name other files or
    expand without end, when it nests deeper than maxNestingDepth, holds
    more than maxXmlNames distinct names, repeats an attribute within an
    element, or is not well formed. */
std::unique_ptr<juce::XmlElement> parseXmlText (const juce::String& text);

/** JSON parsed from text; void when it nests deeper than maxNestingDepth,
    ends in a way that makes JUCE's parser read past its end, or is not
    JSON. */
juce::var parseJsonText (const juce::String& text);

/** The file's path with every link on it resolved (as far as the path
    exists), or the path as it stands when it cannot be resolved. */
juce::File resolveLinks (const juce::File& file);

/** The longest path, in bytes of UTF-8, that the system opens: a longer name
    from outside names nothing that could be read. */
constexpr int maxPathBytes = 4096;

/** True when the file, with every link on its path resolved, lies inside
    the folder (whose own path may hold links): a name checked only as text
    still reaches outside through a link. */
bool liesInside (const juce::File& file, const juce::File& folder);

struct ImageSize
{
    juce::int64 width = 0;
    juce::int64 height = 0;
};

/** The pixel size that a PNG, JPEG or GIF file declares for the image a
    decoder would allocate, read from its header without decoding it;
    nothing for other or damaged files. */
std::optional<ImageSize> declaredImageSize (const juce::File& file);

} // namespace zel

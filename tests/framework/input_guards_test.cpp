/*
 * Feeds accepted and refused input to the guards that outside data passes before the program uses
 * it. XML and JSON text goes through a shape or nesting check around JUCE's parsers, raw bytes are
 * decoded to text, and files are judged by kind, size, resolved location and declared picture
 * size. Refusal shows as a null pointer, a void var, an empty optional or false, depending on the
 * guard. Tests that need real files make them in a TempDir, which removes them again when the test
 * ends.
 */
#include "framework/input_guards.h"
#include "tests/support/xml_attributes.h"

#include <juce_graphics/juce_graphics.h>
#include <gtest/gtest.h>

#include <cstring>

namespace
{

// Opens depth elements and closes as many, so depth counts the root too: nested (2) is
// "<a><a></a></a>".
juce::String nested (int depth)
{
    return juce::String::repeatedString ("<a>", depth) + juce::String::repeatedString ("</a>", depth);
}

using kova::test::attributeList;

// One text and whether the guard should hand back a document for it.
struct XmlCase
{
    const char* what;
    juce::String text;
    bool parsed;
};

// The walk before the parser must follow JUCE's reading exactly where it
// accepts: a text it passes must be one the parser reads the same way.
TEST (XmlText, IsParsedOnlyWhenItsShapeIsKnown)
{
    // Limits are tried from both sides, with the last text that fits and the first that does not,
    // so moving a limit by one shows up here. The case with 20000 equal elements holds only four
    // distinct names (R, P, id and v) and must pass, while the name limit is reached with names
    // that all differ.
    const XmlCase cases[] = {
        { "a plain document", "<?xml version=\"1.0\"?><R a=\"1\"><P id=\"x\" v='2'/>text</R>", true },
        { "comments and an instruction before the root", "<!-- c --><?pi x?>  <R/>", true },
        { "a comment inside a tag", "<R <!-- c --> a=\"1\"><P/></R>", true },
        { "character data holding tags", "<R><![CDATA[<a><a><a>]]></R>", true },
        { "entities of one character", "<R a=\"&lt;&AMP;&#65;&#x42;\">&gt;&quot;</R>", true },
        { "nesting at the limit", nested (zel::maxNestingDepth), true },
        { "what follows the root is never read", "<R/><a><a><a>", true },
        { "nesting past the limit", nested (zel::maxNestingDepth + 1), false },
        { "a document type", "<!DOCTYPE R><R/>", false },
        { "an instruction followed by text inside an element", "<R><?pi?>text</R>", false },
        { "an unknown entity", "<R a=\"&x;\"/>", false },
        { "an entity running on to a later semicolon", "<R a=\"&x\" b=\"<a><a>;\"/>", false },
        { "a '<' inside a value", "<R a=\"<\"/>", false },
        { "a value without quotes", "<R a=1/>", false },
        { "an attribute given twice", "<R><P id=\"a\" v=\"1\" id=\"b\"/></R>", false },
        { "an attribute given twice, far apart", "<R id=\"a\"" + attributeList (0, 500) + " id=\"b\"/>", false },
        { "an attribute given twice on an open tag", "<R" + attributeList (0, 3) + attributeList (1, 1) + "></R>", false },
        { "names that differ in case", "<R><P id=\"a\" ID=\"b\"/></R>", true },
        { "the same names on every element", "<R>" + juce::String::repeatedString ("<P id=\"a\" v=\"1\"/>", 20000) + "</R>", true },
        // The root's name is one of them.
        { "as many names as a document may hold", "<R" + attributeList (0, zel::maxXmlNames - 1) + "/>", true },
        { "a name more, on an attribute", "<R" + attributeList (0, zel::maxXmlNames) + "/>", false },
        { "a name more, on an element", "<R" + attributeList (0, zel::maxXmlNames - 1) + "><X/></R>", false },
        { "tens of thousands of names", "<R" + attributeList (0, 90000) + "/>", false },
        { "a space after '<'", "< R/>", false },
        { "a tag left open", "<R><P>", false },
        { "text before the root", "x<R/>", false },
        { "nothing", "", false },
    };

    for (const auto& c : cases)
    {
        const auto xml = zel::parseXmlText (c.text);
        // An expectation rather than an assertion, so one wrong case does not hide the cases after
        // it.
        EXPECT_EQ (xml != nullptr, c.parsed) << c.what;

        // Checked in one direction only: what the guard accepts JUCE must parse too, while a
        // refused text may well be one that JUCE would take.
        if (xml != nullptr)
            EXPECT_NE (juce::parseXML (c.text), nullptr) << c.what;
    }

    // The table shows only that entities are accepted; this shows what they turn into. &lt; gives
    // '<', &AMP; gives '&' despite its capitals, and 65 and hexadecimal 42 are the codes of 'A'
    // and 'B'.
    const auto xml = zel::parseXmlText ("<R a=\"&lt;&AMP;&#65;&#x42;\"/>");
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("a"), "<&AB");
}

TEST (JsonText, IsParsedWithinTheNestingLimit)
{
    // Arrays inside one another, the innermost empty: arrays (2) is "[[]]".
    const auto arrays = [] (int depth) { return juce::String::repeatedString ("[", depth) + juce::String::repeatedString ("]", depth); };

    EXPECT_TRUE (zel::parseJsonText (arrays (zel::maxNestingDepth)).isArray());
    EXPECT_TRUE (zel::parseJsonText (arrays (zel::maxNestingDepth + 1)).isVoid());
    // Far past the limit, where a parser that calls itself for each level would go 100000 calls
    // deep. The depth has to be known before such a parser starts.
    EXPECT_TRUE (zel::parseJsonText (arrays (100000)).isVoid());

    // Brackets inside strings, in either quote and after escapes, do not nest.
    const auto quoted = "{\"a\": \"" + juce::String::repeatedString ("[", 1000) + "\\\"[\", \"b\": '[[[\\'', \"c\": [1]}";
    // Only the object and the array in "c" nest here, two levels in all. A count that took the
    // escaped quote in "a" or in "b" for the end of the string would go wrong from there on.
    const auto value = zel::parseJsonText (quoted);
    ASSERT_TRUE (value.isObject());
    // Reading the last member shows that both strings before it ended where they should.
    EXPECT_EQ (value["c"][0], juce::var (1));

    // Text that breaks off gives the same void var as text nested too deeply, so a caller cannot
    // tell the two apart.
    EXPECT_TRUE (zel::parseJsonText ("{\"a\": ").isVoid());

    // Ending in a minus sign, the parser would take the end for a digit.
    EXPECT_TRUE (zel::parseJsonText ("[1, -").isVoid());
    // White space after the minus must not hide it, so the check has to look at the last character
    // that is not a space or line break.
    EXPECT_TRUE (zel::parseJsonText ("[1, - \n").isVoid());
    // A minus sign with a digit after it, or one inside a string as in the next line, is ordinary
    // JSON and must still be read.
    EXPECT_EQ (zel::parseJsonText ("[1, -2]")[1], juce::var (-2));
    EXPECT_EQ (zel::parseJsonText ("[\"-\"]")[0], juce::var ("-"));
}

TEST (TextFromBytes, KeepsWellFormedUtf8AndReadsAnythingElseAsWindows1252)
{
    // A size of 0 stands for "measure up to the first zero byte". Bytes with a zero among them
    // therefore need their size passed, or strlen would cut them before the guard sees them.
    const auto text = [] (const char* bytes, size_t size = 0)
    {
        return zel::textFromBytes (bytes, size != 0 ? size : std::strlen (bytes));
    };

    const auto utf8 = juce::String::fromUTF8 ("C\xc3\xa1lido \xe2\x82\xac");
    EXPECT_EQ (text ("C\xc3\xa1lido \xe2\x82\xac"), utf8);
    // The three bytes of the UTF-8 byte-order mark are dropped and do not become a character of
    // the text.
    EXPECT_EQ (text ("\xef\xbb\xbf" "C\xc3\xa1lido \xe2\x82\xac"), utf8);

    // A lead byte whose followers are no continuation bytes passes JUCE's
    // own check; read as UTF-8 its characters would run past the end.
    EXPECT_EQ (text ("a\xf3\xf3\xf3\xf3"), juce::String::fromUTF8 ("a\xc3\xb3\xc3\xb3\xc3\xb3\xc3\xb3"));
    // In Windows-1252 the byte e1 is an accented a and 80 is the euro sign, so these bytes give
    // the same text as the UTF-8 above.
    EXPECT_EQ (text ("C\xe1lido \x80"), utf8);
    EXPECT_EQ (text ("\xc0\xaf"), juce::String::fromUTF8 ("\xc3\x80\xc2\xaf"));       // an overlong '/'
    EXPECT_EQ (text ("\xed\xa0\x80"), juce::String::fromUTF8 ("\xc3\xad\xc2\xa0\xe2\x82\xac"));   // a surrogate

    // The text ends at the first zero byte.
    EXPECT_EQ (text ("abc\0\xf3\xf3", 6), "abc");

    // Little-endian UTF-16 after its byte-order mark. Each letter has a zero byte beside it, so
    // the rule that a zero ends the text must not be applied before the mark is recognised.
    const char utf16[] = { '\xff', '\xfe', 'h', 0, 'i', 0 };
    EXPECT_EQ (text (utf16, sizeof (utf16)), "hi");
}

// A folder of its own for one test, deleted with all it holds when the object goes out of scope,
// also after a failed assertion. Links in it are removed without following them, so their targets
// stay.
struct TempDir
{
    TempDir() { folder.createDirectory(); }
    ~TempDir() { folder.deleteRecursively(); }

    // Only picks an unused name. Member initialisers run before the constructor's body, so the
    // path is set by the time the folder is created.
    juce::File folder = juce::File::createTempFile ("guards");
};

TEST (TextFiles, OnlyRegularFilesWithinTheLimitAreRead)
{
    TempDir dir;
    const auto file = dir.folder.getChildFile ("a.txt");
    ASSERT_TRUE (file.replaceWithText ("12345"));

    // The limit is inclusive: five bytes pass a limit of 5. With a limit of 4 the result is empty,
    // not the first four characters.
    EXPECT_EQ (zel::readTextFile (file, 5), juce::String ("12345"));
    EXPECT_FALSE (zel::readTextFile (file, 4));
    EXPECT_FALSE (zel::readTextFile (dir.folder, 1000));
    EXPECT_FALSE (zel::readTextFile (dir.folder.getChildFile ("missing"), 1000));
    // A device that never runs out of bytes and has no meaningful size, so comparing a reported
    // size with the limit would not be enough to refuse it.
    EXPECT_FALSE (zel::readTextFile (juce::File ("/dev/zero"), 1000));

    // UTF-16 with a byte-order mark decodes as JUCE decodes any text file.
    const auto wide = dir.folder.getChildFile ("w.txt");
    ASSERT_TRUE (wide.replaceWithText (juce::String::fromUTF8 ("\xc3\xb1u"), true, true));
    EXPECT_EQ (zel::readTextFile (wide, 100), juce::String::fromUTF8 ("\xc3\xb1u"));
}

TEST (Links, AreResolvedBeforeAFileCountsAsInsideAFolder)
{
    TempDir set, outside;
    const auto inside = set.folder.getChildFile ("in.txt");
    ASSERT_TRUE (inside.replaceWithText ("x"));
    ASSERT_TRUE (outside.folder.getChildFile ("out.txt").replaceWithText ("x"));

    // The file the call is made on is the target and the argument is the link to create. Here
    // away.txt appears in the set but leads out of it.
    ASSERT_TRUE (outside.folder.getChildFile ("out.txt").createSymbolicLink (set.folder.getChildFile ("away.txt"), true));
    ASSERT_TRUE (inside.createSymbolicLink (set.folder.getChildFile ("here.txt"), true));
    // A link to a whole folder: the path door/out.txt begins with the set's own path, though the
    // file lies elsewhere.
    ASSERT_TRUE (outside.folder.createSymbolicLink (set.folder.getChildFile ("door"), true));

    EXPECT_TRUE (zel::liesInside (inside, set.folder));
    EXPECT_TRUE (zel::liesInside (set.folder.getChildFile ("here.txt"), set.folder));
    // Neither the folder nor the file exists, yet the path counts as inside; the answer does not
    // say that there is something to open.
    EXPECT_TRUE (zel::liesInside (set.folder.getChildFile ("sub/missing.txt"), set.folder));
    EXPECT_FALSE (zel::liesInside (set.folder.getChildFile ("away.txt"), set.folder));
    EXPECT_FALSE (zel::liesInside (set.folder.getChildFile ("door/out.txt"), set.folder));
    // The folder does not lie inside itself, and an empty path on either side gives false.
    EXPECT_FALSE (zel::liesInside (set.folder, set.folder));
    EXPECT_FALSE (zel::liesInside (juce::File(), set.folder));
    EXPECT_FALSE (zel::liesInside (inside, juce::File()));

    // A folder whose name begins with the set's is beside it, not in it.
    const auto beside = set.folder.getSiblingFile (set.folder.getFileName() + "x");
    EXPECT_FALSE (zel::liesInside (beside.getChildFile ("in.txt"), set.folder));
    EXPECT_TRUE (zel::liesInside (set.folder.getChildFile (juce::String::repeatedString ("d/", 2000) + "x"), set.folder));

    // A folder reached through a link holds what lies in its target.
    const auto linkedSet = outside.folder.getChildFile ("set");
    ASSERT_TRUE (set.folder.createSymbolicLink (linkedSet, true));
    // Both arguments lead through the link. Resolving only the file would give a path in the real
    // set that no longer begins with the linked folder's path.
    EXPECT_TRUE (zel::liesInside (linkedSet.getChildFile ("in.txt"), linkedSet));
    EXPECT_FALSE (zel::liesInside (linkedSet.getChildFile ("away.txt"), linkedSet));
}

TEST (ImageHeaders, DeclareTheSizeADecoderWouldAllocate)
{
    TempDir dir;
    // The sides differ so that width and height read in the wrong order would be noticed.
    const juce::Image image (juce::Image::RGB, 13, 7, true);

    // The stream is local to the lambda, so it is closed, and its bytes are in the file, before
    // the caller reads the size.
    const auto write = [&] (const juce::String& name, juce::ImageFileFormat& format)
    {
        const auto file = dir.folder.getChildFile (name);
        auto out = file.createOutputStream();
        EXPECT_NE (out, nullptr);
        EXPECT_TRUE (format.writeImageToStream (image, *out));
        return file;
    };

    juce::PNGImageFormat png;
    juce::JPEGImageFormat jpeg;

    for (const auto& file : { write ("a.png", png), write ("a.jpg", jpeg) })
    {
        const auto size = zel::declaredImageSize (file);
        ASSERT_TRUE (size) << file.getFileName();
        EXPECT_EQ (size->width, 13);
        EXPECT_EQ (size->height, 7);
    }

    const auto notAnImage = dir.folder.getChildFile ("a.gif");
    // The signature is right and there are bytes where the size would stand, but they are plain
    // text. A matching signature alone must not yield a size.
    ASSERT_TRUE (notAnImage.replaceWithText ("GIF89a but nothing more"));
    EXPECT_FALSE (zel::declaredImageSize (notAnImage));
    EXPECT_FALSE (zel::declaredImageSize (dir.folder));
}

} // namespace

/*
 * Tests the bounded XML reader. It must read back what the framework writes and accept the
 * ordinary forms of a document, but refuse malformed text, too deep nesting, too many nodes and
 * too many attributes, while staying linear in the number of siblings. Numbers and flag strings
 * are read strictly, and files are read only when they are small regular files or links to one.
 * Every refusal comes back as a null pointer, so most checks compare against nullptr.
 */
#include "core/XmlInput.h"

#include <gtest/gtest.h>

#include "TestSupport.h"

#include <climits>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

using quarn::XmlInput;

namespace
{
// The size is passed explicitly, so the zero bytes in some cases below reach the parser instead of
// ending the text.
std::unique_ptr<juce::XmlElement> parseBytes (const std::string& bytes)
{
    return XmlInput::parse (bytes.data(), bytes.size());
}
} // namespace

TEST (XmlInput, ReadsWhatTheFrameworkWrites)
{
    juce::XmlElement root ("Zelt");
    // Quotes, angle brackets, ampersand, tab, newline and multi-byte UTF-8 characters must all
    // survive the round trip through escaping.
    root.setAttribute ("label1", juce::String (juce::CharPointer_UTF8 ("a&b<c>\"d\"\n\te \xc3\xa9\xe2\x82\xac")));
    root.createNewChildElement ("macro1")->addTextElement ("gain-in effect1-param2 ");
    root.createNewChildElement ("effect1")->setAttribute ("type", 7);

    // Both the default format (header, several lines) and single-line without a header must parse.
    // The false passed to isEquivalentTo makes attribute order count too.
    for (auto format : { juce::XmlElement::TextFormat(), juce::XmlElement::TextFormat().singleLine().withoutHeader() })
    {
        auto parsed = XmlInput::parse (root.toString (format));
        ASSERT_NE (parsed, nullptr);
        EXPECT_TRUE (parsed->isEquivalentTo (&root, false));
    }
}

TEST (XmlInput, AcceptsTheOrdinaryFormsOfADocument)
{
    // A byte-order mark, declaration, CRLF line ends, comments, a processing instruction, CDATA,
    // decimal and hex character references, and text after the root are all accepted.
    const char* text = "\xEF\xBB\xBF<?xml version='1.0'?>\r\n<!-- a comment -->\n"
                       "<r a='single' b=\"&#65;&#x42;&apos;\"><?pi x?><c><![CDATA[<raw>&]]></c>\r\n"
                       "<d>one\r\ntwo &lt;&amp;&gt;</d><!-- --><e/></r> trailing";
    auto r = parseBytes (text);
    ASSERT_NE (r, nullptr);
    EXPECT_EQ (r->getStringAttribute ("a"), "single");
    EXPECT_EQ (r->getStringAttribute ("b"), "AB'");
    EXPECT_EQ (r->getChildByName ("c")->getAllSubText(), "<raw>&");
    // The CRLF inside the text comes back as a single newline.
    EXPECT_EQ (r->getChildByName ("d")->getAllSubText(), "one\ntwo <&>");
    EXPECT_NE (r->getChildByName ("e"), nullptr);

    // UTF-16 with a byte-order mark
    const std::string utf16 ("\xFF\xFE<\0r\0/\0>\0", 10);
    auto u = parseBytes (utf16);
    ASSERT_NE (u, nullptr);
    EXPECT_TRUE (u->hasTagName ("r"));
}

TEST (XmlInput, RefusesMalformedDocuments)
{
    // The cases cover empty and blank input, unclosed and mismatched tags, unquoted or mixed-quote
    // attributes, bad name starts, a missing space between attributes, character references to 0,
    // a surrogate or beyond Unicode, undefined or bare entities, unclosed CDATA and comments, DTD
    // declarations, a zero byte, a cut UTF-8 sequence, bare text and trailing bytes that are not
    // valid.
    const std::vector<std::string> cases = {
        "",
        "   ",
        "<",
        "<r",
        "<r>",
        "<r a=1/>",
        "<1r/>",
        "<r -a='1'/>",
        "<r a='1\"/>",
        "<r a='<'/>",
        "<r a='1'b='2'/>",
        "<r></s>",
        "<r><s></r>",
        "<r>&#0;</r>",
        "<r>&#xD800;</r>",
        "<r>&#x110000;</r>",
        "<r>&nbsp;</r>",
        "<r>& </r>",
        "<r><![CDATA[never closed</r>",
        "<r><!-- never closed</r>",
        "<!DOCTYPE r><r/>",
        "<r><!ELEMENT r ANY></r>",
        std::string ("<r a='\0'/>", 9),
        "<r a='\xC3'/>",
        "text",
        "<r/" + std::string (5, '\xFF'),
    };

    for (auto& text : cases)
        EXPECT_EQ (parseBytes (text), nullptr) << text;
}

TEST (XmlInput, NestingIsBounded)
{
    auto nested = [] (int depth)
    { return juce::String::repeatedString ("<a>", depth) + juce::String::repeatedString ("</a>", depth); };

    // Exactly maxDepth levels parse, while one more, and a million, are refused.
    EXPECT_NE (XmlInput::parse (nested (XmlInput::maxDepth)), nullptr);
    EXPECT_EQ (XmlInput::parse (nested (XmlInput::maxDepth + 1)), nullptr);
    EXPECT_EQ (XmlInput::parse (nested (1000000)), nullptr);
}

TEST (XmlInput, ManySiblingsParseInLinearTimeUpToTheBound)
{
    // Children keep their order, texts included; a document one node past the bound is refused.
    auto r = XmlInput::parse (std::string ("<r><a/>text<b x='1'/><![CDATA[raw]]><c><d/></c></r>"));
    ASSERT_NE (r, nullptr);
    juce::StringArray order;
    for (auto* child : r->getChildIterator())
        order.add (child->isTextElement() ? child->getText() : child->getTagName());
    // Text and CDATA become text children, kept in document order among the elements.
    EXPECT_EQ (order, juce::StringArray ({ "a", "text", "b", "raw", "c" }));
    EXPECT_NE (r->getChildByName ("c")->getChildByName ("d"), nullptr);

    auto siblings = [] (size_t count)
    {
        std::string text = "<r>";
        for (size_t i = 0; i < count; ++i)
            text += "<a/>";
        return text + "</r>";
    };

    // Processor time of this thread: other processes running at once do not count.
    const auto threadSeconds = []
    {
        timespec t{};
        // Thread CPU time keeps load from other processes off the measured figure.
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double)t.tv_sec + 1.0e-9 * (double)t.tv_nsec;
    };
    const auto start = threadSeconds();
    const auto many = parseBytes (siblings (200000));
    const auto took = threadSeconds() - start;
    ASSERT_NE (many, nullptr);
    EXPECT_EQ (many->getNumChildElements(), 200000);
#ifdef NDEBUG
    // A quadratic append takes about a minute. The sanitizer builds (not optimised, every
    // allocation checked) are no measure of speed.
    EXPECT_LT (took, 1.0);
#else
    (void)took;
#endif

    // maxNodes children plus the root come to one node past the bound.
    EXPECT_EQ (parseBytes (siblings (XmlInput::maxNodes)), nullptr); // the root counts too
    // Three million characters of text count as one text child, so the root holds two children:
    // the text and the a element.
    EXPECT_EQ (parseBytes (std::string ("<r>") + std::string (3000000, 'x') + "<a/>" + "</r>")->getNumChildElements(),
               2);

    // Attributes count towards the bound, and an element holds a bounded number of them.
    std::string attributes;
    for (int i = 0; i < XmlInput::maxAttributesPerElement; ++i)
        attributes += " a" + std::to_string (i) + "=''";
    // Exactly maxAttributesPerElement attributes are accepted, and one more is refused.
    EXPECT_NE (parseBytes ("<r" + attributes + "/>"), nullptr);
    EXPECT_EQ (parseBytes ("<r" + attributes + " z=''/>"), nullptr);

    std::string wide = "<r>";
    // Each element here brings 1 + maxAttributesPerElement nodes, so the document passes maxNodes
    // only because attributes are counted.
    for (size_t i = 0; i < XmlInput::maxNodes / XmlInput::maxAttributesPerElement; ++i)
        wide += "<e" + attributes + "/>";
    EXPECT_EQ (parseBytes (wide + "</r>"), nullptr);
}

TEST (XmlInput, NumbersArePlainDecimalText)
{
    const std::vector<std::pair<const char*, std::optional<int>>> integers = {
        { "0", 0 },
        { " 12 ", 12 },
        { "+3", 3 },
        { "-7", -7 },
        { "", {} },
        { "-", {} },
        { "1.0", {} },
        { "1e3", {} },
        { "0x10", {} },
        { "12abc", {} },
        { "1 2", {} },
        { "99999999999", INT_MAX },
        { "-99999999999", INT_MIN },
        { "2147483647", INT_MAX },
        { "-2147483648", INT_MIN },
    };
    // Integers allow surrounding spaces and a sign but no fraction, exponent, hex or trailing
    // text. Values out of range saturate to INT_MAX or INT_MIN instead of being refused.
    for (auto& [text, value] : integers)
        EXPECT_EQ (XmlInput::toInt (text), value) << text;

    const std::vector<std::pair<const char*, std::optional<double>>> numbers = {
        { "0.5", 0.5 }, { "-1.25e2", -125.0 }, { ".5", 0.5 },  { "5.", 5.0 },   { " 1 ", 1.0 },
        { "nan", {} },  { "inf", {} },         { "-inf", {} }, { "1e999", {} }, { "1e", {} },
        { ".", {} },    { "0x1p3", {} },       { "1,5", {} },  { "", {} },
    };
    // A bare leading or trailing dot and an exponent are accepted. NaN, infinity, overflow like
    // 1e999, an empty exponent, hex floats and a decimal comma are refused.
    for (auto& [text, value] : numbers)
        EXPECT_EQ (XmlInput::toFiniteNumber (text), value) << text;

    auto element = juce::parseXML ("<e a=\"5\" b=\"x\"/>");
    // getInt returns the fallback both for text that is not a number and for a missing attribute.
    EXPECT_EQ (XmlInput::getInt (*element, "a", 9), 5);
    EXPECT_EQ (XmlInput::getInt (*element, "b", 9), 9);
    EXPECT_EQ (XmlInput::getInt (*element, "c", 9), 9);
}

TEST (XmlInput, FlagsAreReadOnlyAsFarAsTheyAreKept)
{
    // Eight mebibytes of ones follow "01"; only the first four characters are read.
    const juce::String huge = "01" + juce::String::repeatedString ("1", 8 << 20);
    // Only a '1' gives true; any other character, and positions past the end of the text, give
    // false. For example "1x1 1" gives true, false, true, false.
    const std::vector<std::pair<juce::String, std::vector<bool>>> cases = {
        { "", { false, false, false, false } },
        { "1", { true, false, false, false } },
        { "0110", { false, true, true, false } },
        { "1x1 1", { true, false, true, false } },
        { "101", { true, false, true, false } },
        { huge, { false, true, true, true } },
    };
    for (const auto& [text, expected] : cases)
    {
        juce::XmlElement element ("lane");
        element.setAttribute ("mutes", text);
        // All flags start true, so every false in the results shows it was written.
        bool flags[4] = { true, true, true, true };
        XmlInput::getFlags (element, "mutes", flags, 4);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (flags[i], expected[(size_t)i]) << text.substring (0, 8) << " at " << i;
    }

    // A missing attribute: nothing set.
    juce::XmlElement element ("lane");
    bool flags[2] = { true, true };
    XmlInput::getFlags (element, "mutes", flags, 2);
    // A missing attribute clears every flag rather than leaving them as they were.
    EXPECT_FALSE (flags[0] || flags[1]);
}

TEST (XmlInput, FilesAreReadOnlyWhenTheyAreSmallRegularFiles)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("zelt-xml-input", {}, false);
    ASSERT_TRUE (folder.createDirectory());

    const auto good = folder.getChildFile ("good.xml");
    ASSERT_TRUE (good.replaceWithText ("<r/>"));
    EXPECT_NE (XmlInput::parseFile (good), nullptr);

    // A folder, a missing file and /dev/zero are all refused.
    EXPECT_EQ (XmlInput::parseFile (folder), nullptr);
    EXPECT_EQ (XmlInput::parseFile (folder.getChildFile ("missing.xml")), nullptr);
    EXPECT_EQ (XmlInput::parseFile (juce::File ("/dev/zero")), nullptr); // would never end

    const auto big = folder.getChildFile ("big.xml");
    {
        juce::FileOutputStream out (big);
        out << "<r>";
        // maxFileSize spaces plus the tags put the file over the bound.
        out.writeRepeatedByte (' ', (size_t)XmlInput::maxFileSize);
        out << "</r>";
    }
    EXPECT_EQ (XmlInput::parseFile (big), nullptr);

    // The bound is the caller's: a file of exactly that many bytes is read, one byte more is not.
    EXPECT_EQ (XmlInput::readFile (good, 4).value_or (juce::MemoryBlock()), juce::MemoryBlock ("<r/>", 4));
    EXPECT_FALSE (XmlInput::readFile (good, 3).has_value());
    EXPECT_EQ (XmlInput::parseFile (good, 3), nullptr);

    {
        // Neither a pipe nor a device nor a loop of links is opened.
        const zelt::test::ScopedDeadline deadline (30);
        const auto pipe = folder.getChildFile ("pipe.xml");
        ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0644), 0);
        const auto loop = folder.getChildFile ("loop.xml");
        // The link points at itself, making a loop.
        ASSERT_EQ (symlink ("loop.xml", loop.getFullPathName().toRawUTF8()), 0);
        const auto zero = folder.getChildFile ("zero.xml");
        ASSERT_EQ (symlink ("/dev/zero", zero.getFullPathName().toRawUTF8()), 0);
        const auto link = folder.getChildFile ("link.xml");
        ASSERT_EQ (symlink ("good.xml", link.getFullPathName().toRawUTF8()), 0);

        // A FIFO, a self-loop, a link to a device and a folder are each not regular and give no
        // bytes.
        for (const auto& f : { pipe, loop, zero, folder })
        {
            EXPECT_FALSE (XmlInput::isRegularFile (f)) << f.getFileName();
            EXPECT_FALSE (XmlInput::readFile (f).has_value()) << f.getFileName();
        }

        // A link to a regular file counts as regular and parses.
        EXPECT_TRUE (XmlInput::isRegularFile (link));
        EXPECT_NE (XmlInput::parseFile (link), nullptr);
    }

    folder.deleteRecursively();
}

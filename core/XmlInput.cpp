/*
 * Reads XML files from disk and parses them into juce::XmlElement trees, keeping the size and the
 * work bounded. readFile accepts only a regular file no larger than maxBytes. parse turns UTF-16
 * input that starts with a byte order mark into UTF-8 first. parseUtf8 then copies the bytes into
 * a zero-padded buffer and refuses embedded zero bytes and invalid UTF-8 before Parser reads them.
 * Parser keeps a stack of open elements; each one's children wait beside it until its end tag is
 * read, and the limits in XmlInput cap depth, node count and attributes. toInt, toFiniteNumber,
 * getInt and getFlags read attribute text strictly, so damaged values give defaults.
 */
#include "core/XmlInput.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

#if !JUCE_WINDOWS
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quarn
{
namespace
{
// Only the four XML whitespace characters count; any other control character stops skipBlanks and
// then fails as a name or tag character.
bool isBlank (char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Every byte of a multi-byte UTF-8 sequence is at least 0x80 and so counts as a name byte;
// readName checks the whole name afterwards.
bool isNameChar (char c) noexcept
{
    // The cast keeps bytes of 0x80 and above large where char is signed.
    const auto u = static_cast<unsigned char> (c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '-' ||
           u == ':' || u == '.' || u >= 0x80;
}

/** A small, non-recursive parser for the XML the plug-in writes: elements,
    quoted attributes, character data with the five named and the numeric
    entities, CDATA sections, comments and processing instructions. The text
    must be valid UTF-8 and end with a zero byte after `end`. */
class Parser
{
public:
    Parser (const char* text, size_t numBytes) : p (text), end (text + numBytes) {}

    // Returns null on any malformed input. The loop ends as soon as the root's end tag closes it,
    // so bytes after the root are never read. Example: "<a><b/>x</a>" gives a with the children b
    // and the text "x".
    std::unique_ptr<juce::XmlElement> parseDocument()
    {
        if (!skipMisc())
            return {};

        // A document holding only a prolog or plain text has no root element and gives null.
        if (p >= end || *p != '<')
            return {};

        std::unique_ptr<juce::XmlElement> root;

        // The start tag of the root element.
        {
            bool empty = false;
            auto element = readStartTag (empty);
            if (element == nullptr)
                return {};

            root = std::move (element);
            if (empty)
                return root;
            // The root goes on the stack like any other open element; its children collect beside
            // it until its end tag.
            open.push_back ({ root.get(), {} });
        }

        while (!open.empty())
        {
            if (p >= end)
                return {}; // unclosed elements

            if (*p != '<')
            {
                if (!readText())
                    return {};
                continue;
            }

            if (startsWith ("<!--"))
            {
                if (!skipPast ("-->", 4))
                    return {};
            }
            else if (startsWith ("<![CDATA["))
            {
                // 9 is the length of "<![CDATA[".
                const char* start = p + 9;
                const char* close = find (start, "]]>");
                if (close == nullptr)
                    return {};
                // CDATA content is kept exactly as written, with no entity decoding, and counts as
                // one node.
                if (!addChild (std::unique_ptr<juce::XmlElement> (
                        juce::XmlElement::createTextElement (juce::String::fromUTF8 (start, (int)(close - start))))))
                    return {};
                // 3 is the length of "]]>".
                p = close + 3;
            }
            else if (startsWith ("<!"))
            {
                return {}; // document type declarations and the like are not accepted
            }
            else if (startsWith ("<?"))
            {
                if (!skipPast ("?>", 2))
                    return {};
            }
            else if (startsWith ("</"))
            {
                // The end tag must match the innermost open element's name exactly, so "<a></A>"
                // and "<a></b>" both fail.
                p += 2;
                const char* nameStart = p;
                while (p < end && isNameChar (*p))
                    ++p;
                if (open.back().element->getTagName() != (juce::String::fromUTF8 (nameStart, (int)(p - nameStart))))
                    return {};
                skipBlanks();
                if (p >= end || *p != '>')
                    return {};
                ++p;
                // Only here do the children collected for this element become its children.
                close();
            }
            else
            {
                bool empty = false;
                auto element = readStartTag (empty);
                if (element == nullptr)
                    return {};

                auto* raw = element.get();
                if (!addChild (std::move (element)))
                    return {};

                if (!empty)
                {
                    // Only elements that stay open count toward the depth, and the root is
                    // included; empty elements such as "<b/>" never push.
                    if ((int)open.size() >= XmlInput::maxDepth)
                        return {};
                    // raw stays valid: the element now belongs to its parent's children list, and
                    // moving the unique_ptr does not move the element.
                    open.push_back ({ raw, {} });
                }
            }
        }

        return root;
    }

private:
    /** An element whose end tag has not been read yet, and its children so far. */
    struct OpenElement
    {
        juce::XmlElement* element;
        // Owned here until close hands them to element, so a failed parse frees them with the
        // stack.
        std::vector<std::unique_ptr<juce::XmlElement>> children;
    };

    const char* p;
    const char* end;
    std::vector<OpenElement> open;
    // Text children, elements and attributes all add to this count.
    size_t nodes = 1; // the root

    /** Counts a node (an element, a text or an attribute) against the document's bound. */
    bool countNode() noexcept { return ++nodes <= XmlInput::maxNodes; }

    /** Keeps a child of the innermost open element; it is attached when that element closes. */
    bool addChild (std::unique_ptr<juce::XmlElement> child)
    {
        // Text and element children count here; attributes count in readStartTag.
        if (!countNode())
            return false;
        open.back().children.push_back (std::move (child));
        return true;
    }

    /** Attaches the innermost open element's children and closes it. Appending walks the whole
        child list each time, prepending does not: the children go in from the last. */
    void close()
    {
        // Children [A, B, C] go in as C, then B, then A, which leaves A, B, C in document order.
        auto& closing = open.back();
        for (auto it = closing.children.rbegin(); it != closing.children.rend(); ++it)
            closing.element->prependChildElement (it->release());
        open.pop_back();
    }

    bool startsWith (const char* s) const noexcept
    {
        // The remaining length is checked first, so memcmp never reads beyond end.
        const size_t n = std::strlen (s);
        return (size_t)(end - p) >= n && std::memcmp (p, s, n) == 0;
    }

    const char* find (const char* from, const char* s) const noexcept
    {
        const size_t n = std::strlen (s);
        // Returns nullptr when s does not occur before end.
        for (const char* q = from; (size_t)(end - q) >= n; ++q)
            if (std::memcmp (q, s, n) == 0)
                return q;
        return nullptr;
    }

    bool skipPast (const char* terminator, size_t openingLength) noexcept
    {
        // The search begins after the opening, so its own characters cannot close it: in "<!-->"
        // the dashes of "<!--" are not taken for "-->".
        const char* close = find (p + openingLength, terminator);
        if (close == nullptr)
            return false;
        p = close + std::strlen (terminator);
        return true;
    }

    void skipBlanks() noexcept
    {
        while (p < end && isBlank (*p))
            ++p;
    }

    /** Blanks, the declaration, comments and processing instructions before the root. */
    bool skipMisc() noexcept
    {
        // A UTF-8 byte order mark is skipped once, only at the very start.
        if (startsWith ("\xEF\xBB\xBF"))
            p += 3;

        for (;;)
        {
            skipBlanks();

            // The XML declaration, other processing instructions and comments may come in any
            // number and order before the root.
            if (startsWith ("<?"))
            {
                if (!skipPast ("?>", 2))
                    return false;
            }
            else if (startsWith ("<!--"))
            {
                if (!skipPast ("-->", 4))
                    return false;
            }
            else
            {
                // Anything else ends the prolog; a "<!DOCTYPE" then fails in readStartTag because
                // '!' is no name character.
                return true;
            }
        }
    }

    /** A tag or attribute name; empty when there is none or it is not a valid XML name. */
    juce::String readName()
    {
        const char* start = p;
        while (p < end && isNameChar (*p))
            ++p;
        // The scan stops only at ASCII bytes, so it never splits a UTF-8 sequence.
        auto name = juce::String::fromUTF8 (start, (int)(p - start));
        // An empty result makes every caller fail the parse.
        return juce::XmlElement::isValidXmlName (name) ? name : juce::String();
    }

    /** At '<': reads the tag and its attributes up to '>' or '/>'. */
    std::unique_ptr<juce::XmlElement> readStartTag (bool& empty)
    {
        // Steps over the '<'.
        ++p;
        const auto name = readName();
        if (name.isEmpty())
            return {};

        auto element = std::make_unique<juce::XmlElement> (name);
        int attributes = 0;

        for (;;)
        {
            // Remembering the position shows whether any blank came before an attribute, so "<a
            // b='1'c='2'>" is refused.
            const char* before = p;
            skipBlanks();

            if (p >= end)
                return {};

            if (*p == '>')
            {
                ++p;
                empty = false;
                return element;
            }

            if (*p == '/')
            {
                if (p + 1 >= end || p[1] != '>')
                    return {};
                p += 2;
                empty = true;
                return element;
            }

            if (p == before) // attributes are separated by blanks
                return {};

            const auto attributeName = readName();
            if (attributeName.isEmpty())
                return {};

            // Setting an attribute walks the element's attributes: their number stays small.
            if (++attributes > XmlInput::maxAttributesPerElement || !countNode())
                return {};

            skipBlanks();
            if (p >= end || *p != '=')
                return {};
            ++p;
            skipBlanks();

            if (p >= end || (*p != '"' && *p != '\''))
                return {};

            const char quote = *p++;
            // The value ends at the first matching quote, so the other quote character may appear
            // inside it.
            const char* close = static_cast<const char*> (std::memchr (p, quote, (size_t)(end - p)));
            if (close == nullptr)
                return {};

            juce::String value;
            // Passing true refuses a raw '<' inside the value.
            if (!decode (p, close, value, true))
                return {};
            p = close + 1;

            // A repeated attribute name was still counted against both limits above.
            element->setAttribute (attributeName, value);
        }
    }

    /** Character data up to the next '<', as one text element unless it is all blanks. */
    bool readText()
    {
        const char* start = p;
        // Without a '<' ahead, the open elements can never be closed.
        const char* stop = static_cast<const char*> (std::memchr (p, '<', (size_t)(end - p)));
        if (stop == nullptr)
            return false; // text after the last open tag: the document never closes

        juce::String text;
        if (!decode (start, stop, text, false))
            return false;
        p = stop;

        // Whitespace-only text between tags is dropped and not counted.
        if (text.containsNonWhitespaceChars())
            return addChild (std::unique_ptr<juce::XmlElement> (juce::XmlElement::createTextElement (text)));
        return true;
    }

    /** Replaces entities and folds CR LF into LF. */
    static bool decode (const char* from, const char* to, juce::String& result, bool inAttribute)
    {
        juce::MemoryOutputStream out;

        for (const char* q = from; q < to;)
        {
            const char c = *q;

            if (c == '<' && inAttribute)
                return false;

            // CR LF and a lone CR each become one LF: "a\r\nb\rc" gives "a\nb\nc".
            if (c == '\r')
            {
                out.writeByte ('\n');
                q += (q + 1 < to && q[1] == '\n') ? 2 : 1;
                continue;
            }

            if (c != '&')
            {
                out.writeByte (c);
                ++q;
                continue;
            }

            // Caps how far the ';' may lie from the '&'; "&#x10FFFF;" has its ';' 9 bytes after
            // the '&'.
            const char* semicolon = static_cast<const char*> (std::memchr (q, ';', (size_t)(to - q)));
            if (semicolon == nullptr || semicolon - q > 12)
                return false;

            // Entity names match case-sensitively, so "&AMP;" fails.
            const std::string entity (q + 1, semicolon);
            juce::juce_wchar character = 0;

            if (entity == "amp")
                character = '&';
            else if (entity == "lt")
                character = '<';
            else if (entity == "gt")
                character = '>';
            else if (entity == "quot")
                character = '"';
            else if (entity == "apos")
                character = '\'';
            else if (entity.size() > 1 && entity[0] == '#')
            {
                // "&#x41;" and "&#65;" both give 'A'.
                const bool hex = entity[1] == 'x' || entity[1] == 'X';
                const std::string digits = entity.substr (hex ? 2 : 1);
                // An empty or longer-than-8 digit run fails.
                if (digits.empty() || digits.size() > 8)
                    return false;

                long value = 0;
                for (char d : digits)
                {
                    int digit;
                    if (d >= '0' && d <= '9')
                        digit = d - '0';
                    else if (hex && d >= 'a' && d <= 'f')
                        digit = d - 'a' + 10;
                    else if (hex && d >= 'A' && d <= 'F')
                        digit = d - 'A' + 10;
                    else
                        return false;
                    value = value * (hex ? 16 : 10) + digit;
                }

                // Zero, values above the Unicode range and surrogate code points are refused.
                if (value <= 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
                    return false;
                character = (juce::juce_wchar)value;
            }
            else
            {
                return false;
            }

            // One code point needs at most four bytes in UTF-8.
            char buffer[8] = {};
            const auto n = juce::CharPointer_UTF8 (buffer).getBytesRequiredFor (character);
            juce::CharPointer_UTF8 (buffer).write (character);
            out.write (buffer, n);
            q = semicolon + 1;
        }

        result = out.toUTF8();
        return true;
    }
};

std::filesystem::path toPath (const juce::File& file)
{
#if JUCE_WINDOWS
    return std::filesystem::path (file.getFullPathName().toWideCharPointer()); // not the ANSI code page
#else
    // Elsewhere the path is built from the name's UTF-8 bytes.
    return std::filesystem::path (file.getFullPathName().toStdString());
#endif
}

std::unique_ptr<juce::XmlElement> parseUtf8 (const char* text, size_t numBytes)
{
    // Empty input is refused; the upper bound leaves room for the eight padding bytes and the int
    // casts below.
    if (numBytes == 0 || numBytes > (size_t)INT_MAX - 8)
        return {};

    // A private copy with zero bytes after the end: nothing below can read past it.
    std::vector<char> copy (numBytes + 8, 0);
    std::memcpy (copy.data(), text, numBytes);

    // A zero byte inside the text would end it early wherever it is read as a terminated string,
    // so such input is refused.
    if (std::memchr (copy.data(), 0, numBytes) != nullptr)
        return {};

    if (!juce::CharPointer_UTF8::isValidString (copy.data(), (int)numBytes))
        return {};

    return Parser (copy.data(), numBytes).parseDocument();
}
} // namespace

std::unique_ptr<juce::XmlElement> XmlInput::parse (const void* data, size_t numBytes)
{
    // At least two bytes are needed for the byte order mark test below.
    if (data == nullptr || numBytes < 2)
        return {};

    auto* bytes = static_cast<const juce::uint8*> (data);

    // UTF-16 with a byte order mark becomes a String and then goes through the UTF-8 path by the
    // other overload.
    if (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (bytes) ||
        juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (bytes))
    {
        if (numBytes > (size_t)INT_MAX)
            return {};
        return parse (juce::String::createStringFromData (data, (int)numBytes));
    }

    return parseUtf8 (static_cast<const char*> (data), numBytes);
}

std::unique_ptr<juce::XmlElement> XmlInput::parse (const juce::String& text)
{
    // The byte count leaves out the terminating zero.
    return parseUtf8 (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

bool XmlInput::isRegularFile (const juce::File& file)
{
    std::error_code error;
    // The error_code overload throws no exception; an error counts as not a regular file.
    return file.getFullPathName().isNotEmpty() && std::filesystem::is_regular_file (toPath (file), error) && !error;
}

std::optional<juce::MemoryBlock> XmlInput::readFile (const juce::File& file, juce::int64 maxBytes)
{
    // Only regular files: a pipe or a device could block or never end.
    if (maxBytes < 0 || !isRegularFile (file))
        return {};

    std::error_code error;
    // An oversized file is refused from its reported size, before any byte is read.
    const auto size = std::filesystem::file_size (toPath (file), error);
    if (error || size > (std::uintmax_t)maxBytes)
        return {};

    // One more than maxBytes lets a file that grew after the size check be seen and refused below.
    const auto limit = (size_t)maxBytes + 1;
    juce::MemoryBlock bytes;

#if JUCE_WINDOWS
    juce::FileInputStream in (file);
    if (!in.openedOk())
        return {};

    // At most limit bytes are read.
    in.readIntoMemoryBlock (bytes, static_cast<juce::pointer_sized_int> (limit));
#else
    // Opening without waiting: a pipe put in the file's place since the check would otherwise
    // block here until a writer appears. The handle is then checked itself.
    const int fd = open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return {};

    struct stat info;
    // The handle itself is checked, since the path may name a different file than the one checked
    // earlier.
    bool ok = fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && info.st_size >= 0 && info.st_size <= maxBytes;
    size_t filled = 0;

    // One byte beyond the reported size lets the end of file show as a read of zero without
    // growing the buffer.
    if (ok)
        bytes.setSize (std::min ((size_t)info.st_size + 1, limit));

    while (ok)
    {
        if (filled == bytes.getSize())
        {
            if (filled >= limit)
                break;
            // When the file is longer than reported, the buffer doubles plus 4096 bytes, never
            // past limit.
            bytes.setSize (std::min (limit, filled * 2 + 4096));
        }

        const auto n = ::read (fd, static_cast<char*> (bytes.getData()) + filled, bytes.getSize() - filled);

        // A read interrupted by a signal is retried.
        if (n < 0 && errno == EINTR)
            continue;

        ok = n >= 0;

        // Zero means end of file; a negative result has already set ok to false.
        if (n <= 0)
            break;

        filled += (size_t)n;
    }

    close (fd);

    if (!ok)
        return {};

    // Shrinks the block to the bytes actually read.
    bytes.setSize (filled);
#endif

    // A file that grew past the limit meanwhile is refused as a whole.
    if ((juce::int64)bytes.getSize() > maxBytes)
        return {};

    return bytes;
}

std::unique_ptr<juce::XmlElement> XmlInput::parseFile (const juce::File& file, juce::int64 maxBytes)
{
    const auto bytes = readFile (file, maxBytes);
    // Null when the file is missing, not regular, too large or not well-formed.
    return bytes.has_value() ? parse (bytes->getData(), bytes->getSize()) : nullptr;
}

std::optional<int> XmlInput::toInt (const juce::String& text)
{
    // Only an optional sign and decimal digits, after trimming, are accepted: "", "+" and "12a"
    // give nullopt.
    const auto trimmed = text.trim();
    auto* s = trimmed.toRawUTF8();

    bool negative = false;
    if (*s == '+' || *s == '-')
        negative = *s++ == '-';

    if (*s == 0)
        return std::nullopt;

    long long value = 0;
    for (; *s != 0; ++s)
    {
        if (*s < '0' || *s > '9')
            return std::nullopt;
        // Growth stops once above INT_MAX + 1, so the long long cannot overflow, and later digits
        // are still checked.
        if (value <= (long long)INT_MAX + 1)
            value = value * 10 + (*s - '0');
    }

    if (negative)
        value = -value;

    // Out-of-range values are clamped: "99999999999" gives INT_MAX, and "-2147483648" gives
    // INT_MIN exactly.
    return (int)juce::jlimit ((long long)INT_MIN, (long long)INT_MAX, value);
}

std::optional<double> XmlInput::toFiniteNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    auto* s = trimmed.toRawUTF8();
    auto* q = s;

    // sign, digits, optional fraction, optional exponent: nothing else
    if (*q == '+' || *q == '-')
        ++q;
    // Counts digits before and after the point together, so ".5" and "5." pass but "." fails.
    int digits = 0;
    while (*q >= '0' && *q <= '9')
        ++q, ++digits;
    if (*q == '.')
    {
        ++q;
        while (*q >= '0' && *q <= '9')
            ++q, ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    if (*q == 'e' || *q == 'E')
    {
        ++q;
        if (*q == '+' || *q == '-')
            ++q;
        int exponentDigits = 0;
        while (*q >= '0' && *q <= '9')
            ++q, ++exponentDigits;
        // The exponent needs one to four digits: "1e" and "1e12345" fail, while "1e9999" passes
        // here and is refused as infinite below.
        if (exponentDigits == 0 || exponentDigits > 4)
            return std::nullopt;
    }
    // Any trailing character, or more than 64 characters in all, is refused.
    if (*q != 0 || q - s > 64)
        return std::nullopt;

    // The framework's conversion does not depend on the C locale.
    auto text8 = juce::CharPointer_UTF8 (s);
    const double value = juce::CharacterFunctions::readDoubleValue (text8);
    if (!std::isfinite (value))
        return std::nullopt;
    return value;
}

int XmlInput::getInt (const juce::XmlElement& element, juce::StringRef attribute, int defaultValue)
{
    // Both a missing attribute and unreadable text such as "abc" give defaultValue.
    if (!element.hasAttribute (attribute))
        return defaultValue;
    return toInt (element.getStringAttribute (attribute)).value_or (defaultValue);
}

void XmlInput::getFlags (const juce::XmlElement& element, juce::StringRef attribute, bool* flags, int numFlags)
{
    const auto text = element.getStringAttribute (attribute); // shared, not copied
    auto c = text.getCharPointer();

    // Each character sets one flag, true only for '1'; flags beyond the text's end stay false.
    // "101" with five flags gives true, false, true, false, false.
    for (int i = 0; i < numFlags; ++i)
    {
        flags[i] = !c.isEmpty() && *c == '1';
        if (!c.isEmpty())
            ++c;
    }
}

} // namespace quarn

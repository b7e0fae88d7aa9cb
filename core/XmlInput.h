#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>
#include <optional>

namespace quarn
{

/** Reading XML that comes from outside (host blocks, preset files, sequencer
    files): the one place that parses such documents and turns their attribute
    texts into numbers.

    Nothing here trusts its input. The parser is our own and iterative, so no
    document can exhaust the stack: a document that is not well-formed, holds a
    document type declaration, an unknown entity or a mismatched end tag, nests
    deeper than maxDepth, holds more than maxNodes elements and attributes or an
    element with more than maxAttributesPerElement attributes, or is not valid
    text gives no element at all. Reading takes time in proportion to the
    document's size. A number that is not plain decimal text gives no value. */
class XmlInput
{
public:
    /** Deeper than any document the plug-in writes, far below what the
        parser's recursion could survive. */
    static constexpr int maxDepth = 64;
    /** Elements (texts included) and attributes of one document together. A state or preset
        holds a few hundred; this is hundreds of times more. */
    static constexpr size_t maxNodes = 250000;
    /** Attributes of one element: the plug-in writes at most a dozen or so. */
    static constexpr int maxAttributesPerElement = 64;
    /** The largest file readFile and parseFile read unless told otherwise. */
    static constexpr juce::int64 maxFileSize = 16 * 1024 * 1024;

    /** Parses a document from raw bytes: UTF-8 (with or without a byte-order
        mark) or UTF-16 with a byte-order mark. */
    static std::unique_ptr<juce::XmlElement> parse (const void* data, size_t numBytes);
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text);

    /** Whether the path leads to a regular file, following symbolic links: a
        folder, a device, a pipe, a socket, a dangling link or a loop of links
        is none. The file is not opened. */
    static bool isRegularFile (const juce::File& file);

    /** The one way the plug-in reads a file that comes from outside: the bytes
        of a regular file of at most maxBytes bytes, or nothing (a folder, a
        device, a pipe, a loop of links, a missing, unreadable or larger file).
        The kind and size are checked before the file is opened, it is opened
        without waiting and checked again through the open handle (so a pipe
        swapped in meanwhile is never waited on), and at most maxBytes + 1
        bytes are read, whatever the file grows to meanwhile. */
    static std::optional<juce::MemoryBlock> readFile (const juce::File& file, juce::int64 maxBytes = maxFileSize);

    /** Parses a file that readFile reads within maxBytes; anything else gives null. */
    static std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file, juce::int64 maxBytes = maxFileSize);

    /** Decimal integer text: optional blanks, an optional sign, digits,
        optional blanks. Values beyond the range of int saturate. */
    static std::optional<int> toInt (const juce::String& text);

    /** A finite decimal number (an optional exponent allowed); "nan", "inf",
        hexadecimal and anything overflowing to infinity give no value. */
    static std::optional<double> toFiniteNumber (const juce::String& text);

    /** The attribute as an integer; defaultValue when it is missing or not an integer. */
    static int getInt (const juce::XmlElement& element, juce::StringRef attribute, int defaultValue);

    /** Whether the attribute's character at each of the first numFlags places is '1': a
        missing attribute or a short text gives false for the rest. Whatever follows is
        not read, however long the text is. */
    static void getFlags (const juce::XmlElement& element, juce::StringRef attribute, bool* flags, int numFlags);
};

} // namespace quarn

#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace quarn
{

/** The binary block in which the host keeps the plug-in's state: the four
    bytes "VC2!", the text's length in bytes as a 32-bit little-endian number,
    the document as UTF-8 on one line without an XML declaration, and one zero
    byte. */
class HostBlock
{
public:
    /** "VC2!" read as a little-endian number. */
    static constexpr juce::uint32 magic = 0x21324356;
    static constexpr size_t headerSize = 8;

    /** Replaces the contents of destData with the block of the document. */
    static void write (const juce::XmlElement& document, juce::MemoryBlock& destData);

    /** The document of a block, or null when the block is shorter than a
        header and one byte, starts with another magic number, gives a length
        of zero or beyond the block's end or one that does not end the text, or
        does not hold a well-formed document. Blocks written with an XML
        declaration (as the framework itself writes them) are accepted. */
    static std::unique_ptr<juce::XmlElement> read (const void* data, int sizeInBytes);
};

} // namespace quarn

#include "core/HostBlock.h"

#include "core/XmlInput.h"

#include <cstring>

namespace quarn
{

void HostBlock::write (const juce::XmlElement& document, juce::MemoryBlock& destData)
{
    const auto text = document.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    const auto numBytes = text.getNumBytesAsUTF8();

    destData.setSize (0);
    juce::MemoryOutputStream out (destData, false);
    out.writeInt ((int)magic); // streams write little-endian
    out.writeInt ((int)numBytes);
    out.write (text.toRawUTF8(), numBytes);
    out.writeByte (0);
}

std::unique_ptr<juce::XmlElement> HostBlock::read (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes < (int)headerSize + 1)
        return {};

    auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != magic)
        return {};

    const auto length = (size_t)juce::ByteOrder::littleEndianInt (bytes + 4);
    const auto available = (size_t)sizeInBytes - headerSize;

    if (length == 0 || length > available)
        return {};

    // The length must end the text: a zero byte inside it, or text running on
    // past it, means the length is wrong.
    if (std::memchr (bytes + headerSize, 0, length) != nullptr)
        return {};
    if (length < available && bytes[headerSize + length] != 0)
        return {};

    return XmlInput::parse (bytes + headerSize, length);
}

} // namespace quarn

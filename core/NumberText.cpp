#include "core/NumberText.h"

#include "core/XmlInput.h"

#include <cmath>
#include <locale>
#include <sstream>

namespace quarn
{

std::string floatToText (float value)
{
    std::ostringstream stream;
    stream.imbue (std::locale::classic());
    stream << value;
    return stream.str();
}

std::vector<std::string> splitWords (const std::string& text)
{
    std::istringstream stream (text);
    stream.imbue (std::locale::classic());
    std::vector<std::string> words;

    for (std::string word; stream >> word;)
        words.push_back (word);

    return words;
}

float wordToFloat (const std::string& word, float fallback) noexcept
{
    // The same number grammar as every other value read from outside.
    try
    {
        if (const auto value = XmlInput::toFiniteNumber (juce::String::fromUTF8 (word.c_str())))
            if (const auto f = static_cast<float> (*value); std::isfinite (f))
                return f;
    }
    catch (...)
    {
    }

    return fallback;
}

} // namespace quarn

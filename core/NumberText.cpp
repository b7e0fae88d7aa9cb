#include "core/NumberText.h"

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
    try
    {
        std::istringstream stream (word);
        stream.imbue (std::locale::classic());
        float value = 0.0f;
        stream >> value;

        if (stream.fail() || !std::isfinite (value))
            return fallback;

        stream.peek();
        return stream.eof() ? value : fallback;
    }
    catch (...)
    {
        return fallback;
    }
}

} // namespace quarn

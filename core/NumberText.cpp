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

namespace
{
/** Collects words from pieces of one text; a word may run on from one piece into the next. */
class WordCollector
{
public:
    explicit WordCollector (size_t maxWordsToKeep) : maxWords (maxWordsToKeep) { words.reserve (maxWords); }

    bool isFull() const noexcept { return words.size() >= maxWords; }

    /** Reads a piece of the text up to the last word wanted. */
    void read (const char* text, size_t numBytes)
    {
        for (size_t i = 0; i < numBytes && !isFull(); ++i)
            add (text[i]);
    }

    /** The same for a piece that ends with a zero byte. */
    void read (const char* text)
    {
        for (; *text != 0 && !isFull(); ++text)
            add (*text);
    }

    std::vector<std::string> finish()
    {
        finishWord();
        return std::move (words);
    }

private:
    void add (char c)
    {
        if (isSpace (c))
        {
            finishWord();
        }
        else
        {
            inWord = true;
            if (word.size() <= maxWordLength)
                word += c;
        }
    }

    // The white space of the classic locale.
    static bool isSpace (char c) noexcept
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    }

    void finishWord()
    {
        if (inWord && !isFull())
            words.push_back (word);

        word.clear();
        inWord = false;
    }

    size_t maxWords;
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
};

void readElementText (const juce::XmlElement& element, WordCollector& collector)
{
    if (element.isTextElement())
    {
        // The framework keeps its texts as UTF-8: this reads the text in place, only as far as needed.
        collector.read (element.getText().toRawUTF8());
        return;
    }

    for (auto* child = element.getFirstChildElement(); child != nullptr && !collector.isFull();
         child = child->getNextElement())
        readElementText (*child, collector);
}
} // namespace

std::vector<std::string> leadingWords (std::string_view text, size_t maxWords)
{
    WordCollector collector (maxWords);
    collector.read (text.data(), text.size());
    return collector.finish();
}

std::vector<std::string> leadingWords (const juce::XmlElement& element, size_t maxWords)
{
    WordCollector collector (maxWords);
    readElementText (element, collector);
    return collector.finish();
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

float wordToBoundedFloat (const std::string& word, float bound) noexcept
{
    try
    {
        if (const auto value = XmlInput::toFiniteNumber (juce::String::fromUTF8 (word.c_str())))
            return static_cast<float> (juce::jlimit (-(double)bound, (double)bound, *value));
    }
    catch (...)
    {
    }

    return 0.0f;
}

} // namespace quarn

// Writes every skin image of the editor into a folder:
//   ZeltArtwork <fonts folder> <output folder>
#include "Artwork.h"

#include <iostream>

namespace
{

// Reads the whole font file and builds a typeface from its bytes; gives null when the file cannot
// be read.
juce::Typeface::Ptr loadTypeface (const juce::File& file)
{
    juce::MemoryBlock data;

    if (!file.loadFileAsData (data))
        return nullptr;

    return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
}

// Writes to a ".part" sibling and replaces the target only after the stream has flushed without
// error, so a failed write never leaves a truncated picture under the final name.
bool writePng (const juce::Image& image, const juce::File& file)
{
    const auto temporary = file.getSiblingFile (file.getFileName() + ".part");
    temporary.deleteFile();

    {
        juce::FileOutputStream out (temporary);

        if (!out.openedOk() || !juce::PNGImageFormat().writeImageToStream (image, out))
            return false;

        out.flush();

        // Flush errors surface only in the stream status, so a failed write is still caught after
        // a successful encode.
        if (out.getStatus().failed())
            return false;
    }

    // The old picture is removed first so the move can put the new one in its place.
    file.deleteFile();
    return temporary.moveFileTo (file);
}

} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: ZeltArtwork <fonts folder> <output folder>\n";
        return 2;
    }

    // Both arguments are resolved against the working directory.
    const auto fonts = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    const auto output = juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]);

    auto book = loadTypeface (fonts.getChildFile ("DejaVuSans.ttf"));
    auto bold = loadTypeface (fonts.getChildFile ("DejaVuSans-Bold.ttf"));

    if (book == nullptr || bold == nullptr)
    {
        std::cerr << "cannot read the fonts in " << fonts.getFullPathName() << "\n";
        return 1;
    }

    artwork::setFonts (book, bold);

    if (!output.createDirectory())
    {
        std::cerr << "cannot create " << output.getFullPathName() << "\n";
        return 1;
    }

    for (const auto& spec : artwork::allImages())
    {
        for (const auto scale : { 1, 2 })
        {
            if (scale == 2 && !spec.twoSizes)
                continue;

            // Example: a spec named "knob" with twoSizes writes knob_100.png and knob_200.png;
            // with twoSizes false only knob.png, drawn at scale 1.
            const auto name = spec.twoSizes ? spec.name + "_" + juce::String (scale * 100) : spec.name;
            const auto image = artwork::render (spec, scale);
            const auto file = output.getChildFile (name + ".png");

            // The first failed write ends the run with exit code 1; pictures already written stay.
            if (!writePng (image, file))
            {
                std::cerr << "cannot write " << file.getFullPathName() << "\n";
                return 1;
            }

            std::cout << name << ".png " << image.getWidth() << " x " << image.getHeight() << "\n";
        }
    }

    return 0;
}

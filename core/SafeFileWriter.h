#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <functional>

namespace quarn
{

/** The one way the plug-in writes a file (presets, sequencer presets, the desktop file, the
    settings): either the whole new file is in place, or the target is as it was and the caller
    hears false.

    The bytes go to a new temporary file in the target's folder; every byte must be written, the
    stream must close cleanly and the file must be synced to the disk and hold exactly the bytes
    given before it is moved into place. On any failure the temporary file is removed. The
    temporary file's name does not depend on the target's: it is always temporaryNameBytes long.

    A new file never replaces one that appeared meanwhile: it is moved into place by a move that
    the file system refuses when the name is taken, so of two writers (two instances, two
    processes) that picked the same free name one gets it and the other hears that it was taken.
    Replacing an existing file is a single rename of the complete temporary file over it, which the
    file system performs atomically: at every moment the target holds either the complete old or
    the complete new file. Safe to call from any thread; two calls for the same target leave one of
    the two files whole. */
class SafeFileWriter
{
public:
    enum class Mode
    {
        createNew,      ///< fails when the target exists
        replaceExisting ///< the target may exist, and is then replaced as a whole
    };

    /** The length in bytes of a temporary file's name (".zelt-" + 8 hex digits + ".tmp"). */
    static constexpr size_t temporaryNameBytes = 18;

    /** Whether a file carries the name of one of this writer's temporary files, which a crash in the
        middle of a write can leave behind: listings skip such files (on Windows a leading dot does not
        hide a file). */
    static bool isTemporaryFile (const juce::File& file);

    static bool write (const juce::File& target, const void* data, size_t numBytes, Mode mode);
    /** The document as UTF-8 text with its XML declaration. */
    static bool writeXml (const juce::File& target, const juce::XmlElement& document, Mode mode);

    /** Gives the next name to try for a new file: one that does not exist yet, in the same folder
        each time, or an empty File when there is none. */
    using FreeNameFinder = std::function<juce::File()>;

    /** How often a new file's name is looked for again when other writers keep taking it first. */
    static constexpr int maxFreeNameAttempts = 1000;

    /** Writes a new file under a name that is still free when the file is moved into place: when
        another writer takes the name that nextFreeName gave first, nextFreeName is asked again.
        The bytes are written once. Never replaces a file. Returns the file written, or an empty
        File (and leaves the folder as it was). */
    static juce::File writeUnderFreeName (const FreeNameFinder& nextFreeName, const void* data, size_t numBytes);
    static juce::File writeXmlUnderFreeName (const FreeNameFinder& nextFreeName, const juce::XmlElement& document);

    /** Moves a file to a name that must not exist yet; never replaces a file. Returns false (and
        leaves both paths as they were) when target exists or the move fails. */
    static bool moveWithoutReplacing (const juce::File& source, const juce::File& target);

    /** Moves a file within its folder to a name that is still free when it moves, asking
        nextFreeName again when another writer takes a name first. Never replaces a file. Returns
        the file's new name, or an empty File (the file then keeps its old name). */
    static juce::File moveToFreeName (const juce::File& source, const FreeNameFinder& nextFreeName);
};

} // namespace quarn

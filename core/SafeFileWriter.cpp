#include "core/SafeFileWriter.h"

#include <algorithm>
#include <random>

#if JUCE_WINDOWS
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quarn
{
namespace
{
/** What became of a move onto a name that must be free. */
enum class Placement
{
    placed,
    taken, ///< another file has the name
    failed
};

/** A fresh temporary name: ".zelt-" and eight random hexadecimal digits, ".tmp". */
juce::String makeTemporaryName()
{
    std::random_device device;
    const auto value = (juce::uint32)device();
    auto name = ".zelt-" + juce::String::toHexString ((juce::int64)value).paddedLeft ('0', 8) + ".tmp";
    jassert ((size_t)name.getNumBytesAsUTF8() == SafeFileWriter::temporaryNameBytes);
    return name;
}

#if JUCE_WINDOWS
/** Creates a new file (never opening an existing one) and writes every byte to the disk. */
bool writeNewFile (const juce::File& file, const char* data, size_t numBytes, bool& exists)
{
    exists = false;
    const auto handle = CreateFileW (file.getFullPathName().toWideCharPointer(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);

    if (handle == INVALID_HANDLE_VALUE)
    {
        exists = GetLastError() == ERROR_FILE_EXISTS;
        return false;
    }

    bool ok = true;

    while (ok && numBytes > 0)
    {
        const auto chunk = (DWORD)std::min (numBytes, (size_t)(1 << 30));
        DWORD written = 0;
        ok = WriteFile (handle, data, chunk, &written, nullptr) != 0 && written > 0;
        data += written;
        numBytes -= written;
    }

    ok = ok && FlushFileBuffers (handle) != 0;
    return CloseHandle (handle) != 0 && ok;
}

bool moveOver (const juce::File& source, const juce::File& target)
{
    return MoveFileExW (source.getFullPathName().toWideCharPointer(), target.getFullPathName().toWideCharPointer(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

/** Without MOVEFILE_REPLACE_EXISTING the move fails when the target exists. */
Placement moveNoReplace (const juce::File& source, const juce::File& target)
{
    if (MoveFileExW (source.getFullPathName().toWideCharPointer(), target.getFullPathName().toWideCharPointer(),
                     MOVEFILE_WRITE_THROUGH) != 0)
        return Placement::placed;

    const auto error = GetLastError();
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? Placement::taken : Placement::failed;
}

void syncFolder (const juce::File&) {} // a completed MOVEFILE_WRITE_THROUGH move is on the disk
#else
bool writeNewFile (const juce::File& file, const char* data, size_t numBytes, bool& exists)
{
    exists = false;
    const int fd = open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);

    if (fd < 0)
    {
        exists = errno == EEXIST;
        return false;
    }

    bool ok = true;

    // A write may take only part of the bytes (a full disk, a quota, a file-size limit): the rest
    // is written again, and then fails for good.
    while (ok && numBytes > 0)
    {
        const auto written = ::write (fd, data, numBytes);

        if (written < 0 && errno == EINTR)
            continue;

        ok = written > 0;

        if (ok)
        {
            data += written;
            numBytes -= (size_t)written;
        }
    }

    ok = ok && fsync (fd) == 0;
    return close (fd) == 0 && ok; // close reports write errors that were deferred
}

bool moveOver (const juce::File& source, const juce::File& target)
{
    return std::rename (source.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
}

/** A move that the file system refuses when the target exists, so that no check of the name can
    be overtaken by another writer between the check and the move. */
Placement moveNoReplace (const juce::File& source, const juce::File& target)
{
    const auto from = source.getFullPathName();
    const auto to = target.getFullPathName();

#if defined(__linux__) && defined(RENAME_NOREPLACE)
    if (renameat2 (AT_FDCWD, from.toRawUTF8(), AT_FDCWD, to.toRawUTF8(), RENAME_NOREPLACE) == 0)
        return Placement::placed;

    if (errno == EEXIST)
        return Placement::taken;

    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return Placement::failed;
#endif
    // Where the file system has no such rename: a hard link fails when the target exists; the
    // source name goes only once the target is in place.
    if (link (from.toRawUTF8(), to.toRawUTF8()) == 0)
    {
        unlink (from.toRawUTF8());
        return Placement::placed;
    }

    return errno == EEXIST ? Placement::taken : Placement::failed;
}

/** Makes the folder's new entry durable; a folder that cannot be synced is no failure. */
void syncFolder (const juce::File& folder)
{
    const int fd = open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (fd >= 0)
    {
        fsync (fd);
        close (fd);
    }
}
#endif
} // namespace

namespace
{
bool canWriteTo (const juce::File& target)
{
    const auto folder = target.getParentDirectory();
    return target.getFileName().isNotEmpty() && folder != target && !target.isDirectory() && folder.isDirectory();
}

/** A new temporary file in folder holding exactly the bytes given, or an empty File. */
juce::File writeTemporaryFile (const juce::File& folder, const void* data, size_t numBytes)
{
    juce::File temporary;
    bool written = false;

    // A name taken by another writer is tried again with other digits.
    for (int attempt = 0; attempt < 8 && !written; ++attempt)
    {
        temporary = folder.getChildFile (makeTemporaryName());
        bool exists = false;
        written = writeNewFile (temporary, static_cast<const char*> (data), numBytes, exists);

        if (!written && !exists)
            break;
    }

    // What landed on the disk is checked once more before it is used.
    if (written && temporary.getSize() == (juce::int64)numBytes)
        return temporary;

    if (temporary.existsAsFile())
        temporary.deleteFile();

    return {};
}

/** Moves source onto target or, each time another writer has taken the name, onto the next free
    name of the same folder. Returns where the file went, or an empty File. */
juce::File moveUnderFreeName (const juce::File& source, juce::File target,
                              const SafeFileWriter::FreeNameFinder& nextFreeName)
{
    const auto folder = source.getParentDirectory();

    for (int attempt = 0; attempt < SafeFileWriter::maxFreeNameAttempts; ++attempt)
    {
        if (target == juce::File() || target == source || target.getParentDirectory() != folder)
            return {};

        switch (moveNoReplace (source, target))
        {
            case Placement::placed:
                syncFolder (folder);
                return target;
            case Placement::failed:
                return {};
            case Placement::taken:
                target = nextFreeName();
                break;
        }
    }

    return {};
}

juce::MemoryBlock xmlText (const juce::XmlElement& document)
{
    juce::MemoryOutputStream text;
    document.writeTo (text, juce::XmlElement::TextFormat()); // encoding "UTF-8", no DTD
    return text.getMemoryBlock();
}
} // namespace

bool SafeFileWriter::isTemporaryFile (const juce::File& file)
{
    const auto name = file.getFileName();
    return (size_t)name.getNumBytesAsUTF8() == temporaryNameBytes && name.startsWith (".zelt-") &&
           name.endsWith (".tmp") && name.substring (6, 14).containsOnly ("0123456789abcdefABCDEF");
}

bool SafeFileWriter::write (const juce::File& target, const void* data, size_t numBytes, Mode mode)
{
    if (!canWriteTo (target) || (data == nullptr && numBytes > 0) || (mode == Mode::createNew && target.exists()))
        return false;

    const auto folder = target.getParentDirectory();
    const auto temporary = writeTemporaryFile (folder, data, numBytes);

    if (temporary == juce::File())
        return false;

    const auto placed =
        mode == Mode::createNew ? moveNoReplace (temporary, target) == Placement::placed : moveOver (temporary, target);

    if (!placed)
    {
        temporary.deleteFile();
        return false;
    }

    syncFolder (folder);
    return true;
}

bool SafeFileWriter::writeXml (const juce::File& target, const juce::XmlElement& document, Mode mode)
{
    const auto text = xmlText (document);
    return write (target, text.getData(), text.getSize(), mode);
}

juce::File SafeFileWriter::writeUnderFreeName (const FreeNameFinder& nextFreeName, const void* data, size_t numBytes)
{
    const auto first = nextFreeName();

    if (!canWriteTo (first) || (data == nullptr && numBytes > 0))
        return {};

    const auto temporary = writeTemporaryFile (first.getParentDirectory(), data, numBytes);

    if (temporary == juce::File())
        return {};

    const auto placed = moveUnderFreeName (temporary, first, nextFreeName);

    if (placed == juce::File())
        temporary.deleteFile();

    return placed;
}

juce::File SafeFileWriter::writeXmlUnderFreeName (const FreeNameFinder& nextFreeName, const juce::XmlElement& document)
{
    const auto text = xmlText (document);
    return writeUnderFreeName (nextFreeName, text.getData(), text.getSize());
}

bool SafeFileWriter::moveWithoutReplacing (const juce::File& source, const juce::File& target)
{
    if (source == target || !source.exists() || target.exists())
        return false;

    return moveNoReplace (source, target) == Placement::placed;
}

juce::File SafeFileWriter::moveToFreeName (const juce::File& source, const FreeNameFinder& nextFreeName)
{
    if (!source.exists())
        return {};

    return moveUnderFreeName (source, nextFreeName(), nextFreeName);
}

} // namespace quarn

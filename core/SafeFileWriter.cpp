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

bool SafeFileWriter::isTemporaryFile (const juce::File& file)
{
    const auto name = file.getFileName();
    return (size_t)name.getNumBytesAsUTF8() == temporaryNameBytes && name.startsWith (".zelt-") &&
           name.endsWith (".tmp") && name.substring (6, 14).containsOnly ("0123456789abcdefABCDEF");
}

bool SafeFileWriter::write (const juce::File& target, const void* data, size_t numBytes, Mode mode)
{
    const auto folder = target.getParentDirectory();

    if (target.getFileName().isEmpty() || folder == target || target.isDirectory() || !folder.isDirectory() ||
        (data == nullptr && numBytes > 0) || (mode == Mode::createNew && target.exists()))
        return false;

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

    if (!written)
    {
        if (temporary.existsAsFile())
            temporary.deleteFile();

        return false;
    }

    // What landed on the disk is checked once more before it is used.
    const auto placed =
        temporary.getSize() == (juce::int64)numBytes &&
        (mode == Mode::createNew ? moveWithoutReplacing (temporary, target) : moveOver (temporary, target));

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
    juce::MemoryOutputStream text;
    document.writeTo (text, juce::XmlElement::TextFormat()); // encoding "UTF-8", no DTD
    return write (target, text.getData(), text.getDataSize(), mode);
}

bool SafeFileWriter::moveWithoutReplacing (const juce::File& source, const juce::File& target)
{
    if (source == target || !source.exists() || target.exists())
        return false;

    const auto from = source.getFullPathName();
    const auto to = target.getFullPathName();

#if JUCE_WINDOWS
    // Without MOVEFILE_REPLACE_EXISTING the move fails when the target exists.
    return MoveFileExW (from.toWideCharPointer(), to.toWideCharPointer(), MOVEFILE_WRITE_THROUGH) != 0;
#else
#if defined(__linux__) && defined(RENAME_NOREPLACE)
    if (renameat2 (AT_FDCWD, from.toRawUTF8(), AT_FDCWD, to.toRawUTF8(), RENAME_NOREPLACE) == 0)
        return true;

    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return false;
#endif
    // A hard link fails when the target exists; the source name goes only once
    // the target is in place.
    if (link (from.toRawUTF8(), to.toRawUTF8()) == 0)
    {
        unlink (from.toRawUTF8());
        return true;
    }

    return false;
#endif
}

} // namespace quarn

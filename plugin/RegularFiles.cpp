#include "plugin/RegularFiles.h"

#include "plugin/XmlText.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace halvane
{

namespace
{

const char* pathOf (const juce::File& file) { return file.getFullPathName().toRawUTF8(); }

bool endsWithIgnoringAsciiCase (const char* name, const char* suffix) noexcept
{
    const auto nameLength = std::strlen (name);
    const auto suffixLength = std::strlen (suffix);

    if (nameLength <= suffixLength)
        return false;   // the extension alone is not a name

    const char* tail = name + nameLength - suffixLength;
    for (size_t i = 0; i < suffixLength; ++i)
    {
        auto lower = [] (char c) { return c >= 'A' && c <= 'Z' ? static_cast<char> (c - 'A' + 'a') : c; };
        if (lower (tail[i]) != lower (suffix[i]))
            return false;
    }
    return true;
}

/** Closes a descriptor when it goes out of scope. */
struct Descriptor
{
    int fd = -1;
    ~Descriptor() { if (fd >= 0) ::close (fd); }
};

} // namespace

bool isRegularFile (const juce::File& path)
{
    struct stat info {};
    return ! path.getFullPathName().isEmpty() && ::stat (pathOf (path), &info) == 0 && S_ISREG (info.st_mode);
}

std::optional<juce::MemoryBlock> readRegularFile (const juce::File& path, size_t maxBytes)
{
    if (path.getFullPathName().isEmpty())
        return std::nullopt;

    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer. The type is checked
    // on the open descriptor, so a file swapped after a check by name cannot slip through.
    Descriptor file { ::open (pathOf (path), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY) };
    struct stat info {};

    if (file.fd < 0 || ::fstat (file.fd, &info) != 0 || ! S_ISREG (info.st_mode))
        return std::nullopt;

    juce::MemoryBlock contents;
    char chunk[16384];

    // One byte more than allowed tells a file that is too long, whatever its reported size.
    while (contents.getSize() <= maxBytes)
    {
        const auto wanted = std::min (sizeof (chunk), maxBytes + 1 - contents.getSize());
        const auto got = ::read (file.fd, chunk, wanted);

        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            return contents;

        contents.append (chunk, static_cast<size_t> (got));
    }

    return std::nullopt;
}

std::vector<juce::String> listRegularFiles (const juce::File& folder, const char* extension, size_t maxBytes)
{
    std::vector<juce::String> names;

    if (folder.getFullPathName().isEmpty())
        return names;

    DIR* dir = ::opendir (pathOf (folder));
    if (dir == nullptr)
        return names;

    const int dirFd = ::dirfd (dir);

    while (const auto* entry = ::readdir (dir))
    {
        const char* name = entry->d_name;

        if (! endsWithIgnoringAsciiCase (name, extension))
            continue;

        const auto text = stringFromUtf8 (name, std::strlen (name));
        if (! text.has_value())
            continue;

        struct stat info {};
        if (::fstatat (dirFd, name, &info, 0) == 0 && S_ISREG (info.st_mode)
            && static_cast<unsigned long long> (info.st_size) <= maxBytes)
            names.push_back (*text);
    }

    ::closedir (dir);
    return names;
}

bool isSameExistingFile (const juce::File& a, const juce::File& b)
{
    struct stat infoA {}, infoB {};
    return ! a.getFullPathName().isEmpty() && ! b.getFullPathName().isEmpty()
           && ::stat (pathOf (a), &infoA) == 0 && ::stat (pathOf (b), &infoB) == 0
           && infoA.st_dev == infoB.st_dev && infoA.st_ino == infoB.st_ino;
}

} // namespace halvane

#include "plugin/DebugLog.h"

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace halvane::debuglog
{

namespace
{
std::string& overridePath()
{
    static std::string path;   // message thread; empty = kDefaultPath
    return path;
}
} // namespace

void appendEditorLine (const char* path) noexcept
{
    // O_NOFOLLOW: a symbolic link at the path fails the open instead of redirecting the write.
    // O_NONBLOCK: a FIFO without a reader fails the open instead of blocking.
    const int fd = ::open (path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return;

    struct stat info {};
    if (::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && info.st_nlink == 1)
    {
        const auto length = std::strlen (kEditorLine);
        [[maybe_unused]] const auto written = ::write (fd, kEditorLine, length);
    }
    ::close (fd);
}

void appendEditorLine() noexcept
{
    const auto& path = overridePath();
    appendEditorLine (path.empty() ? kDefaultPath : path.c_str());
}

void setPath (const std::string& path)
{
    overridePath() = path;
}

} // namespace halvane::debuglog

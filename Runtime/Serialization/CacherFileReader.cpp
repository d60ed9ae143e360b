/*
 * Opens a file read-only, measures it once and reads with pread, which leaves the descriptor's
 * file offset alone.
 */
#include "Runtime/Serialization/CacherFileReader.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

CacherFileReader::CacherFileReader(const char* path)
{
    m_Descriptor = open(path, O_RDONLY | O_CLOEXEC);
    struct stat info;
    // Anything but a regular file keeps length 0, even though its descriptor stays open until
    // destruction.
    if (m_Descriptor >= 0 && fstat(m_Descriptor, &info) == 0 && S_ISREG(info.st_mode))
        m_Length = size_t(info.st_size);
}

CacherFileReader::~CacherFileReader()
{
    if (m_Descriptor >= 0)
        close(m_Descriptor);
}

size_t CacherFileReader::Read(void* destination, size_t position, size_t size) const
{
    if (m_Descriptor < 0)
        return 0;
    size_t done = 0;
    while (done < size)
    {
        ssize_t result = pread(m_Descriptor, static_cast<char*>(destination) + done, size - done, off_t(position + done));
        // A signal interrupted the call before any byte arrived, so the same read is repeated.
        if (result < 0 && errno == EINTR)
            continue;
        // Zero is the end of the file; a short positive count just loops for the rest.
        if (result <= 0)
            break;
        done += size_t(result);
    }
    return done;
}

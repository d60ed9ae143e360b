/*
 * Keeps typed settings in a map and moves them to and from one length-prefixed file. Load reads
 * the whole file and hands it to Parse, which fills the map or rejects the data. Synchronize does
 * the reverse: it builds the complete file image in memory, writes it under a temporary name and
 * renames it into place. Setters touch only the map, so a change reaches the disk at the next
 * Synchronize and is dropped by a Load before that.
 */
#include "Platform/Foundation/UserDefaults.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/Foundation/Bundle.h"

namespace
{
const char kMagic[] = "ZolvaUserDefaults 1\n";

// Creates each parent in turn, then the full path. For "/a/b" it tries "/", "/a" and "/a/b";
// EEXIST counts as success, so folders already there don't stop it. On failure errno is still
// mkdir's, and Synchronize prints it.
bool MakeFolders(const std::string& path)
{
    for (size_t pos = 1; pos != std::string::npos; pos = path.find('/', pos + 1))
    {
        const std::string part = path.substr(0, pos);
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

bool WriteAll(int fd, const std::string& data)
{
    size_t done = 0;
    while (done < data.size())
    {
        // write may accept fewer bytes than asked, so each round continues from the count already
        // done. EINTR means a signal arrived before anything was written, and the same range is
        // tried again.
        const ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}
}

std::string UserDefaults::StandardFolder()
{
    std::string base;
    const char* xdg = getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, since it would make the location depend on the working
    // directory. An unset or empty HOME falls back to /tmp.
    if (xdg && xdg[0] == '/')
        base = xdg;
    else
    {
        const char* home = getenv("HOME");
        base = std::string(home && *home ? home : "/tmp") + "/.local/share";
    }
    const std::string identifier = Bundle::Main().GetInfoString("CFBundleIdentifier").value_or("zolva-player");
    return base + "/" + identifier;
}

UserDefaults& UserDefaults::Standard()
{
    // The initialiser runs once, on the first call. Load's result is dropped because a failed load
    // has already logged and left an empty store.
    static UserDefaults store = [] {
        UserDefaults s(StandardFolder() + "/UserDefaults");
        s.Load();
        return s;
    }();
    return store;
}

// The pointer refers into the map: setting that key again changes the value behind it, and Load
// invalidates it.
const UserDefaults::Value* UserDefaults::Find(const std::string& key) const
{
    auto it = m_Values.find(key);
    return it == m_Values.end() ? nullptr : &it->second;
}

bool UserDefaults::Load()
{
    m_Values.clear();
    FILE* file = fopen(m_Path.c_str(), "rb");
    if (!file)
    {
        if (errno == ENOENT)
            return true;
        fprintf(stderr, "UserDefaults: cannot read %s: %s\n", m_Path.c_str(), strerror(errno));
        return false;
    }
    std::string data;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), file)) > 0)
        data.append(buffer, n);
    // Must be asked before fclose, after which the stream can't be used.
    const bool readError = ferror(file) != 0;
    fclose(file);
    if (readError || !Parse(data))
    {
        // Parse stores records as it goes, so a file damaged halfway has already added entries;
        // they are dropped here.
        m_Values.clear();
        fprintf(stderr, "UserDefaults: %s is damaged or not a defaults file; starting empty\n", m_Path.c_str());
        return false;
    }
    return true;
}

bool UserDefaults::Parse(const std::string& data)
{
    // Leaves out the literal's terminating zero. A file shorter than the magic, even an empty one,
    // fails the comparison, while the magic alone is a valid empty store.
    const size_t magicLength = sizeof(kMagic) - 1;
    if (data.compare(0, magicLength, kMagic) != 0)
        return false;
    size_t pos = magicLength;
    while (pos < data.size())
    {
        const size_t eol = data.find('\n', pos);
        if (eol == std::string::npos)
            return false;
        const std::string header = data.substr(pos, eol - pos);
        char kind = 0;
        unsigned long keyLength = 0, valueLength = 0;
        char extra = 0;
        // The trailing %c catches anything after the second number: "s 4 3" converts three items,
        // "s 4 3x" four, and is refused.
        if (sscanf(header.c_str(), "%c %lu %lu%c", &kind, &keyLength, &valueLength, &extra) != 3)
            return false;
        pos = eol + 1;
        // Each length is checked against what remains before it is subtracted or added, so a huge
        // length can't wrap around. The last two tests require the closing line break to lie
        // inside the data.
        if (keyLength > data.size() - pos || valueLength > data.size() - pos - keyLength ||
            pos + keyLength + valueLength >= data.size() || data[pos + keyLength + valueLength] != '\n')
            return false;
        std::string key = data.substr(pos, keyLength);
        const std::string value = data.substr(pos + keyLength, valueLength);
        // Lengths, not separators, delimit the key and value, so both may contain line breaks. For
        // "s 4 3" the record's body is 4 + 3 + 1 = 8 bytes.
        pos += keyLength + valueLength + 1;
        char* end = nullptr;
        // strtoll reports overflow only through errno and never resets it, so an older error would
        // otherwise reject a good number.
        errno = 0;
        switch (kind)
        {
            case 'i':
            {
                const long long number = strtoll(value.c_str(), &end, 10);
                if (value.empty() || errno != 0 || *end != '\0')
                    return false;
                m_Values[key] = static_cast<int64_t>(number);
                break;
            }
            case 'f':
            {
                const double number = strtod(value.c_str(), &end);
                // errno is not consulted here, unlike for integers: strtod may report a range
                // error for a tiny denormal that Synchronize itself wrote.
                if (value.empty() || *end != '\0')
                    return false;
                m_Values[key] = number;
                break;
            }
            case 's':
                m_Values[key] = value;
                break;
            default:
                return false;
        }
    }
    return true;
}

bool UserDefaults::Synchronize()
{
    std::string data = kMagic;
    for (const auto& [key, value] : m_Values)
    {
        std::string text;
        char kind = 's';
        if (const int64_t* i = std::get_if<int64_t>(&value))
        {
            kind = 'i';
            text = std::to_string(*i);
        }
        else if (const double* f = std::get_if<double>(&value))
        {
            kind = 'f';
            char buffer[64];
            // 17 significant digits are enough for any finite double to read back as the same
            // value; 0.1 becomes 0.10000000000000001.
            snprintf(buffer, sizeof(buffer), "%.17g", *f);
            text = buffer;
        }
        else
        {
            text = std::get<std::string>(value);
        }
        char header[96];
        snprintf(header, sizeof(header), "%c %zu %zu\n", kind, key.size(), text.size());
        data += header;
        data += key;
        data += text;
        data += '\n';
    }

    const size_t slash = m_Path.find_last_of('/');
    // A bare file name or a file directly under "/" has no folder to create.
    if (slash != std::string::npos && slash > 0 && !MakeFolders(m_Path.substr(0, slash)))
    {
        fprintf(stderr, "UserDefaults: cannot create the folder of %s: %s\n", m_Path.c_str(), strerror(errno));
        return false;
    }
    // A temporary name of its own per write: two processes saving the same store at once would
    // otherwise write through one file and rename each other's half-written bytes into place.
    std::string temporary = m_Path + ".XXXXXX";
    // mkostemp replaces the X's in the string itself, so temporary then holds the real name for
    // the rename and unlink below. The file sits in the target's folder because rename can't cross
    // file systems.
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
    {
        fprintf(stderr, "UserDefaults: cannot write %s: %s\n", temporary.c_str(), strerror(errno));
        return false;
    }
    // mkostemp creates the file readable by its owner only, hence the fchmod. fsync comes before
    // the rename so that the new name doesn't reach the disk ahead of its contents.
    const bool written = fchmod(fd, 0644) == 0 && WriteAll(fd, data) && fsync(fd) == 0;
    // close and unlink may change errno, so the first failure's code is kept for the message.
    const int savedErrno = errno;
    close(fd);
    if (!written)
    {
        unlink(temporary.c_str());
        fprintf(stderr, "UserDefaults: cannot write %s: %s\n", temporary.c_str(), strerror(savedErrno));
        return false;
    }
    if (m_FailBeforeRename)
        return false;
    if (rename(temporary.c_str(), m_Path.c_str()) != 0)
    {
        fprintf(stderr, "UserDefaults: cannot replace %s: %s\n", m_Path.c_str(), strerror(errno));
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

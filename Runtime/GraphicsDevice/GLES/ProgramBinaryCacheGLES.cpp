/*
 * Saves linked GL programs to disk and loads them back, so that a later run can skip compiling.
 * InitProgramBinaryCacheGLES has to succeed first, because it sets the shared folder name that
 * ProgramBinaryCachePathGLES puts in front of its hash. The resulting path serves both
 * LoadProgramBinaryGLES and StoreProgramBinaryGLES, which must agree on the file layout. A failed
 * load returns false and a failed store is silent, which leaves the caller to compile from source.
 */
#include "Runtime/GraphicsDevice/GLES/ProgramBinaryCacheGLES.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <nettle/sha2.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Runtime/CoreServices/Files/PlatformFolders.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"

namespace
{
std::string s_Folder;

// Creates the missing folders of an absolute path, private to the user.
bool CreateFolders(const std::string& path)
{
    // The search starts at index 1 to skip the root slash. For "/a/b/c" the loop makes "/a" and
    // "/a/b", and the last call makes "/a/b/c". EEXIST counts as success, so existing folders keep
    // their mode.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
    {
        if (mkdir(path.substr(0, slash).c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

// A folder we own that nobody else can write into; made private when it is not yet.
bool PreparePrivateFolder(const std::string& path)
{
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid())
        return false;
    // Any group or other permission bit triggers the chmod: 0755 & 0077 is 0055, while 0700 & 0077
    // is 0.
    if ((info.st_mode & 0077) != 0 && chmod(path.c_str(), 0700) != 0)
        return false;
    return true;
}

void HashText(sha256_ctx& context, const std::string& text)
{
    // The length goes in ahead of the text so that neighbouring texts cannot run together: "ab",
    // "c" and "a", "bc" would otherwise hash the same.
    const uint64_t length = text.size();
    sha256_update(&context, sizeof(length), reinterpret_cast<const uint8_t*>(&length));
    sha256_update(&context, text.size(), reinterpret_cast<const uint8_t*>(text.data()));
}
}

bool InitProgramBinaryCacheGLES(const ApiGLES& api)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (caps.rendererString.find("Immersion") != std::string::npos || caps.gles.isVivante)
        return false;
    if (api.gl.glGetProgramBinary == nullptr || api.gl.glProgramBinary == nullptr)
        return false;
    GLint formats = 0;
    // A driver can expose the entry points and still offer no binary format. The count starts at
    // 0, so a query that writes nothing also turns the cache off.
    api.gl.glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
    if (formats <= 0)
        return false;
    const std::string caches = GetPlatformFolder(kPlatformFolderCaches);
    if (caches.empty() || caches[0] != '/' || !CreateFolders(caches))
        return false;
    const std::string folder = caches + "/ZolvaShaderCache/";
    if (!PreparePrivateFolder(folder))
    {
        WarningStringMsg("OpenGL ES: the program binary cache folder %s is not private; programs are compiled every run",
                         folder.c_str());
        return false;
    }
    // Set only after every check has passed; until then the folder name stays empty and paths
    // built from it have no folder part.
    s_Folder = folder;
    return true;
}

const std::string& GetProgramBinaryCacheFolderGLES()
{
    return s_Folder;
}

std::string ProgramBinaryCachePathGLES(const std::string* stageTexts, int stageCount)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    sha256_ctx context;
    sha256_init(&context);
    // Renderer and version are part of the key because a binary is tied to the driver that made
    // it; after a driver update the old files are simply no longer found.
    HashText(context, caps.rendererString);
    HashText(context, caps.versionString);
    for (int i = 0; i < stageCount; ++i)
        HashText(context, stageTexts[i]);
    uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&context, sizeof(digest), digest);
    std::string name;
    char hex[3];
    for (uint8_t byte : digest)
    {
        // Two digits and the terminator fill the three bytes. The zero padding keeps names at a
        // fixed 64 characters for the 32-byte digest, with 0x0a written as "0a".
        snprintf(hex, sizeof(hex), "%02x", byte);
        name += hex;
    }
    return s_Folder + name;
}

bool LoadProgramBinaryGLES(ApiGLES& api, GLuint program, const std::string& path)
{
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    std::vector<uint8_t> data;
    if (fseek(file, 0, SEEK_END) == 0)
    {
        // ftell gives -1 on failure, which the size test below rejects along with files of up to 4
        // bytes.
        const long size = ftell(file);
        // A file without any binary after its format word holds nothing to load.
        if (size > long(sizeof(GLenum)) && fseek(file, 0, SEEK_SET) == 0)
        {
            data.resize(size_t(size));
            if (fread(data.data(), 1, data.size(), file) != data.size())
                data.clear();
        }
    }
    fclose(file);
    if (data.empty())
        return false;
    GLenum format = 0;
    memcpy(&format, data.data(), sizeof(format));
    // The format word is passed separately from the payload, so a 100-byte file hands GL 96 bytes.
    api.gl.glProgramBinary(program, format, data.data() + sizeof(format), GLsizei(data.size() - sizeof(format)));
    GLint linked = 0;
    api.gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    // A refused binary leaves an error behind that must not be blamed on a later call.
    for (int i = 0; i < 8 && api.gl.glGetError() != GL_NO_ERROR; ++i)
    {
    }
    return linked == GL_TRUE;
}

void StoreProgramBinaryGLES(ApiGLES& api, GLuint program, const std::string& path)
{
    GLint length = 0;
    api.gl.glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
    if (length <= 0)
        return;
    // The queried length only sizes the buffer; the bytes really written decide how much is kept,
    // so the file has no unused tail.
    std::vector<uint8_t> data(sizeof(GLenum) + size_t(length));
    GLenum format = 0;
    GLsizei written = 0;
    api.gl.glGetProgramBinary(program, length, &written, &format, data.data() + sizeof(format));
    if (written <= 0)
        return;
    memcpy(data.data(), &format, sizeof(format));
    data.resize(sizeof(format) + size_t(written));

    std::string temporary = path + ".XXXXXX";
    // mkstemp replaces the X characters in place, so `temporary` holds the real name afterwards.
    // It lies beside the final file, which keeps the rename within one file system and lets it
    // replace an older file in one step.
    const int descriptor = mkstemp(temporary.data());
    if (descriptor < 0)
        return;
    const bool complete = write(descriptor, data.data(), data.size()) == ssize_t(data.size());
    close(descriptor);
    if (!complete || rename(temporary.c_str(), path.c_str()) != 0)
        unlink(temporary.c_str());
}

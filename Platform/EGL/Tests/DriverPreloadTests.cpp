#include <gtest/gtest.h>

#include <GLES3/gl3.h>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/EGL/DriverPreload.h"
#include "Platform/EGL/HeadlessGLESContext.h"
#include "Runtime/CoreServices/Tests/ScratchPath.h"

namespace
{
// The distinct files of Mesa's driver folders mapped into the process, as device:inode.
std::set<std::string> MappedDriverFiles()
{
    std::set<std::string> files;
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
    {
        const size_t path = line.find('/');
        if (path == std::string::npos || line.find("_dri.so", path) == std::string::npos)
            continue;
        struct stat info = {};
        if (stat(line.c_str() + path, &info) == 0)
            files.insert(std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino));
    }
    return files;
}

// Sets a variable for the scope and puts back what it was.
class ScopedVariable
{
public:
    ScopedVariable(const char* name, const std::string& value) : m_Name(name)
    {
        const char* previous = getenv(name);
        m_Had = previous != nullptr;
        if (m_Had)
            m_Previous = previous;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable()
    {
        if (m_Had)
            setenv(m_Name, m_Previous.c_str(), 1);
        else
            unsetenv(m_Name);
    }

private:
    const char* m_Name;
    bool m_Had = false;
    std::string m_Previous;
};
}

// The context made while the preload runs uses the very driver the preload loaded (one driver file
// mapped, the preloaded one), and it keeps drawing once the preload has let go of it.
TEST(DriverPreload, EGLOpensTheDriverLoadedAheadAndItOutlivesThePreload)
{
    StartDriverPreload();
    HeadlessGLESContext context;
    ASSERT_TRUE(context.Create(3)) << context.GetFailureReason();
    FinishDriverPreload();
    const std::string path = PreloadedDriverPath();
    ASSERT_FALSE(path.empty());
    struct stat info = {};
    ASSERT_EQ(0, stat(path.c_str(), &info)) << path;
    const std::set<std::string> mapped = MappedDriverFiles();
    EXPECT_EQ(std::set<std::string>{std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino)}, mapped) << path;

    ASSERT_TRUE(context.MakeCurrent());
    GLuint texture = 0, framebuffer = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char pixel[4] = {};
    glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(255, pixel[0]);
    EXPECT_EQ(0, pixel[1]);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &texture);
    context.ReleaseCurrent();
}

// A driver folder or name that holds no driver loads nothing, and a later context still opens.
TEST(DriverPreload, LoadsNothingWhereTheNamedDriverIsMissing)
{
    std::string folder = ScratchPath("zolva-no-drivers-XXXXXX");
    ASSERT_NE(nullptr, mkdtemp(folder.data()));
    const struct
    {
        const char* variable;
        std::string value;
    } cases[] = {{"LIBGL_DRIVERS_PATH", std::string(folder) + ":/usr/lib"}, {"MESA_LOADER_DRIVER_OVERRIDE", "no_such"}};
    for (const auto& row : cases)
    {
        {
            const ScopedVariable variable(row.variable, row.value);
            StartDriverPreload();
            FinishDriverPreload();
        }
        EXPECT_EQ("", PreloadedDriverPath()) << row.variable;
        HeadlessGLESContext context;
        EXPECT_TRUE(context.Create(2)) << row.variable << ": " << context.GetFailureReason();
    }
    rmdir(folder.c_str());
}

// The helper takes the settings the environment held when the preload started: the process goes on
// changing its environment meanwhile, which the helper must not read.
TEST(DriverPreload, ReadsItsSettingsWhenItStarts)
{
    {
        const ScopedVariable variable("MESA_LOADER_DRIVER_OVERRIDE", "no_such");
        StartDriverPreload();
    }
    FinishDriverPreload();
    EXPECT_EQ("", PreloadedDriverPath());
}

#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Runtime/GraphicsDevice/GLES/EntryPointsGLES.h"

// A GL implementation that records every call instead of drawing, for testing
// the GLES layer without a GPU. Like the platform loader, it hands out an
// entry point (or a dispatch stub) for any name unless the name is listed in
// `missing`. Extension variants resolve to the core slot they load into and are
// recorded under that slot's name.
class RecordingGL
{
public:
    static RecordingGL& Get();
    static const PlatformFunctionsGLES& Platform();

    // Restores the default configuration: an ES 3.2 context without extensions.
    void Reset();
    void ClearCalls() { calls.clear(); }

    // Calls formatted as "name(arg, arg)", integers in decimal, pointers as 0 (but the index
    // offsets of glDrawElements and glDrawElementsInstanced, in bytes).
    std::vector<std::string> calls;
    // Every name the loader was asked for.
    std::vector<std::string> requested;

    std::string vendor;
    std::string renderer;
    std::string version;
    std::vector<std::string> extensions;
    int majorVersion;
    int minorVersion;
    std::map<GLenum, GLint> integers;
    std::set<std::string> missing;
    GLenum framebufferStatus;
    std::map<GLenum, GLint> attachmentNames; // attachment -> object name
    GLint compileStatus;
    GLint linkStatus;
    std::string infoLog;
    std::string shaderSource;
    GLuint nextName;
    // Payloads the calls carry: every glShaderSource text, the names of the last
    // glTransformFeedbackVaryings, the floats of the last glUniform4fv and of the last float
    // glTexSubImage2D, and the host memory the last glMapBufferRange handed out.
    std::vector<std::string> shaderSources;
    std::vector<std::string> capturedOutputs;
    std::vector<float> uniformFloats;
    std::vector<float> textureFloats;
    std::vector<uint8_t> mappedBytes;

    void Record(const char* name, const std::vector<int64_t>& args);
    size_t Count(const std::string& prefix) const;

private:
    RecordingGL() { Reset(); }
};

// Formats a call as the recorder does.
std::string FormatCall(const char* name, std::initializer_list<int64_t> args);
// The same, as the tests write their expected calls.
inline std::string Call(const char* name, std::initializer_list<int64_t> args = {})
{
    return FormatCall(name, args);
}

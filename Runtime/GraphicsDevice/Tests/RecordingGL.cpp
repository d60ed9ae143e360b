/*
 * Stands in for a GL driver: Resolve hands out a function for a requested entry point, and calling
 * that function appends a line of text to the shared RecordingGL instance. Most entry points get a
 * generated thunk that only records and returns a zero value. Those whose results the caller
 * depends on get a handwritten fake, which answers from fields that a test can set or stores the
 * data passed in. The instance is static and keeps its state between tests, so Reset has to run
 * before a test relies on the call list or the default answers.
 */
#include "Runtime/GraphicsDevice/Tests/RecordingGL.h"

#include <cstring>
#include <type_traits>

namespace
{
// Generated from the entry point list, so a name's position has to equal its kGLEntry_ value;
// Thunk and SlotIndex both depend on that.
const char* const kSlotNames[kGLEntryCount] = {
#define ZOLVA_GL_ENTRY_NAME(ret, name, params) #name,
    ZOLVA_GL_ENTRY_POINTS(ZOLVA_GL_ENTRY_NAME)
#undef ZOLVA_GL_ENTRY_NAME
};

template<class T>
int64_t ToArg(T value)
{
    // Addresses differ between runs, so pointers are written as 0 to keep the recorded text
    // comparable. Other values are cast to an integer, so a float loses its fraction: 0.75 is
    // recorded as 0.
    if constexpr (std::is_pointer_v<T>)
        return 0;
    else
        return int64_t(value);
}

template<int Index, class Fn>
struct Thunk;

// Takes the return and argument types from the function pointer type. GL functions carry no user
// data, so the slot index is a template argument and each entry point gets a function of its own.
template<int Index, class R, class... A>
struct Thunk<Index, R (*)(A...)>
{
    static R Call(A... args)
    {
        RecordingGL::Get().Record(kSlotNames[Index], {ToArg(args)...});
        // Gives 0 or null. Callers that need a real value, such as a new object name, need an
        // entry in Overrides.
        if constexpr (!std::is_void_v<R>)
            return R{};
    }
};

// Same order as kSlotNames, so an index found by name also selects the thunk. The type comes from
// EntryPointsGLES, so the thunk takes the arguments the caller will pass.
void* const kThunks[kGLEntryCount] = {
#define ZOLVA_GL_ENTRY_THUNK(ret, name, params) \
    reinterpret_cast<void*>(&Thunk<kGLEntry_##name, decltype(EntryPointsGLES::name)>::Call),
    ZOLVA_GL_ENTRY_POINTS(ZOLVA_GL_ENTRY_THUNK)
#undef ZOLVA_GL_ENTRY_THUNK
};

RecordingGL& G() { return RecordingGL::Get(); }

// Holds the joined extension list, because FakeGetString returns a pointer that has to outlive the
// call. The next GL_EXTENSIONS query rewrites it.
std::string s_ExtensionString;

const GLubyte* GL_APIENTRY FakeGetString(GLenum name)
{
    G().Record("glGetString", {name});
    const std::string* text = nullptr;
    switch (name)
    {
        case GL_VENDOR:
            text = &G().vendor;
            break;
        case GL_RENDERER:
            text = &G().renderer;
            break;
        case GL_VERSION:
            text = &G().version;
            break;
        case GL_EXTENSIONS:
            // Rebuilt on each query so that it follows changes a test makes to the list. Each name
            // is followed by a space, the last one too.
            s_ExtensionString.clear();
            for (const std::string& extension : G().extensions)
                s_ExtensionString += extension + " ";
            text = &s_ExtensionString;
            break;
        default:
            return nullptr;
    }
    return reinterpret_cast<const GLubyte*>(text->c_str());
}

const GLubyte* GL_APIENTRY FakeGetStringi(GLenum name, GLuint index)
{
    G().Record("glGetStringi", {name, index});
    // An index past the end returns null instead of reading outside the list.
    if (name != GL_EXTENSIONS || index >= G().extensions.size())
        return nullptr;
    return reinterpret_cast<const GLubyte*>(G().extensions[index].c_str());
}

void GL_APIENTRY FakeGetIntegerv(GLenum name, GLint* data)
{
    // Only the name is recorded; the output pointer is left out here, where a thunk would have
    // written it as 0. Expected texts have to follow each fake's own argument list.
    G().Record("glGetIntegerv", {name});
    // The extension count comes from the list itself, so it always agrees with glGetStringi. A
    // name absent from integers reads as 0.
    if (name == GL_NUM_EXTENSIONS)
        *data = GLint(G().extensions.size());
    else if (name == GL_MAJOR_VERSION)
        *data = G().majorVersion;
    else if (name == GL_MINOR_VERSION)
        *data = G().minorVersion;
    else
    {
        auto it = G().integers.find(name);
        *data = it != G().integers.end() ? it->second : 0;
    }
}

void GenNames(const char* call, GLsizei n, GLuint* names)
{
    G().Record(call, {n});
    // Buffers, textures, shaders and the other kinds share one counter, so no two objects have the
    // same name. After Reset, two buffers get 100 and 101 and a shader created next gets 102.
    for (GLsizei i = 0; i < n; ++i)
        names[i] = G().nextName++;
}

void GL_APIENTRY FakeGenBuffers(GLsizei n, GLuint* names) { GenNames("glGenBuffers", n, names); }
void GL_APIENTRY FakeGenTextures(GLsizei n, GLuint* names) { GenNames("glGenTextures", n, names); }
void GL_APIENTRY FakeGenVertexArrays(GLsizei n, GLuint* names) { GenNames("glGenVertexArrays", n, names); }
void GL_APIENTRY FakeGenFramebuffers(GLsizei n, GLuint* names) { GenNames("glGenFramebuffers", n, names); }
void GL_APIENTRY FakeGenRenderbuffers(GLsizei n, GLuint* names) { GenNames("glGenRenderbuffers", n, names); }

GLuint GL_APIENTRY FakeCreateShader(GLenum type)
{
    G().Record("glCreateShader", {type});
    return G().nextName++;
}

GLuint GL_APIENTRY FakeCreateProgram()
{
    G().Record("glCreateProgram", {});
    return G().nextName++;
}

// Counts the terminating null as GL does: "abc" gives 4, and an empty text gives 0.
GLint LogLength(const std::string& text) { return text.empty() ? 0 : GLint(text.size() + 1); }

void CopyText(const std::string& text, GLsizei bufSize, GLsizei* length, GLchar* out)
{
    // Leaves room for the terminator, so bufSize must be at least 1. Copying "abcd" with bufSize 3
    // writes "ab" and a null, and reports a length of 2.
    const GLsizei count = std::min<GLsizei>(GLsizei(text.size()), bufSize - 1);
    memcpy(out, text.data(), size_t(count));
    out[count] = '\0';
    if (length != nullptr)
        *length = count;
}

void GL_APIENTRY FakeGetShaderiv(GLuint shader, GLenum name, GLint* value)
{
    // Answers come from the shared instance and not from the shader, so a compile status set by a
    // test applies to each shader asked about.
    G().Record("glGetShaderiv", {shader, name});
    switch (name)
    {
        case GL_COMPILE_STATUS:
            *value = G().compileStatus;
            break;
        case GL_INFO_LOG_LENGTH:
            *value = LogLength(G().infoLog);
            break;
        case GL_SHADER_SOURCE_LENGTH:
            *value = LogLength(G().shaderSource);
            break;
        case GL_SHADER_TYPE:
            *value = GL_FRAGMENT_SHADER;
            break;
        default:
            *value = 0;
            break;
    }
}

void GL_APIENTRY FakeGetShaderInfoLog(GLuint shader, GLsizei bufSize, GLsizei* length, GLchar* log)
{
    G().Record("glGetShaderInfoLog", {shader, bufSize});
    CopyText(G().infoLog, bufSize, length, log);
}

void GL_APIENTRY FakeGetShaderSource(GLuint shader, GLsizei bufSize, GLsizei* length, GLchar* source)
{
    G().Record("glGetShaderSource", {shader, bufSize});
    CopyText(G().shaderSource, bufSize, length, source);
}

void GL_APIENTRY FakeGetProgramiv(GLuint program, GLenum name, GLint* value)
{
    G().Record("glGetProgramiv", {program, name});
    *value = name == GL_LINK_STATUS ? G().linkStatus : name == GL_INFO_LOG_LENGTH ? LogLength(G().infoLog)
                                                                                  : 0;
}

void GL_APIENTRY FakeGetProgramInfoLog(GLuint program, GLsizei bufSize, GLsizei* length, GLchar* log)
{
    G().Record("glGetProgramInfoLog", {program, bufSize});
    CopyText(G().infoLog, bufSize, length, log);
}

GLenum GL_APIENTRY FakeCheckFramebufferStatus(GLenum target)
{
    G().Record("glCheckFramebufferStatus", {target});
    return G().framebufferStatus;
}

void GL_APIENTRY FakeGetFramebufferAttachmentParameteriv(GLenum target, GLenum attachment, GLenum name, GLint* value)
{
    G().Record("glGetFramebufferAttachmentParameteriv", {target, attachment, name});
    // An attachment that is not in the map counts as empty: its object name is 0 and its type
    // GL_NONE. Any other attachment is reported as a texture.
    auto it = G().attachmentNames.find(attachment);
    const GLint object = it != G().attachmentNames.end() ? it->second : 0;
    *value = name == GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME ? object : (object != 0 ? GL_TEXTURE : GL_NONE);
}

void GL_APIENTRY FakeShaderSource(GLuint shader, GLsizei count, const GLchar* const* strings, const GLint* lengths)
{
    G().Record("glShaderSource", {shader, count, 0, 0});
    std::string text;
    // A null lengths array or a negative length means that the string ends at its null. The pieces
    // are joined, so one call adds one entry to shaderSources.
    for (GLsizei i = 0; i < count; ++i)
        text += lengths != nullptr && lengths[i] >= 0 ? std::string(strings[i], size_t(lengths[i])) : strings[i];
    G().shaderSources.push_back(text);
}

void GL_APIENTRY FakeTransformFeedbackVaryings(GLuint program, GLsizei count, const GLchar* const* varyings,
                                               GLenum bufferMode)
{
    G().Record("glTransformFeedbackVaryings", {program, count, 0, bufferMode});
    // Replaces the earlier list, so only the names of the last call can be inspected.
    G().capturedOutputs.assign(varyings, varyings + count);
}

void GL_APIENTRY FakeUniform4fv(GLint location, GLsizei count, const GLfloat* value)
{
    G().Record("glUniform4fv", {location, count, 0});
    // Keeps the values themselves, since the recorded text shows the pointer only as 0. Each
    // element has 4 floats, so a count of 3 stores 12.
    G().uniformFloats.assign(value, value + size_t(count) * 4);
}

void GL_APIENTRY FakeTexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei width, GLsizei height,
                                   GLenum format, GLenum type, const void* pixels)
{
    G().Record("glTexSubImage2D", {target, level, x, y, width, height, format, type, 0});
    // Only RGBA float uploads from memory are kept; others are just recorded and leave
    // textureFloats as it was. Rows are read as tightly packed: 4 x 2 texels give 32 floats.
    if (type == GL_FLOAT && format == GL_RGBA && pixels != nullptr)
    {
        const float* floats = static_cast<const float*>(pixels);
        G().textureFloats.assign(floats, floats + size_t(width) * size_t(height) * 4);
    }
}

void* GL_APIENTRY FakeMapBufferRange(GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access)
{
    G().Record("glMapBufferRange", {target, offset, length, access});
    // Each mapping starts as zeros and reuses the same storage, so a pointer from an earlier
    // mapping must not be used after this. What the caller writes stays in mappedBytes for the
    // test to check.
    G().mappedBytes.assign(size_t(length), 0);
    return G().mappedBytes.data();
}

// Indexed draws record their index offset, a byte count in the element buffer.
void GL_APIENTRY FakeDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    G().Record("glDrawElements", {mode, count, type, int64_t(reinterpret_cast<uintptr_t>(indices))});
}

void GL_APIENTRY FakeDrawElementsInstanced(GLenum mode, GLsizei count, GLenum type, const void* indices, GLsizei instances)
{
    G().Record("glDrawElementsInstanced", {mode, count, type, int64_t(reinterpret_cast<uintptr_t>(indices)), instances});
}

// What a dispatch stub of a name nothing implements would be.
void GL_APIENTRY DispatchStub()
{
    G().Record("<stub>", {});
}

// Resolve looks here before it tries the thunks. Names must match exactly, so a suffixed variant
// of a name goes on to the plain thunk unless it has its own entry.
const std::map<std::string, void*>& Overrides()
{
    static const std::map<std::string, void*> s_Overrides = {
        {"glGetString", reinterpret_cast<void*>(&FakeGetString)},
        {"glGetStringi", reinterpret_cast<void*>(&FakeGetStringi)},
        {"glGetIntegerv", reinterpret_cast<void*>(&FakeGetIntegerv)},
        {"glGenBuffers", reinterpret_cast<void*>(&FakeGenBuffers)},
        {"glGenTextures", reinterpret_cast<void*>(&FakeGenTextures)},
        {"glGenVertexArrays", reinterpret_cast<void*>(&FakeGenVertexArrays)},
        {"glGenFramebuffers", reinterpret_cast<void*>(&FakeGenFramebuffers)},
        {"glGenRenderbuffers", reinterpret_cast<void*>(&FakeGenRenderbuffers)},
        {"glCreateShader", reinterpret_cast<void*>(&FakeCreateShader)},
        {"glCreateProgram", reinterpret_cast<void*>(&FakeCreateProgram)},
        {"glGetShaderiv", reinterpret_cast<void*>(&FakeGetShaderiv)},
        {"glGetShaderInfoLog", reinterpret_cast<void*>(&FakeGetShaderInfoLog)},
        {"glGetShaderSource", reinterpret_cast<void*>(&FakeGetShaderSource)},
        {"glGetProgramiv", reinterpret_cast<void*>(&FakeGetProgramiv)},
        {"glGetProgramInfoLog", reinterpret_cast<void*>(&FakeGetProgramInfoLog)},
        {"glShaderSource", reinterpret_cast<void*>(&FakeShaderSource)},
        {"glTransformFeedbackVaryings", reinterpret_cast<void*>(&FakeTransformFeedbackVaryings)},
        {"glUniform4fv", reinterpret_cast<void*>(&FakeUniform4fv)},
        {"glTexSubImage2D", reinterpret_cast<void*>(&FakeTexSubImage2D)},
        {"glMapBufferRange", reinterpret_cast<void*>(&FakeMapBufferRange)},
        {"glDrawElements", reinterpret_cast<void*>(&FakeDrawElements)},
        {"glDrawElementsInstanced", reinterpret_cast<void*>(&FakeDrawElementsInstanced)},
        {"glCheckFramebufferStatus", reinterpret_cast<void*>(&FakeCheckFramebufferStatus)},
        {"glGetFramebufferAttachmentParameteriv", reinterpret_cast<void*>(&FakeGetFramebufferAttachmentParameteriv)}};
    return s_Overrides;
}

int SlotIndex(const std::string& name)
{
    for (int i = 0; i < kGLEntryCount; ++i)
    {
        if (name == kSlotNames[i])
            return i;
    }
    return -1;
}

void* Resolve(const char* name)
{
    RecordingGL& gl = G();
    // Recorded before any lookup, so requests for names that are missing show up too.
    gl.requested.push_back(name);
    // Compared with the name as requested. To hide a function completely, a test has to list each
    // spelling the caller may try.
    if (gl.missing.count(name) != 0)
        return nullptr;
    auto over = Overrides().find(name);
    if (over != Overrides().end())
        return over->second;
    std::string slotName = name;
    // The core function has a different base name, so removing the suffix would not find it. The
    // thunk then records the call under glInvalidateFramebuffer.
    if (slotName == "glDiscardFramebufferEXT")
        slotName = "glInvalidateFramebuffer";
    int slot = SlotIndex(slotName);
    // Runs only while no slot is found, so an exact match wins. A name like "glFooOES" is looked
    // up again as "glFoo" and recorded under that shorter name.
    for (const char* suffix : {"EXT", "OES", "KHR", "NV", "ARB", "IMG"})
    {
        const size_t length = strlen(suffix);
        if (slot < 0 && slotName.size() > length && slotName.compare(slotName.size() - length, length, suffix) == 0)
            slot = SlotIndex(slotName.substr(0, slotName.size() - length));
    }
    // A name nothing matches still gets a callable function, not null, so a non-null result does
    // not prove support. Only names in missing return null.
    return slot >= 0 ? kThunks[slot] : reinterpret_cast<void*>(&DispatchStub);
}

// Only the address matters: it is a non-null context identity that stays the same for the whole
// run.
int s_ContextIdentity;

void* CurrentContext()
{
    return &s_ContextIdentity;
}
}

RecordingGL& RecordingGL::Get()
{
    // One shared instance, because the plain functions handed out as GL entry points have no other
    // way to reach their state.
    static RecordingGL s_Instance;
    return s_Instance;
}

const PlatformFunctionsGLES& RecordingGL::Platform()
{
    static const PlatformFunctionsGLES s_Platform = {Resolve, CurrentContext};
    return s_Platform;
}

void RecordingGL::Reset()
{
    calls.clear();
    requested.clear();
    vendor = "Recording Vendor";
    renderer = "Recording Renderer";
    // The version text and the two numbers below are separate answers, so a test that changes one
    // has to change the others to match.
    version = "OpenGL ES 3.2 Recorder";
    extensions.clear();
    majorVersion = 3;
    minorVersion = 2;
    // Assigning the map replaces it as a whole, so limits that a test added or changed are gone as
    // well.
    integers = {
        {GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, 4},
        {GL_MAX_VERTEX_ATTRIBS, 3},
        {GL_MAX_UNIFORM_BUFFER_BINDINGS, 2},
        {GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS, 2},
        {GL_MAX_ATOMIC_COUNTER_BUFFER_BINDINGS, 16},
        {GL_MAX_COLOR_ATTACHMENTS, 4},
        {GL_MAX_SAMPLES, 4},
        {GL_MAX_TEXTURE_SIZE, 4096},
        {GL_MAX_CUBE_MAP_TEXTURE_SIZE, 2048},
        {GL_MAX_RENDERBUFFER_SIZE, 8192},
        {GL_MAX_VARYING_VECTORS, 16},
        {GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS, 16},
        {GL_MAX_VERTEX_UNIFORM_VECTORS, 256},
        {GL_MAX_VERTEX_UNIFORM_COMPONENTS, 1024},
        {GL_MAX_UNIFORM_BLOCK_SIZE, 16384}};
    missing.clear();
    framebufferStatus = GL_FRAMEBUFFER_COMPLETE;
    attachmentNames.clear();
    compileStatus = 1;
    linkStatus = 1;
    infoLog.clear();
    shaderSource.clear();
    // Restarting the counter makes object names, and so the recorded texts, repeatable from test
    // to test.
    nextName = 100;
    shaderSources.clear();
    capturedOutputs.clear();
    uniformFloats.clear();
    textureFloats.clear();
    mappedBytes.clear();
}

void RecordingGL::Record(const char* name, const std::vector<int64_t>& args)
{
    // FormatCall has to produce exactly this text, or comparisons with expected calls fail.
    // Example: glGenBuffers with n = 2 is recorded as "glGenBuffers(2)".
    std::string text = name;
    text += '(';
    for (size_t i = 0; i < args.size(); ++i)
    {
        if (i > 0)
            text += ", ";
        text += std::to_string(args[i]);
    }
    text += ')';
    calls.push_back(text);
}

size_t RecordingGL::Count(const std::string& prefix) const
{
    size_t count = 0;
    for (const std::string& call : calls)
        count += call.compare(0, prefix.size(), prefix) == 0;
    return count;
}

std::string FormatCall(const char* name, std::initializer_list<int64_t> args)
{
    // Builds an expected entry in the format of Record, with arguments separated by a comma and a
    // space. Pointers that a thunk recorded have to be passed as 0.
    std::string text = name;
    text += '(';
    bool first = true;
    for (int64_t arg : args)
    {
        if (!first)
            text += ", ";
        text += std::to_string(arg);
        first = false;
    }
    text += ')';
    return text;
}

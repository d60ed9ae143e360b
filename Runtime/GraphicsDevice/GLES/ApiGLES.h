#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "Runtime/GraphicsDevice/GLES/EntryPointsGLES.h"
#include "Runtime/GraphicsDevice/GLES/GfxDeviceLevelGL.h"
#include "Runtime/GraphicsDevice/GLES/TranslateGLES.h"

struct DeviceStencilStateGLES;

// GL object name of a deleted object; cached bindings also use it for "unset",
// which makes the next setter always reach GL.
constexpr GLuint kDeletedNameGLES = GLuint(-1);
// A name GL handed out and that was not deleted since: neither 0 nor the deleted marker.
inline bool IsValidNameGLES(GLuint name) { return name != 0 && name != kDeletedNameGLES; }

enum FramebufferSlotGLES
{
    kFramebufferDraw = 0,
    kFramebufferRead = 1
};

// Index into the capability table of ApiGLES::Enable / ApiGLES::Disable.
enum CapabilityGLES
{
    kCapBlend,
    kCapColorLogicOp,
    kCapCullFace,
    kCapDebugOutput,
    kCapDebugOutputSynchronous,
    kCapDepthClamp,
    kCapDepthTest,
    kCapDither,
    kCapFramebufferSRGB,
    kCapLineSmooth,
    kCapMultisample,
    kCapPolygonOffsetFill,
    kCapPolygonOffsetLine,
    kCapPolygonOffsetPoint,
    kCapPolygonSmooth,
    kCapPrimitiveRestart,
    kCapPrimitiveRestartFixedIndex,
    kCapRasterizerDiscard,
    kCapSampleAlphaToCoverage,
    kCapSampleAlphaToOne,
    kCapSampleCoverage,
    kCapSampleShading,
    kCapSampleMask,
    kCapScissorTest,
    kCapStencilTest,
    kCapTextureCubeMapSeamless,
    kCapProgramPointSize,
    kCapAlphaTest
};

// Driver strings of ApiGLES::GetDriverString, in GL_VENDOR order.
enum DriverStringGLES
{
    kDriverVendor,
    kDriverRenderer,
    kDriverVersion,
    kDriverExtensions
};

// Bit of CheckFramebufferStatus' flags: print a report of an incomplete framebuffer.
enum
{
    kFramebufferReportIncomplete = 1
};

// The only code of the engine that calls OpenGL ES. It resolves the entry points,
// answers extension queries, caches binding and enable state so that redundant
// calls are skipped, and wraps object creation and deletion with the bookkeeping
// the cache needs.
//
// Owned by the GLES device. Used only on the thread that owns its GL context;
// it has no lock. The cache is valid between InitDefaultState and the next
// context switch, never reused across contexts.
class ApiGLES
{
public:
    enum
    {
        kTextureUnitCount = 32,
        kVertexAttribCount = 11,
        kUniformBufferSlots = 64,
        kTransformFeedbackSlots = 4,
        kShaderStorageSlots = 24,
        kAtomicCounterSlots = 8,
        // Bits of the device's vertex set-up that a new element-array binding invalidates.
        kVertexSetupElementArrayDirtyBits = 0x7
    };

    ApiGLES();
    ~ApiGLES();
    ApiGLES(const ApiGLES&) = delete;
    ApiGLES& operator=(const ApiGLES&) = delete;

    // Where Init takes its entry points from; null restores the platform's.
    // The functions are copied; nothing else is retained.
    static void SetPlatformFunctions(const PlatformFunctionsGLES* functions);

    // Resolves the entry points, reads the version, probes the capability record
    // and fills the translation tables. A GL context must be current. Returns
    // false (logged) when the context lacks a core entry point of its level.
    bool Init(GfxDeviceLevelGL level, GfxDeviceLevelGL type);
    // Puts the current context into the layer's defaults, every step reaching GL,
    // and makes the cache valid. `defaultVertexArray` is the context's own.
    void InitDefaultState(GLuint defaultVertexArray);

    bool QueryExtension(const char* name) const;
    std::string GetExtensionString() const;
    const char* GetDriverString(DriverStringGLES kind) const;
    int GetDriverVersion() const { return m_DriverVersion; }
    GfxDeviceLevelGL GetDeviceLevel() const;
    const TranslateGLES& GetTranslate() const { return m_Translate; }
    void* GetPlatformContext() const { return m_PlatformContext; }
    bool IsCachingValid() const { return m_Caching; }

    // The device's vertex set-up flags word; element-array rebinding sets
    // kVertexSetupElementArrayDirtyBits in it. Borrowed; may be null.
    void SetVertexSetupDirtyFlags(uint32_t* flags) { m_VertexSetupDirty = flags; }

    void Enable(CapabilityGLES cap);
    void Disable(CapabilityGLES cap);
    bool IsEnabled(CapabilityGLES cap) const { return (m_EnabledCaps >> cap) & 1; }

    // Shaders and programs. Deletion ignores 0 and the deleted name, and sets the name to deleted.
    GLuint CreateShader(int stage, const char* source);
    bool CheckShader(GLuint& shader);
    void DeleteShader(GLuint& shader);
    GLuint CreateProgram();
    GLuint CreateGraphicsProgram(GLuint vertex, GLuint tessControl, GLuint tessEvaluation, GLuint geometry, GLuint fragment);
    GLuint CreateComputeProgram(GLuint shader);
    void LinkProgram(GLuint program);
    bool CheckProgram(GLuint& program);
    void BindProgram(GLuint program, bool patches);
    void DeleteProgram(GLuint& program);
    GLuint GetBoundProgram() const { return m_Program; }
    bool GetBoundProgramUsesPatches() const { return m_ProgramPatches; }

    // Framebuffers.
    void BindFramebuffer(FramebufferSlotGLES slot, GLuint framebuffer);
    GLuint GetFramebufferBinding(FramebufferSlotGLES slot) const { return m_Framebuffers[slot]; }
    // Someone else bound framebuffers in a way the cache cannot record (one slot alone while
    // the cache keeps both together): the next bind of either slot is always sent.
    void ForgetFramebufferBindings();
    bool CheckFramebufferStatus(GLuint framebuffer, int flags);
    void DeleteFramebuffer(GLuint& framebuffer);
    // Multisampled storage only when samples > 1 and multisampling exists; leaves no
    // renderbuffer bound.
    GLuint CreateRenderbuffer(int samples, GLenum internalFormat, int width, int height);
    // Names 0 and -1 are ignored; the name becomes -1.
    void DeleteRenderbuffer(GLuint& renderbuffer);
    // Copies a rectangle between framebuffers; a scaled copy out of a multisampled source
    // resolves into `intermediate` first. kind: 0 colour, 1 depth, 2 stencil, 3 colour and depth.
    // The read and draw bindings are restored.
    void BlitFramebuffer(GLuint source, GLuint destination, GLuint intermediate, int sourceX, int sourceY,
                         int sourceWidth, int sourceHeight, int destinationX, int destinationY, int destinationWidth,
                         int destinationHeight, int kind);
    // The whole width x height of a multisampled framebuffer into a single-sample one; nothing
    // without framebuffer blits or the APPLE resolve.
    void ResolveFramebuffer(GLuint source, GLuint destination, int width, int height, int kind);
    struct FramebufferInfo
    {
        GLint redBits, greenBits, blueBits, alphaBits, depthBits, stencilBits;
        GLint samples, sampleBuffers, coverageSamples, coverageBuffers;
    };
    // Of the framebuffer bound for drawing; what the context cannot report is 0.
    FramebufferInfo GetFramebufferInfo();

    // Buffers; uploads and mappings go through the upload target.
    GLuint CreateBuffer(GLsizeiptr size, const void* data, GLenum usage);
    void BufferData(GLuint buffer, GLsizeiptr size, const void* data, GLenum usage);
    void BufferSubData(GLuint buffer, GLintptr offset, GLsizeiptr size, const void* data);
    void* MapBufferRange(GLuint buffer, GLintptr offset, GLsizeiptr size, GLbitfield access);
    void UnmapBuffer(GLuint buffer);
    void FlushMappedBufferRange(GLuint buffer, GLintptr offset, GLsizeiptr size);
    void CopyBufferSubData(GLuint source, GLuint destination, GLintptr sourceOffset, GLintptr destinationOffset, GLsizeiptr size);
    void DeleteBuffer(GLuint& buffer);

    void BindBuffer(GLuint buffer);
    void BindElementArrayBuffer(GLuint buffer);
    void BindDrawIndirectBuffer(GLuint buffer);
    // Buffers of pixel transfers (ES 3 and desktop levels): read-back into and upload from a buffer.
    void BindPixelPackBuffer(GLuint buffer);
    void BindPixelUnpackBuffer(GLuint buffer);
    // Indexed binders; a slot outside the cache's table is refused with an error.
    void BindUniformBuffer(int slot, GLuint buffer);
    void BindTransformFeedbackBuffer(int slot, GLuint buffer);
    void BindShaderStorageBuffer(int slot, GLuint buffer);
    void BindAtomicCounterBuffer(int slot, GLuint buffer);
    GLuint GetBufferBinding(BufferTargetGLES target) const { return m_BufferBindings[target]; }
    GLuint GetIndexedBufferBinding(BufferTargetGLES target, int slot) const;
    BufferTargetGLES GetUploadTarget() const { return m_UploadTarget; }

    void SetPatchVertices(int count);

    // Texture units and textures. dimension is the engine's texture dimension (2 = 2D, 3 = 3D,
    // 4 = cube).
    void ActivateTextureUnit(int unit);
    // Skipped while caching is valid and the active unit holds name already.
    void BindTextureToActiveUnit(GLuint texture, int dimension);
    void BindTexture(int unit, GLuint texture, int dimension);
    GLuint GenTexture(int dimension);
    // Rebinds 0 on every unit holding the texture (re-activating the unit active before), then
    // deletes it; names 0 and -1 are ignored; the name becomes -1.
    void DeleteTexture(GLuint& texture);
    GLuint GetBoundTexture(int unit) const { return m_TextureUnits[unit].texture; }

    // Debug names; only with GL_EXT_debug_label.
    void ObjectLabel(ObjectLabelKindGLES kind, GLuint name, const char* text);
    std::string GetObjectLabel(ObjectLabelKindGLES kind, GLuint name);

    // Render state of the device (cached).
    void BindStencilState(const DeviceStencilStateGLES* state, int reference);
    // 0 off, 1 front, 2 back.
    void SetCullMode(int mode);
    void SetPolygonMode(bool wireframe);
    // bits: GL clear bits; only the values of the set bits reach GL.
    void Clear(GLbitfield bits, const float color[4], int stencil, float depth);

    // Vertex arrays and attributes. The element-array binding belongs to the bound vertex array,
    // so the cache keeps one per vertex array and switches with it; a vertex array whose binding
    // is unknown (the context's default one after InitDefaultState) reads as unset, so its first
    // element-array bind reaches GL.
    GLuint CreateVertexArray();
    // Sets the name to 0; deleting the bound vertex array leaves vertex array 0 bound, as GL does.
    void DeleteVertexArray(GLuint& vertexArray);
    void BindVertexArray(GLuint vertexArray);
    GLuint GetBoundVertexArray() const { return m_VertexArray; }
    // kind 0 float, 1 normalised, 2 integer; componentType a vertex channel format.
    void EnableVertexArrayAttrib(GLuint attribute, GLuint buffer, int kind, int components, int componentType,
                                 GLsizei stride, uintptr_t offset);
    void DisableVertexArrayAttrib(GLuint attribute);

    // Sampling state and samplers; dimension a TextureDimension (2 2D, 3 3D, 4 cube).
    // On the texture bound to the dimension's target of the active unit.
    // filter 0 point, 1 bilinear, 2 trilinear; wrap 0 repeat, 1 clamp.
    void SetTextureSampling(int dimension, int filter, int wrap, int anisotropy, bool hasMips);
    GLuint CreateSampler(int filter, int wrap, int anisotropy);
    void DeleteSampler(GLuint& sampler);
    void BindSampler(int unit, GLuint sampler);
    int GetActiveTextureUnit() const { return int(m_ActiveTextureUnit); }

    // Draws; topology a GfxPrimitiveType. Indices are always 16-bit.
    void DrawArrays(int topology, GLint first, GLsizei count, GLsizei instances);
    void DrawElements(int topology, uintptr_t byteOffset, GLsizei count, GLint baseVertex, GLsizei instances);
    // Draws vertices 0..count-1 while capturing the vertex outputs into the bound
    // transform-feedback buffers.
    void DrawCapture(int topology, GLsizei count);
    // Non-indexed draw with its arguments at byteOffset in the bound draw-indirect buffer.
    void DrawIndirect(int topology, uintptr_t byteOffset);

    // The resolved entry points. Call GL only through these.
    EntryPointsGLES gl;

private:
    struct VertexAttribCache
    {
        uintptr_t offset;
        GLsizei stride;
        GLuint buffer;
        uint32_t format;
    };
    // Matches no attribute set-up, so the next one is always sent.
    static constexpr VertexAttribCache kUnsetVertexAttrib{uintptr_t(-1), -1, kDeletedNameGLES, 0xFFFFFFFFu};
    struct TextureUnitCache
    {
        GLuint texture;
        GLenum target;
        GLuint sampler;
    };

    bool LoadEntryPoints(GfxDeviceLevelGL level);
    void ReadExtensions();
    void BindPlainBuffer(BufferTargetGLES target, GLuint buffer);
    void BindIndexedBuffer(BufferTargetGLES target, GLuint* slots, int slotCount, int slot, GLuint buffer);
    void UnbindDeletedBuffer(BufferTargetGLES target, GLuint buffer);
    void PrintFramebufferAttachment(const char* attachmentName, GLenum attachment);

    TranslateGLES m_Translate;
    GfxDeviceLevelGL m_Level;
    GfxDeviceLevelGL m_Type;
    int m_DriverVersion;
    void* m_PlatformContext;
    std::string m_Extensions; // " name1 name2 ... ", for whole-name matching
    bool m_NoExtensions;
    bool m_HasDirectStateAccess;
    bool m_UseNamedObjects;
    bool m_Caching;
    uint32_t* m_VertexSetupDirty;

    GLuint m_Program;
    bool m_ProgramPatches;
    GLuint m_Framebuffers[2];
    GLuint m_BufferBindings[kBufferTargetPlainCount];
    GLuint m_UniformBuffers[kUniformBufferSlots];
    GLuint m_TransformFeedbackBuffers[kTransformFeedbackSlots];
    GLuint m_ShaderStorageBuffers[kShaderStorageSlots];
    GLuint m_AtomicCounterBuffers[kAtomicCounterSlots];
    GLuint m_VertexArray;
    GLuint m_DefaultVertexArray;
    // Element-array bindings of the vertex arrays not bound now, by vertex array name.
    std::unordered_map<GLuint, GLuint> m_ElementArrayBindings;
    VertexAttribCache m_VertexAttribs[kVertexAttribCount];
    uint32_t m_EnabledVertexAttribs;
    GLuint m_ActiveTextureUnit;
    TextureUnitCache m_TextureUnits[kTextureUnitCount];
    uint64_t m_EnabledCaps;
    int m_CullMode;
    int m_Wireframe;
    const DeviceStencilStateGLES* m_StencilState;
    int m_StencilReference;
    int m_PatchVertices;
    BufferTargetGLES m_UploadTarget;
};

// The layer the current GLES device uses; null before a device's Init.
ApiGLES* GetActiveApiGLES();

// Whole-name extension test through the active layer; false without one and
// always false with the "-no-extensions" switch.
bool QueryGLExtension(const char* name);

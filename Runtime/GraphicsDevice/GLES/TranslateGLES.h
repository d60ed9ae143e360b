/*
 * Declares the translator from engine enumerations to GL ones, together with the index enums and
 * counts that size its tables. Static lookups work at any time, while the const ones read member
 * tables that Init fills for the current context.
 */
#pragma once

#include "Runtime/GraphicsDevice/GLES/IncludesGLES.h"

struct GraphicsCaps;

// Marker for an engine value without GL equivalent.
constexpr GLenum kInvalidEnumGLES = 0xBEEFBEEF;

// The values index m_BufferTargets, so a new target needs an entry at the same position in Init's
// list.
enum BufferTargetGLES
{
    kBufferTargetElementArray,
    kBufferTargetArray,
    kBufferTargetCopyWrite,
    kBufferTargetCopyRead,
    kBufferTargetPixelPack,
    kBufferTargetPixelUnpack,
    kBufferTargetDispatchIndirect,
    kBufferTargetDrawIndirect,
    kBufferTargetParameter,
    kBufferTargetQuery,
    // Ends the targets without indexed binding points, and equals 10. Uniform takes the same
    // value, which keeps the numbering free of gaps; the four targets from there on also have
    // indexed binding points in GL.
    kBufferTargetPlainCount,
    kBufferTargetUniform = kBufferTargetPlainCount,
    kBufferTargetTransformFeedback,
    kBufferTargetShaderStorage,
    kBufferTargetAtomicCounter,
    kBufferTargetCount
};

// The values index m_ObjectLabels, in the order of Init's list.
enum ObjectLabelKindGLES
{
    kObjectLabelBuffer,
    kObjectLabelShader,
    kObjectLabelProgram,
    kObjectLabelVertexArray,
    kObjectLabelQuery,
    kObjectLabelProgramPipeline,
    kObjectLabelTransformFeedback,
    kObjectLabelSampler,
    kObjectLabelTexture,
    kObjectLabelRenderbuffer,
    kObjectLabelFramebuffer,
    kObjectLabelCount
};

enum
{
    kCapabilityCountGLES = 28,
    kShaderStageCountGLES = 6
};

// Engine enumerations to GL enumerations. The fixed tables are static; the
// context-dependent ones are filled by Init. An index outside a table gives
// kInvalidEnumGLES.
class TranslateGLES
{
public:
    TranslateGLES();
    void Init(const GraphicsCaps& caps, int level);

    static GLenum CompareFunction(int func);
    static GLenum StencilOperation(int op);
    static GLenum BlendFactor(int mode);
    static GLenum BlendEquation(int op);
    static GLenum ShaderStage(int stage);
    static const char* ShaderStageName(int stage);
    // The stage index of a GL stage enum, or kInvalidEnumGLES.
    static GLenum StageFromGLStage(GLenum glStage);
    static GLenum Topology(int topology);
    // filter is 0 to 2; 2 is valid only with mipmaps.
    static GLenum MinFilter(int filter, bool mipmaps);
    static GLenum MagFilter(int filter);
    static GLenum WrapMode(int wrap);
    static GLenum BlitMask(int mask);
    static GLenum MemoryBarrierBit(int bit);
    static GLenum Capability(int index);

    // Slot 0 is for drawing, slot 1 for reading.
    GLenum FramebufferTarget(int slot) const;
    GLenum TextureTarget(int dimension) const;
    GLenum VertexType(int type) const;
    // Unlike the int lookups, this has no range check: the count values must not be passed.
    GLenum BufferTarget(BufferTargetGLES target) const { return m_BufferTargets[target]; }
    GLenum ObjectLabelIdentifier(ObjectLabelKindGLES kind) const { return m_ObjectLabels[kind]; }

private:
    GLenum m_FramebufferTargets[2];
    // Entry 0 is dimension 2.
    GLenum m_TextureTargets[3];
    GLenum m_VertexTypes[5];
    GLenum m_BufferTargets[kBufferTargetCount];
    GLenum m_ObjectLabels[kObjectLabelCount];
};

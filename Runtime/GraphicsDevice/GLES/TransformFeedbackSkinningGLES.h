#pragma once

#include <cstdint>

#include "Runtime/GraphicsDevice/GLES/IncludesGLES.h"
#include "Runtime/GraphicsDevice/GfxBuffers.h"

class GfxDeviceGLES;
class Matrix4x4f;

// GPU skinning on OpenGL ES 3: a generated vertex program weights each source vertex by its
// bone matrices and captures position, normal and tangent into the skinned vertex buffer
// through transform feedback, with rasterisation off. Requests are queued per skinned mesh and
// drawn together, grouped by program, when the caller asks for a flush.
//
// Bone storage: per bone three vec4 rows (the first three rows of its matrix; the last row is
// (0, 0, 0, 1)), in one of three ways chosen by bone count and device limits.
enum TFMethodKind
{
    kTFMethodUniformArray = 0,
    kTFMethodUniformBlock = 1,
    kTFMethodTexture = 2
};

// Where a pose buffer keeps its bone rows for the skinning program. Owned by its pose buffer.
class TFMethod
{
public:
    explicit TFMethod(int kind) : m_Kind(kind) {}
    virtual ~TFMethod() = default;
    TFMethod(const TFMethod&) = delete;
    TFMethod& operator=(const TFMethod&) = delete;

    // Where to write floatCount floats of bone rows; null when no storage could be had.
    virtual float* GetWritePointer(int floatCount) = 0;
    // Hands the written rows to GL.
    virtual void Commit(GfxDeviceGLES& device) = 0;
    // Makes the rows visible to the current skinning program (uniform location or block index).
    virtual void Bind(GfxDeviceGLES& device, GLint location) = 0;
    virtual void AfterDraw(GfxDeviceGLES& device) = 0;
    virtual bool CanHold(int boneCount) const = 0;

    int GetKind() const { return m_Kind; }

private:
    int m_Kind;
};

// The GLES device's pose buffer: the bone capacity of its last update (a multiple of 8) and the
// storage method chosen for it. Made by GfxDeviceGLES::CreateGPUSkinPoseBuffer.
class TransformFeedbackSkinPoseBuffer : public GPUSkinPoseBuffer
{
public:
    TransformFeedbackSkinPoseBuffer() = default;
    ~TransformFeedbackSkinPoseBuffer() override;

    int GetBoneCount() const override { return m_BoneCount; }
    // Null before the first update and after one whose bones no method could hold.
    TFMethod* GetMethod() const { return m_Method; }

private:
    friend void UpdateSkinPoseBufferGLES(GfxDeviceGLES& device, TransformFeedbackSkinPoseBuffer& pose,
                                         const Matrix4x4f* bones, int boneCount);
    int m_BoneCount = 0;
    TFMethod* m_Method = nullptr;
};

// Bone counts are rounded up to a multiple of 8 so that few programs are made.
inline int TFSkinningCapacity(int boneCount)
{
    return (boneCount + 7) & ~7;
}
// The storage a capacity gets from the current capabilities; -1 when none can hold it.
int ChooseTFMethodKind(int capacity);

// Writes the bone rows of the first boneCount matrices into the pose buffer. A bone count no
// method can hold is refused with an error; the pose buffer then skins nothing until an update
// that fits.
void UpdateSkinPoseBufferGLES(GfxDeviceGLES& device, TransformFeedbackSkinPoseBuffer& pose, const Matrix4x4f* bones,
                              int boneCount);
// Queues the skinning of vertexCount vertices of `source` (position, then normal and tangent as
// channelMask bits 1 and 7 say) into `destination`, weighted by `boneWeights` (bonesPerVertex 1,
// 2 or 4) and the pose; with flushNow every queued request is drawn. A request whose program
// cannot be built, or whose pose holds no bones, is not queued and its destination is left as
// it was.
void SkinOnGPUGLES(GfxDeviceGLES& device, const VertexStreamSource& source, VertexBuffer* destination,
                   TransformFeedbackSkinPoseBuffer& pose, const VertexStreamSource& boneWeights, int vertexCount,
                   int bonesPerVertex, uint32_t channelMask, bool flushNow);
// Deletes the skinning programs and shaders and drops queued requests: on device destruction
// and when the context's objects are lost.
void ReleaseTFSkinningGLES(GfxDeviceGLES& device);

// The program cache, for tests: the number of programs and whether one is stored for a key.
size_t GetTFSkinningProgramCountGLES();
uint64_t TFSkinningProgramKey(int bonesPerVertex, uint32_t channelMask, int capacity, int kind);
GLuint GetTFSkinningProgramGLES(uint64_t key);

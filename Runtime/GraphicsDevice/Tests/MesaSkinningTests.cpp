/*
 * Runs GPU skinning by transform feedback and compares the captured vertices with a CPU version of
 * the same arithmetic. The fixture builds three bones and six vertices, and one packed bone stream
 * feeds both sides, so they work from identical weights. The test narrows the graphics
 * capabilities to force each way of storing the bone matrices in turn, and runs each with 1, 2 and
 * 4 bones per vertex. The capabilities are global state, so they have to be set before a pose
 * buffer is created and put back at the end.
 */
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/GraphicsDevice/GLES/TransformFeedbackSkinningGLES.h"
#include "Runtime/GraphicsDevice/Tests/MesaTargetFixture.h"

namespace
{
// One source vertex as the skinning programs read stream 0: position, normal, tangent.
struct SkinSourceVertex
{
    float position[3];
    float normal[3];
    float tangent[4];
};
// Ten tightly packed floats. The output has the same layout, so the destination is sized from the
// source array and read back in steps of 10 floats.
static_assert(sizeof(SkinSourceVertex) == 40);

enum
{
    kSkinVertexCount = 6,
    kSkinBoneCount = 3
};

// Rotation about z by `angle`, scale and translation: enough to tell rows, columns and the
// implied last row apart.
Matrix4x4f MesaSkinBone(float angle, float scale, float tx, float ty, float tz)
{
    Matrix4x4f m;
    // The last row stays 0, 0, 0, 1 from the identity; only the upper three rows are written
    // below.
    m.SetIdentity();
    m.Get(0, 0) = std::cos(angle) * scale;
    m.Get(0, 1) = -std::sin(angle) * scale;
    m.Get(1, 0) = std::sin(angle) * scale;
    m.Get(1, 1) = std::cos(angle) * scale;
    m.Get(2, 2) = scale;
    m.Get(0, 3) = tx;
    m.Get(1, 3) = ty;
    m.Get(2, 3) = tz;
    return m;
}

// The bone influences of one vertex, first `bonesPerVertex` used.
struct SkinInfluence
{
    // The four weights are raw values; BoneStream rescales the ones it uses so that they sum to 1.
    float weights[4];
    uint32_t indices[4];
};

// GPU skinning on Mesa: the captured vertices against the same skinning done here.
class MesaSkinningTest : public MesaTargetFixture
{
protected:
    void SetUp() override
    {
        MesaTargetFixture::SetUp();
        // A skip or failure in the base only returns from the base, so this has to stop here as
        // well.
        if (IsSkipped() || HasFatalFailure())
            return;
        if (!GetGraphicsCaps().hasTransformFeedback)
            GTEST_SKIP() << "the context has no transform feedback";
        bones[0] = MesaSkinBone(0.0f, 1.0f, 0.0f, 0.0f, 0.0f);
        bones[1] = MesaSkinBone(0.7f, 1.5f, 1.0f, -2.0f, 0.5f);
        bones[2] = MesaSkinBone(-1.2f, 0.5f, -3.0f, 0.25f, 2.0f);
        for (int i = 0; i < kSkinVertexCount; ++i)
        {
            const float f = float(i);
            // The normal (0, 0.6, 0.8) and the tangent have unit length. The tangent's w
            // alternates between -1 and 1, so a sign that is lost or fixed shows up.
            vertices[i] = SkinSourceVertex{{f, 1.0f - f * 0.5f, 0.25f * f}, {0.0f, 0.6f, 0.8f}, {1.0f, 0.0f, 0.0f, i % 2 ? 1.0f : -1.0f}};
            // The bone indices rotate with the vertex: vertex 4 uses bones 1, 2, 0. The fourth
            // influence has weight 0, so it must not change the result.
            influences[i] = SkinInfluence{{0.5f, 0.3f, 0.2f, 0.0f}, {uint32_t(i % 3), uint32_t((i + 1) % 3), uint32_t((i + 2) % 3), 0}};
        }
    }

    void TearDown() override
    {
        if (device != nullptr)
        {
            // The pose and the buffers belong to the device and must go before the base TearDown
            // deletes it.
            device->DeleteGPUSkinPoseBuffer(pose);
            for (VertexBuffer* buffer : created)
                device->DeleteVertexBuffer(buffer);
        }
        MesaTargetFixture::TearDown();
    }

    VertexBuffer* MakeBuffer(int usage, int size, const void* data)
    {
        VertexBuffer* buffer = device->CreateVertexBuffer();
        device->UpdateVertexBuffer(buffer, usage, 0, size, data);
        // Buffers from each pass of the test's loops are kept here until TearDown.
        created.push_back(buffer);
        return buffer;
    }

    // The bone stream for bonesPerVertex: weights then indices (4 and 2), or the index alone (1).
    std::vector<uint8_t> BoneStream(int bonesPerVertex) const
    {
        std::vector<uint8_t> bytes;
        for (const SkinInfluence& influence : influences)
        {
            const size_t at = bytes.size();
            if (bonesPerVertex == 1)
            {
                // A single bone has no stored weight; SkinOnCPU takes it as 1.
                bytes.resize(at + 4);
                memcpy(&bytes[at], influence.indices, 4);
                continue;
            }
            float weights[4] = {};
            float total = 0.0f;
            for (int k = 0; k < bonesPerVertex; ++k)
                total += influence.weights[k];
            // Dropping influences leaves a sum below 1, which would shrink the blended matrix.
            // With 2 bones, 0.5 and 0.3 sum to 0.8 and become 0.625 and 0.375.
            for (int k = 0; k < bonesPerVertex; ++k)
                weights[k] = influence.weights[k] / total;
            // A record takes 8 bytes per bone. With 2 bones the weights fill bytes 0 to 7 and the
            // indices bytes 8 to 15.
            bytes.resize(at + size_t(bonesPerVertex) * 8);
            memcpy(&bytes[at], weights, size_t(bonesPerVertex) * 4);
            memcpy(&bytes[at + size_t(bonesPerVertex) * 4], influence.indices, size_t(bonesPerVertex) * 4);
        }
        return bytes;
    }

    // What the GPU should write for one vertex: 10 floats (position, normal, tangent).
    void SkinOnCPU(int vertex, int bonesPerVertex, const std::vector<uint8_t>& stream, float out[10]) const
    {
        // The matrices are blended first and the vertex is transformed once by the sum.
        Matrix4x4f sum;
        for (int e = 0; e < 16; ++e)
            sum[e] = 0.0f;
        const uint8_t* record = stream.data() + size_t(vertex) * (bonesPerVertex == 1 ? 4 : size_t(bonesPerVertex) * 8);
        for (int k = 0; k < bonesPerVertex; ++k)
        {
            float weight = 1.0f;
            uint32_t index;
            if (bonesPerVertex == 1)
                memcpy(&index, record, 4);
            else
            {
                // Reads from the packed stream rather than from influences, so the CPU uses the
                // same rescaled weights as the GPU.
                memcpy(&weight, record + k * 4, 4);
                memcpy(&index, record + bonesPerVertex * 4 + k * 4, 4);
            }
            for (int e = 0; e < 16; ++e)
                sum[e] += bones[index][e] * weight;
        }
        const SkinSourceVertex& v = vertices[vertex];
        // w is 1 for positions and 0 for directions, which keeps the translation column out of
        // normals and tangents.
        auto transform = [&](const float in[3], float w, float result[3]) {
            for (int r = 0; r < 3; ++r)
                result[r] = sum.Get(r, 0) * in[0] + sum.Get(r, 1) * in[1] + sum.Get(r, 2) * in[2] + sum.Get(r, 3) * w;
        };
        // Needed because scaled and blended bones change the length of a direction. The length
        // must not be zero.
        auto normalize = [](float value[3]) {
            const float length = std::sqrt(value[0] * value[0] + value[1] * value[1] + value[2] * value[2]);
            for (int i = 0; i < 3; ++i)
                value[i] /= length;
        };
        transform(v.position, 1.0f, out);
        transform(v.normal, 0.0f, out + 3);
        normalize(out + 3);
        transform(v.tangent, 0.0f, out + 6);
        normalize(out + 6);
        // The tangent's w is copied through untransformed.
        out[9] = v.tangent[3];
    }

    Matrix4x4f bones[kSkinBoneCount];
    SkinSourceVertex vertices[kSkinVertexCount];
    SkinInfluence influences[kSkinVertexCount];
    GPUSkinPoseBuffer* pose = nullptr;
    std::vector<VertexBuffer*> created;
};
} // namespace

TEST_F(MesaSkinningTest, SkinnedVerticesMatchTheCPUUnderEachMethod)
{
    // Each row leaves one storage open: -1 keeps the probed uniform limit, 0 rules out the uniform
    // array, and without uniform blocks the texture remains.
    const struct
    {
        int kind;
        int uniformComponents; // 0: the uniform array holds nothing
        bool uniformBlocks;
    } methods[] = {{kTFMethodUniformArray, -1, true}, {kTFMethodUniformBlock, 0, true}, {kTFMethodTexture, 0, false}};
    const GraphicsCapsGLES probed = GetGraphicsCaps().gles;
    ApiGLES& api = device->GetApi();
    for (const auto& method : methods)
    {
        for (int bonesPerVertex : {1, 2, 4})
        {
            GraphicsCapsGLES& gles = GetGraphicsCaps().gles;
            // Computed from the probed values, not from the previous pass, so no pass inherits
            // another's limits.
            gles.maxVertexUniformComponents = method.uniformComponents < 0 ? probed.maxVertexUniformComponents : 0;
            gles.useUniformBlocks = method.uniformBlocks && probed.useUniformBlocks;
            // The pose buffer is made anew after the limits change, so that its storage is chosen
            // under them.
            device->DeleteGPUSkinPoseBuffer(pose);
            pose = device->CreateGPUSkinPoseBuffer();
            ASSERT_NE(nullptr, pose);
            device->UpdateSkinPoseBuffer(pose, bones, kSkinBoneCount);
            const TFMethod* storage = static_cast<TransformFeedbackSkinPoseBuffer*>(pose)->GetMethod();
            ASSERT_NE(nullptr, storage);
            // The three storages should give the same vertices, so without this check a fallback
            // to another one would go unnoticed.
            ASSERT_EQ(method.kind, storage->GetKind());

            const std::vector<uint8_t> boneStream = BoneStream(bonesPerVertex);
            VertexBuffer* source = MakeBuffer(0, int(sizeof(vertices)), vertices);
            VertexBuffer* weights = MakeBuffer(0, int(boneStream.size()), boneStream.data());
            // Usage 3: the skinned output the renderer asks for.
            VertexBuffer* destination = MakeBuffer(3, int(sizeof(vertices)), nullptr);
            // Must match the record size BoneStream writes: 4, 16 or 32 bytes.
            const int stride = bonesPerVertex == 1 ? 4 : bonesPerVertex * 8;
            device->SkinOnGPU(VertexStreamSource{source, sizeof(SkinSourceVertex)}, destination, pose,
                              VertexStreamSource{weights, uint32_t(stride)}, kSkinVertexCount, bonesPerVertex, 0x83,
                              true);
            EXPECT_EQ(GLenum(GL_NO_ERROR), api.gl.glGetError()) << method.kind << "/" << bonesPerVertex;

            // The casts rely on the device being the GLES one, which the fixture creates.
            const GLuint name = static_cast<VertexBufferGLES*>(destination)->GetDataBuffer()->GetName();
            const float* read = static_cast<const float*>(api.MapBufferRange(name, 0, sizeof(vertices), GL_MAP_READ_BIT));
            ASSERT_NE(nullptr, read);
            for (int vertex = 0; vertex < kSkinVertexCount; ++vertex)
            {
                float expected[10];
                SkinOnCPU(vertex, bonesPerVertex, boneStream, expected);
                for (int i = 0; i < 10; ++i)
                    EXPECT_NEAR(expected[i], read[vertex * 10 + i], 1e-4f)
                        << "method " << method.kind << ", " << bonesPerVertex << " bones per vertex, vertex " << vertex
                        << " float " << i;
            }
            // The mapping has to end in each pass, after the last read through the pointer.
            api.UnmapBuffer(name);
        }
    }
    // An ASSERT that returns early skips this line; the fixture's teardown then restores the
    // capabilities saved before the device was made.
    GetGraphicsCaps().gles = probed;
}

/*
 * Tests skinning by transform feedback on the GLES device against a fake GL that records calls,
 * shader sources and bone data. A test makes pose buffers, queues requests through Skin() and
 * inspects what a flush sent to GL; a request made without a flush waits for a later call that
 * asks for one. Bones are stored in a uniform array, a uniform block or a texture, chosen from
 * capability values, so a test sets those before it makes the pose.
 */
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/GraphicsDevice/GLES/TransformFeedbackSkinningGLES.h"
#include "Runtime/GraphicsDevice/Tests/GLESDeviceTestFixture.h"

namespace
{
// Elements 1..16 in storage order: its bone rows are (1, 5, 9, 13), (2, 6, 10, 14), (3, 7, 11, 15).
Matrix4x4f TFCountingMatrix()
{
    Matrix4x4f matrix;
    for (int i = 0; i < 16; ++i)
        matrix[i] = float(i + 1);
    return matrix;
}
// Twelve floats per bone: row r gathers elements r, r + 4, r + 8 and r + 12 of the matrix, so row
// 0 is 1, 5, 9, 13. The fourth row, 4, 8, 12, 16, is not stored.
const float kTFCountingRows[12] = {1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};

const uint32_t kTFPositionOnly = 0x1;
// Bit 0x1 is the position, 0x2 the normal and 0x80 the tangent, as the captured outputs tested
// below show.
const uint32_t kTFAllChannels = 0x83;

class TFSkinningTest : public GLESDeviceTest
{
protected:
    enum
    {
        kVertexCount = 5
    };

    void SetUp() override
    {
        GLESDeviceTest::SetUp();
        // A fatal assertion in the base's SetUp only returns from that function, so the failure
        // has to be checked here before the device is used.
        if (HasFatalFailure())
            return;
        // The skinning inputs use attribute locations 0 to 5.
        GetGraphicsCaps().gles.maxVertexAttribs = 16;
        // The 40-byte stride holds a three-float normal, a four-float tangent and 12 bytes for the
        // position. The 32-byte stride of the weights holds four floats and four integer bone
        // indices.
        source = MakeBuffer(kVertexCount * 40);
        weights = MakeBuffer(kVertexCount * 32);
    }

    // GoogleTest calls this even after a failed SetUp; both lists are then empty and the loops
    // leave the device alone. The buffers must go before the base's TearDown, while the device
    // still exists.
    void TearDown() override
    {
        for (GPUSkinPoseBuffer* pose : poses)
            device->DeleteGPUSkinPoseBuffer(pose);
        for (VertexBuffer* buffer : buffers)
            device->DeleteVertexBuffer(buffer);
        GLESDeviceTest::TearDown();
    }

    // Makes a zero-filled buffer of size bytes. The fixture owns it and deletes it in TearDown, so
    // a test must not delete it itself.
    VertexBuffer* MakeBuffer(int size)
    {
        VertexBuffer* buffer = device->CreateVertexBuffer();
        const std::vector<uint8_t> zeros(size_t(size), 0);
        device->UpdateVertexBuffer(buffer, 0, 0, size, zeros.data());
        buffers.push_back(buffer);
        return buffer;
    }

    // Needs transform feedback to be available, since the device otherwise returns a null pose.
    // The storage method is picked during the update, so capabilities changed after this call do
    // not affect the pose until it is updated again.
    TransformFeedbackSkinPoseBuffer* MakePose(int bones)
    {
        GPUSkinPoseBuffer* pose = device->CreateGPUSkinPoseBuffer();
        poses.push_back(pose);
        Update(pose, bones);
        return static_cast<TransformFeedbackSkinPoseBuffer*>(pose);
    }

    // Each bone gets the same counting matrix, so the same twelve floats are expected at each
    // bone's place in storage.
    void Update(GPUSkinPoseBuffer* pose, int bones)
    {
        const std::vector<Matrix4x4f> matrices(size_t(bones), TFCountingMatrix());
        device->UpdateSkinPoseBuffer(pose, matrices.data(), bones);
    }

    // Each call makes its own destination buffer, so a test can tell from the buffer name bound
    // for capture which request a draw belongs to.
    VertexBuffer* Skin(GPUSkinPoseBuffer* pose, bool flush, uint32_t channelMask = kTFAllChannels, int bonesPerVertex = 4)
    {
        VertexBuffer* destination = MakeBuffer(kVertexCount * 40);
        device->SkinOnGPU(VertexStreamSource{source, 40}, destination, pose, VertexStreamSource{weights, 32},
                          kVertexCount, bonesPerVertex, channelMask, flush);
        return destination;
    }

    static GLuint NameOf(VertexBuffer* buffer) { return static_cast<VertexBufferGLES*>(buffer)->GetDataBuffer()->GetName(); }

    // Index of the first recorded call starting with `prefix` at or after `from`; the call count when none.
    size_t Find(const std::string& prefix, size_t from = 0) const
    {
        // A start at or past the end finds nothing and returns the call count, so searches can be
        // chained: once one misses, those starting from its result miss too. Check a result
        // against the count before using it as an index.
        for (size_t i = from; i < fake.calls.size(); ++i)
        {
            if (fake.calls[i].compare(0, prefix.size(), prefix) == 0)
                return i;
        }
        return fake.calls.size();
    }

    VertexBuffer* source = nullptr;
    VertexBuffer* weights = nullptr;
    std::vector<GPUSkinPoseBuffer*> poses;
    std::vector<VertexBuffer*> buffers;
};
} // namespace

TEST_F(TFSkinningTest, PoseBuffersOnlyWithTransformFeedback)
{
    GPUSkinPoseBuffer* pose = device->CreateGPUSkinPoseBuffer();
    ASSERT_NE(nullptr, pose);
    // A new pose has neither bones nor a method; both come with its first update.
    EXPECT_EQ(0, pose->GetBoneCount());
    EXPECT_EQ(nullptr, static_cast<TransformFeedbackSkinPoseBuffer*>(pose)->GetMethod());
    device->DeleteGPUSkinPoseBuffer(pose);
    device->DeleteGPUSkinPoseBuffer(nullptr);

    GetGraphicsCaps().hasTransformFeedback = false;
    EXPECT_EQ(nullptr, device->CreateGPUSkinPoseBuffer());
}

TEST_F(TFSkinningTest, CapacityRoundsToMultiplesOfEightAndIsTheProgramsConstant)
{
    // The bone count is rounded up to a multiple of eight: 9 becomes 16, 16 stays and 33 becomes
    // 40. The pose reports this capacity, not the number of bones it was given.
    const struct
    {
        int bones;
        int capacity;
    } cases[] = {{1, 8}, {9, 16}, {16, 16}, {30, 32}, {33, 40}};
    for (const auto& c : cases)
    {
        TransformFeedbackSkinPoseBuffer* pose = MakePose(c.bones);
        EXPECT_EQ(c.capacity, pose->GetBoneCount()) << c.bones;
        // The program is built when the request is flushed. The third case repeats capacity 16, so
        // the last recorded source carries the right constant whether or not a program is built
        // again.
        Skin(pose, true);
        ASSERT_FALSE(fake.shaderSources.empty()) << c.bones;
        const std::string expected =
            "#version 300 es\n\nconst int max_bone_count = " + std::to_string(c.capacity) + ";\n";
        const std::string& text = fake.shaderSources.back();
        // The text must match at position 0, because GLSL ES requires the version directive to
        // come first.
        EXPECT_EQ(0u, text.find(expected)) << text;
    }
}

TEST_F(TFSkinningTest, MethodChosenByCapsAndCapacity)
{
    // The array is preferred, then the block, then the texture. A bone takes three vec4s, or 48
    // bytes, in a block, so 48 * 80 holds 80 bones and fails for 88. In a texture each bone takes
    // a row, so a size limit of 88 is just enough and 80 is not.
    const struct
    {
        int uniformComponents;
        bool uniformBlocks;
        int blockSize;
        int textureSize;
        int bones;
        int kind;
    } cases[] = {
        {1024, true, 16384, 4096, 72, kTFMethodUniformArray}, // (1024 / 4 - 10) / 3 = 82 > 72
        {1024, true, 16384, 4096, 81, kTFMethodUniformBlock}, // rounded to 88
        {1024, true, 16384, 4096, 88, kTFMethodUniformBlock},
        {1024, false, 16384, 4096, 88, kTFMethodTexture},
        {1024, true, 48 * 80, 4096, 88, kTFMethodTexture}, // the block holds 80 bones
        {1024, true, 48 * 88, 4096, 88, kTFMethodUniformBlock},
        {1024, false, 16384, 88, 88, kTFMethodTexture},
        {1024, false, 16384, 80, 88, -1}, // nothing holds it
    };
    for (const auto& c : cases)
    {
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.gles.maxVertexUniformComponents = c.uniformComponents;
        caps.gles.useUniformBlocks = c.uniformBlocks;
        caps.gles.maxUniformBlockSize = c.blockSize;
        caps.maxTextureSize = c.textureSize;
        LogCapture log;
        TransformFeedbackSkinPoseBuffer* pose = MakePose(c.bones);
        // The choice works on the rounded capacity: 81 bones would fit the array's 82, but their
        // capacity of 88 does not. A kind of -1 means that no method fits.
        EXPECT_EQ(c.kind, ChooseTFMethodKind(TFSkinningCapacity(c.bones))) << c.bones;
        if (c.kind < 0)
        {
            EXPECT_EQ(nullptr, pose->GetMethod());
            EXPECT_NE(std::string::npos, log.Text().find("88 bones exceed")) << log.Text();
            fake.ClearCalls();
            // Skinning with a pose that has no method is accepted and draws nothing.
            Skin(pose, true);
            EXPECT_EQ(0u, fake.Count("glBeginTransformFeedback"));
            continue;
        }
        ASSERT_NE(nullptr, pose->GetMethod()) << c.bones;
        EXPECT_EQ(c.kind, pose->GetMethod()->GetKind()) << c.bones << " bones, block size " << c.blockSize;
    }
}

TEST_F(TFSkinningTest, PoseKeepsItsMethodUntilACapacityItCannotHold)
{
    TransformFeedbackSkinPoseBuffer* pose = MakePose(16);
    TFMethod* method = pose->GetMethod();
    ASSERT_NE(nullptr, method);
    EXPECT_EQ(kTFMethodUniformArray, method->GetKind());
    // 70 bones round to 72, which the array still holds, so the very same method object must
    // remain. 100 round to 104, which it cannot hold, and the pose moves to a uniform block.
    Update(pose, 70);
    EXPECT_EQ(method, pose->GetMethod());
    Update(pose, 100);
    ASSERT_NE(nullptr, pose->GetMethod());
    EXPECT_EQ(kTFMethodUniformBlock, pose->GetMethod()->GetKind());
    EXPECT_EQ(104, pose->GetBoneCount());
}

TEST_F(TFSkinningTest, BoneRowsOfAMatrixInEachMethodsStorage)
{
    const struct
    {
        int uniformComponents;
        bool uniformBlocks;
        // Zero uniform components rule out the array, and turning uniform blocks off as well
        // leaves only the texture.
        int kind;
    } cases[] = {{1024, true, kTFMethodUniformArray}, {0, true, kTFMethodUniformBlock}, {0, false, kTFMethodTexture}};
    for (const auto& c : cases)
    {
        GetGraphicsCaps().gles.maxVertexUniformComponents = c.uniformComponents;
        GetGraphicsCaps().gles.useUniformBlocks = c.uniformBlocks;
        // The fake's records run on from case to case, so they are emptied to leave only this
        // pose's data for the size check below.
        fake.uniformFloats.clear();
        fake.textureFloats.clear();
        fake.mappedBytes.clear();
        TransformFeedbackSkinPoseBuffer* pose = MakePose(2);
        ASSERT_EQ(c.kind, pose->GetMethod()->GetKind());
        // Uniform values are part of a program's state in GL, so the array method has nowhere to
        // send its bones until a flush has a program.
        Skin(pose, true);
        std::vector<float> stored;
        if (c.kind == kTFMethodUniformArray)
            stored = fake.uniformFloats;
        else if (c.kind == kTFMethodTexture)
            stored = fake.textureFloats;
        else
        {
            stored.resize(fake.mappedBytes.size() / 4);
            memcpy(stored.data(), fake.mappedBytes.data(), stored.size() * 4);
        }
        // Eight bones of room, two written.
        ASSERT_EQ(size_t(8 * 12), stored.size()) << c.kind;
        // Only the first 24 of the 96 floats are compared; what the six unused bones hold is not
        // checked.
        for (int bone = 0; bone < 2; ++bone)
        {
            for (int i = 0; i < 12; ++i)
                EXPECT_EQ(kTFCountingRows[i], stored[size_t(bone * 12 + i)]) << "kind " << c.kind << " bone " << bone;
        }
    }
}

TEST_F(TFSkinningTest, TextureMethodCyclesItsThreeTextures)
{
    GetGraphicsCaps().gles.maxVertexUniformComponents = 0;
    GetGraphicsCaps().gles.useUniformBlocks = false;
    TransformFeedbackSkinPoseBuffer* pose = MakePose(4);
    ASSERT_EQ(kTFMethodTexture, pose->GetMethod()->GetKind());
    // This draw comes before the loop and takes the first texture, so the loop starts on the
    // second one and its fourth frame returns to it.
    Skin(pose, true);
    std::vector<std::string> drawnWith;
    for (int frame = 0; frame < 4; ++frame)
    {
        fake.ClearCalls();
        Update(pose, 4);
        Skin(pose, true);
        // The texture bound for the draw is the last one bound before it.
        const size_t draw = Find("glBeginTransformFeedback");
        ASSERT_LT(draw, fake.calls.size());
        std::string bound;
        // Keeps overwriting the result, so it ends with the last bind before the draw. rfind with
        // position 0 tests whether the call starts with the prefix.
        for (size_t i = 0; i < draw; ++i)
        {
            if (fake.calls[i].rfind("glBindTexture(", 0) == 0)
                bound = fake.calls[i];
        }
        drawnWith.push_back(bound);
        // After the draw unit 0 holds no texture.
        EXPECT_EQ(Call("glBindTexture", {GL_TEXTURE_2D, 0}), fake.calls[Find("glBindTexture", draw)]);
    }
    // The first draw used texture one; these use two, three, one and two.
    EXPECT_NE(drawnWith[0], drawnWith[1]);
    EXPECT_NE(drawnWith[1], drawnWith[2]);
    EXPECT_NE(drawnWith[0], drawnWith[2]);
    EXPECT_EQ(drawnWith[0], drawnWith[3]);
    // The calls were cleared at the start of each frame, so this covers the last frame only: by
    // then the textures exist and are reused.
    EXPECT_EQ(0u, fake.Count("glGenTextures"));
    // Nearest filtering and edge clamping: float textures are not filterable.
    fake.ClearCalls();
    // 12 bones raise the capacity from 8 to 16, which needs new storage. The upload below is 3
    // texels wide, one for each vec4 of a bone, and 16 rows high, so it covers the whole capacity
    // and not just the 12 bones.
    Update(pose, 12);
    EXPECT_EQ(1u, fake.Count("glGenTextures"));
    EXPECT_EQ(1u, fake.Count(FormatCall("glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST})));
    EXPECT_EQ(1u, fake.Count(FormatCall("glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE})));
    EXPECT_EQ(1u, fake.Count(FormatCall("glTexSubImage2D", {GL_TEXTURE_2D, 0, 0, 0, 3, 16, GL_RGBA, GL_FLOAT, 0})));
}

TEST_F(TFSkinningTest, CapturedOutputsFollowTheChannels)
{
    const struct
    {
        uint32_t mask;
        std::vector<std::string> outputs;
    } cases[] = {{kTFPositionOnly, {"out_pos"}},
                 {0x3, {"out_pos", "out_normal"}},
                 {0x81, {"out_pos", "out_tangent"}},
                 {kTFAllChannels, {"out_pos", "out_normal", "out_tangent"}}};
    TransformFeedbackSkinPoseBuffer* pose = MakePose(3);
    for (const auto& c : cases)
    {
        fake.ClearCalls();
        // The names would otherwise pile up over the cases. Each mask is part of the program key,
        // so each case builds a program and records its outputs anew.
        fake.capturedOutputs.clear();
        Skin(pose, true, c.mask);
        EXPECT_EQ(c.outputs, fake.capturedOutputs) << c.mask;
        const size_t varyings = Find("glTransformFeedbackVaryings(");
        ASSERT_LT(varyings, fake.calls.size()) << c.mask;
        // The call begins with a program name the test does not know, so only its end is compared:
        // the number of outputs and the interleaved mode.
        const std::string tail =
            ", " + std::to_string(c.outputs.size()) + ", 0, " + std::to_string(GL_INTERLEAVED_ATTRIBS) + ")";
        const std::string& call = fake.calls[varyings];
        // The min keeps the unsigned subtraction from wrapping when the call is shorter than the
        // expected tail; the whole call is then compared and reported.
        EXPECT_EQ(tail, call.substr(call.size() - std::min(call.size(), tail.size()))) << call;
        const std::string& text = fake.shaderSources.back();
        // Both sides reduce to 1 or 0, so the test fails if an input is missing when its bit is
        // set and also if it is declared when the bit is clear.
        EXPECT_EQ(c.mask & 0x2 ? 1u : 0u, text.find("in vec3 in_normal;") != std::string::npos ? 1u : 0u) << text;
        EXPECT_EQ(c.mask & 0x80 ? 1u : 0u, text.find("in vec4 in_tangent;") != std::string::npos ? 1u : 0u) << text;
    }
}

TEST_F(TFSkinningTest, TwoCapacitiesOfOneKindGiveTwoPrograms)
{
    // 2048 / 4 = 512 vec4s, less 10 leaves 502, and at three per bone that is 167. Capacity 136
    // therefore still fits the array, and the two programs differ in capacity alone.
    GetGraphicsCaps().gles.maxVertexUniformComponents = 2048; // the uniform array holds 167 bones
    TransformFeedbackSkinPoseBuffer* small = MakePose(8);
    TransformFeedbackSkinPoseBuffer* large = MakePose(136);
    ASSERT_EQ(kTFMethodUniformArray, small->GetMethod()->GetKind());
    ASSERT_EQ(kTFMethodUniformArray, large->GetMethod()->GetKind());
    // Only queued; the flush with the next request builds and draws both.
    Skin(small, false);
    Skin(large, true);
    const uint64_t smallKey = TFSkinningProgramKey(4, kTFAllChannels, 8, kTFMethodUniformArray);
    const uint64_t largeKey = TFSkinningProgramKey(4, kTFAllChannels, 136, kTFMethodUniformArray);
    // The channel mask fills the low bits, the bones per vertex count from 2^16 and the capacity
    // from 2^25 (33554432). 136 * 2^25 is 4563402752, already more than 32 bits hold. The array's
    // kind adds nothing to the sum.
    EXPECT_EQ(uint64_t(4) * 65536 + 0x83 + uint64_t(136) * 33554432, largeKey);
    EXPECT_EQ(2u, GetTFSkinningProgramCountGLES());
    EXPECT_NE(0u, GetTFSkinningProgramGLES(smallKey));
    EXPECT_NE(0u, GetTFSkinningProgramGLES(largeKey));
    EXPECT_NE(GetTFSkinningProgramGLES(smallKey), GetTFSkinningProgramGLES(largeKey));
    // Summed in 64 bits: a capacity past 2^7 would wrap a 32-bit key.
    EXPECT_EQ(uint64_t(1024) << 25, TFSkinningProgramKey(0, 0, 1024, 0));
}

TEST_F(TFSkinningTest, RequestsOfOneKeyDrawnInQueueOrderUnderOneProgram)
{
    TransformFeedbackSkinPoseBuffer* first = MakePose(3);
    TransformFeedbackSkinPoseBuffer* other = MakePose(3);
    TransformFeedbackSkinPoseBuffer* second = MakePose(3);
    VertexBuffer* firstDestination = Skin(first, false);
    // Queued between two requests of another key, so grouping by key must draw it before or after
    // that pair, not between them.
    VertexBuffer* otherDestination = Skin(other, false, kTFPositionOnly);
    VertexBuffer* secondDestination = Skin(second, false);
    fake.ClearCalls();
    // With no destination this call adds no request of its own and only flushes, which is why
    // three draws are expected and not four.
    device->SkinOnGPU(VertexStreamSource{source, 40}, nullptr, first, VertexStreamSource{weights, 32}, kVertexCount, 4,
                      kTFAllChannels, true);

    EXPECT_EQ(3u, fake.Count("glBeginTransformFeedback"));
    const GLuint program = GetTFSkinningProgramGLES(TFSkinningProgramKey(4, kTFAllChannels, 8, kTFMethodUniformArray));
    const size_t use = Find(Call("glUseProgram", {program}));
    ASSERT_LT(use, fake.calls.size());
    // A missed search yields the call count, which carries through the chained searches, so the
    // assertion on secondDraw also catches a missing first bind or draw.
    const size_t firstBind = Find(Call("glBindBufferBase", {GL_TRANSFORM_FEEDBACK_BUFFER, 0, NameOf(firstDestination)}));
    const size_t firstDraw = Find("glBeginTransformFeedback", firstBind);
    EXPECT_LT(use, firstDraw);
    const size_t secondBind =
        Find(Call("glBindBufferBase", {GL_TRANSFORM_FEEDBACK_BUFFER, 0, NameOf(secondDestination)}), firstDraw);
    const size_t secondDraw = Find("glBeginTransformFeedback", secondBind);
    ASSERT_LT(secondDraw, fake.calls.size()) << "both requests of the key are drawn, the first queued first";
    // The next program change must come after the second draw, so both requests of this key share
    // one glUseProgram.
    EXPECT_GT(Find("glUseProgram", use + 1), secondDraw) << "no other program between them";
    EXPECT_NE(fake.calls.size(),
              Find(Call("glBindBufferBase", {GL_TRANSFORM_FEEDBACK_BUFFER, 0, NameOf(otherDestination)})));
    // Each request is drawn as points captured from vertex 0.
    EXPECT_EQ(3u, fake.Count(Call("glBeginTransformFeedback", {GL_POINTS})));
    EXPECT_EQ(3u, fake.Count(Call("glDrawArrays", {GL_POINTS, 0, kVertexCount})));
    EXPECT_EQ(3u, fake.Count(Call("glEndTransformFeedback")));
    // Bone indices reach the program as integers, weights as floats.
    EXPECT_LE(1u, fake.Count(Call("glVertexAttribIPointer", {4, 4, GL_UNSIGNED_INT, 32, 0})));
    EXPECT_LE(1u, fake.Count(Call("glVertexAttribPointer", {5, 4, GL_FLOAT, GL_FALSE, 32, 0})));

    fake.ClearCalls();
    device->SkinOnGPU(VertexStreamSource{source, 40}, nullptr, first, VertexStreamSource{weights, 32}, kVertexCount, 4,
                      kTFAllChannels, true);
    EXPECT_EQ(0u, fake.Count("glBeginTransformFeedback")) << "a flush empties the queue";
}

TEST_F(TFSkinningTest, FailuresLoggedWithNoProgramStoredAndNothingDrawn)
{
    // The fragment shader is compiled first and kept for later programs. With nothing built yet, a
    // failing compile stops at that shader; with it already made, the same failure shows in the
    // vertex shader.
    const struct
    {
        const char* text;
        bool compiles;
        bool links;
        bool fragmentReady;
    } cases[] = {{"ERROR: Unable to compile Transform Feedback fragment shader!\n", false, true, false},
                 {"ERROR: Unable to compile Transform Feedback vertex shader!\n", false, true, true},
                 {"ERROR: Unable to link Transform Feedback shader!\n", true, false, true}};
    for (const auto& c : cases)
    {
        // Drops the programs and the fragment shader left by the previous case, so that each one
        // starts from nothing.
        ReleaseTFSkinningGLES(*device);
        fake.compileStatus = 1;
        fake.linkStatus = 1;
        // Builds a position-only program while the fake still succeeds. Its key differs from that
        // of the request under test, so it readies the fragment shader without storing the program
        // that is meant to fail.
        if (c.fragmentReady)
            Skin(MakePose(3), true, kTFPositionOnly);
        const size_t programs = GetTFSkinningProgramCountGLES();
        fake.compileStatus = c.compiles ? 1 : 0;
        fake.linkStatus = c.links ? 1 : 0;
        fake.ClearCalls();
        LogCapture log;
        TransformFeedbackSkinPoseBuffer* pose = MakePose(3);
        Skin(pose, true);
        EXPECT_NE(std::string::npos, log.Text().find(c.text)) << log.Text();
        // The count stays at what it was before the failure: 0 in the first case and 1 in the
        // others, where the position-only program is kept.
        EXPECT_EQ(programs, GetTFSkinningProgramCountGLES()) << c.text;
        EXPECT_EQ(0u, GetTFSkinningProgramGLES(TFSkinningProgramKey(4, kTFAllChannels, 8, kTFMethodUniformArray)));
        EXPECT_EQ(0u, fake.Count("glBeginTransformFeedback")) << c.text;
    }
}

TEST_F(TFSkinningTest, FlushDiscardsRasterisationAndReleasesItsBindings)
{
    GetGraphicsCaps().gles.maxVertexUniformComponents = 0; // bones in a uniform block
    TransformFeedbackSkinPoseBuffer* pose = MakePose(3);
    ASSERT_EQ(kTFMethodUniformBlock, pose->GetMethod()->GetKind());
    ApiGLES& api = device->GetApi();
    // An arbitrary name stands for the program the device had in use. The record is cleared
    // afterwards, so the glUseProgram calls seen below come from the flush.
    api.BindProgram(4242, false);
    fake.ClearCalls();
    Skin(pose, true);

    const size_t discard = Find(Call("glEnable", {GL_RASTERIZER_DISCARD}));
    const size_t draw = Find("glBeginTransformFeedback");
    const size_t restore = Find(Call("glDisable", {GL_RASTERIZER_DISCARD}));
    // Checking the last of the three is enough: with restore inside the record, the two
    // comparisons below prove that the other calls were found as well.
    ASSERT_LT(restore, fake.calls.size());
    EXPECT_LT(discard, draw);
    EXPECT_LT(draw, restore);
    // The buffer's name is left off the end because the test does not know it; binding point 0 is
    // what matters.
    const std::string bindBones = "glBindBufferBase(" + std::to_string(GL_UNIFORM_BUFFER) + ", 0, ";
    EXPECT_LT(Find(bindBones), draw) << "the bones bound at block binding 0";
    // Both searches start where rasterisation is turned back on, so the buffers are released after
    // that point, in either order.
    EXPECT_NE(fake.calls.size(), Find(Call("glBindBufferBase", {GL_UNIFORM_BUFFER, 0, 0}), restore));
    EXPECT_NE(fake.calls.size(), Find(Call("glBindBufferBase", {GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0}), restore));
    // These read the device's cached state rather than the recorded calls. The two must agree, or
    // a later bind could be dropped as redundant.
    EXPECT_FALSE(api.IsEnabled(kCapRasterizerDiscard));
    EXPECT_EQ(0u, api.GetIndexedBufferBinding(kBufferTargetUniform, 0));
    EXPECT_EQ(0u, api.GetIndexedBufferBinding(kBufferTargetTransformFeedback, 0));
    // The device's own program is current again, as its cache believes.
    EXPECT_EQ(4242u, api.GetBoundProgram());
    EXPECT_EQ(Call("glUseProgram", {4242}), fake.calls[Find("glUseProgram", restore)]);
}

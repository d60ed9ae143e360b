/*
 * Skins vertices on the GPU by drawing them as points through a generated vertex shader and
 * capturing the results with transform feedback. UpdateSkinPoseBufferGLES writes the bone matrices
 * into a pose through one of three TFMethod kinds, and SkinOnGPUGLES then finds or builds a
 * matching program and queues a request. Flush draws the queue, grouped by program, and hands the
 * device back its own program. Programs, the shared fragment shader and the queue live in one
 * static state, which ReleaseTFSkinningGLES empties. A pose must be updated before it is queued,
 * because without a method nothing is drawn.
 */
#include "Runtime/GraphicsDevice/GLES/TransformFeedbackSkinningGLES.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GraphicsDevice/GLES/ApiGLES.h"
#include "Runtime/GraphicsDevice/GLES/DataBufferGLES.h"
#include "Runtime/GraphicsDevice/GLES/DrawBufferGLES.h"
#include "Runtime/GraphicsDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GraphicsDevice/GLES/TextureFormatsGLES.h"
#include "Runtime/GraphicsDevice/GLES/TextureGLES.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"

namespace
{
enum
{
    // A bone is three rows of four floats, 48 bytes. The fourth row is the constant (0, 0, 0, 1)
    // that the shader adds itself.
    kFloatsPerBone = 12,
    kUniformBufferPoolUsage = 6,
    kRGBAFloatFormat = 20,
    kBoneTextureCount = 3
};
enum
{
    kShaderStageVertex = 0,
    kShaderStageFragment = 4
};
enum
{
    kChannelBitPosition = 1u << 0,
    kChannelBitNormal = 1u << 1,
    kChannelBitTangent = 1u << 7
};
// Where the bone streams sit among the channels of the skinning layout.
enum
{
    kBoneIndexChannel = kShaderChannelTexCoord1,
    kBoneWeightChannel = kShaderChannelTexCoord2
};

// An ES 3 program needs a fragment shader to link, even though Flush turns rasterization off and
// this one produces nothing. The version directive has to be the first line of the text.
const char kFragmentShaderText[] =
    "#version 300 es\n\nprecision lowp float;\nout vec4 outcol;\nvoid main(void) { outcol = vec4(1.0, 1.0, 1.0, 1.0); }\n";

bool UniformArrayCanHold(int bones)
{
    // Four components make one vec4 and a bone takes three of them, after ten vectors are set
    // aside. With 1024 components: 1024 / 4 = 256, less 10 is 246, over 3 is 82, so at most 81
    // bones fit.
    return bones < (GetGraphicsCaps().gles.maxVertexUniformComponents / 4 - 10) / 3;
}

bool UniformBlockCanHold(int bones)
{
    const GraphicsCapsGLES& gles = GetGraphicsCaps().gles;
    // Each bone takes 48 bytes, so a block limit of 16384 bytes holds 16384 / 48 = 341 bones.
    return gles.useUniformBlocks && gles.maxUniformBlockSize / 48 >= bones;
}

bool TextureCanHold(int bones)
{
    // The bone texture has one row per bone, so its height is what the size limit applies to.
    return GetGraphicsCaps().maxTextureSize >= bones;
}

// Bone rows in a float array sent with glUniform4fv.
class UniformArrayTFMethod : public TFMethod
{
public:
    UniformArrayTFMethod() : TFMethod(kTFMethodUniformArray) {}

    float* GetWritePointer(int floatCount) override
    {
        // The size must match exactly, not just be large enough, because Bind derives the number
        // of vectors to send from it.
        if (m_Floats.size() != size_t(floatCount))
            m_Floats.resize(size_t(floatCount));
        return m_Floats.data();
    }
    void Commit(GfxDeviceGLES&) override {}
    void Bind(GfxDeviceGLES& device, GLint location) override
    {
        device.GetApi().gl.glUniform4fv(location, GLsizei(m_Floats.size() / 4), m_Floats.data());
    }
    void AfterDraw(GfxDeviceGLES&) override {}
    bool CanHold(int bones) const override { return UniformArrayCanHold(bones); }

private:
    std::vector<float> m_Floats;
};

// Bone rows in a pooled uniform buffer bound at binding point 0.
class UniformBlockTFMethod : public TFMethod
{
public:
    UniformBlockTFMethod() : TFMethod(kTFMethodUniformBlock) {}
    ~UniformBlockTFMethod() override
    {
        if (m_Buffer != nullptr)
            GetBufferManagerGLES().Release(m_Buffer);
    }

    float* GetWritePointer(int floatCount) override
    {
        // The size test covers a pose that has grown, since the buffer is otherwise kept from one
        // update to the next.
        const int bytes = floatCount * 4;
        // A buffer the GPU may still read is swapped for another rather than overwritten.
        if (m_Buffer != nullptr && (m_Buffer->IsBusy() || m_Buffer->GetSize() < bytes))
        {
            GetBufferManagerGLES().Release(m_Buffer);
            m_Buffer = nullptr;
        }
        if (m_Buffer == nullptr)
            m_Buffer = GetBufferManagerGLES().Acquire(bytes, kUniformBufferPoolUsage);
        // The invalidate flag lets the driver drop the old contents, so rows from the previous
        // pose can't be relied on. If mapping fails the null goes back to
        // UpdateSkinPoseBufferGLES, which then stops before Commit.
        m_Mapped = static_cast<float*>(m_Buffer->Map(0, bytes, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT));
        return m_Mapped;
    }
    void Commit(GfxDeviceGLES&) override
    {
        if (m_Mapped == nullptr)
            return;
        m_Buffer->Unmap();
        m_Buffer->MarkUpdated();
        m_Mapped = nullptr;
    }
    // Binding point 0 is the one FindOrBuildProgram assigned to MtxBlock, so the location isn't
    // needed here.
    void Bind(GfxDeviceGLES& device, GLint) override { device.GetApi().BindUniformBuffer(0, m_Buffer->GetName()); }
    // Marks the buffer as read by this draw, which is what the busy test in GetWritePointer relies
    // on to avoid overwriting it.
    void AfterDraw(GfxDeviceGLES&) override { m_Buffer->MarkUsed(); }
    bool CanHold(int bones) const override { return UniformBlockCanHold(bones); }

private:
    DataBufferGLES* m_Buffer = nullptr;
    float* m_Mapped = nullptr;
};

// Bone rows in RGBA float textures, 3 texels wide and one row per bone. Three are used in turn
// so that the next frame never overwrites a texture the GPU may still read.
class TextureTFMethod : public TFMethod
{
public:
    TextureTFMethod() : TFMethod(kTFMethodTexture) {}
    ~TextureTFMethod() override
    {
        // The textures can be deleted only through a live API object; when none is active, no GL
        // call is made.
        if (ApiGLES* api = GetActiveApiGLES())
        {
            for (Texture& texture : m_Textures)
                api->DeleteTexture(texture.name);
        }
    }

    float* GetWritePointer(int floatCount) override
    {
        m_Bones = floatCount / kFloatsPerBone;
        // The array only grows. Commit uploads m_Bones rows, so leftover floats past them are
        // never sent.
        if (m_Floats.size() < size_t(floatCount))
            m_Floats.resize(size_t(floatCount));
        return m_Floats.data();
    }
    void Commit(GfxDeviceGLES& device) override
    {
        ApiGLES& api = device.GetApi();
        Texture& texture = m_Textures[m_Current];
        const GLenum internalFormat = InternalFormatGLES(kRGBAFloatFormat, false);
        if (texture.rows < m_Bones)
        {
            api.DeleteTexture(texture.name);
            texture.name = api.GenTexture(kTexDim2D);
            device.BindTexture(texture.name, kTexDim2D, 0, 4);
            if (UsesTextureStorageGLES(api, internalFormat))
                AllocateTextureStorageGLES(api, kTexDim2D, internalFormat, 3, m_Bones, 1, 1);
            else
                api.gl.glTexImage2D(GL_TEXTURE_2D, 0, ImageInternalFormatGLES(internalFormat), 3, m_Bones, 0, GL_RGBA,
                                    GL_FLOAT, nullptr);
            // Float textures are not filterable on ES 3: any other filter leaves them incomplete,
            // and an incomplete texture reads as zero.
            api.SetTextureSampling(kTexDim2D, 0, 1, 0, false);
            texture.rows = m_Bones;
        }
        else
            device.BindTexture(texture.name, kTexDim2D, 0, 4);
        api.gl.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 3, m_Bones, GL_RGBA, GL_FLOAT, m_Floats.data());
    }
    void Bind(GfxDeviceGLES& device, GLint) override
    {
        device.BindTexture(m_Textures[m_Current].name, kTexDim2D, 0, 4);
    }
    void AfterDraw(GfxDeviceGLES& device) override
    {
        device.BindTexture(0, kTexDim2D, 0, 4);
        m_Current = (m_Current + 1) % kBoneTextureCount;
    }
    bool CanHold(int bones) const override { return TextureCanHold(bones); }

private:
    struct Texture
    {
        GLuint name = 0;
        int rows = 0;
    };
    std::array<Texture, kBoneTextureCount> m_Textures;
    int m_Current = 0;
    int m_Bones = 0;
    std::vector<float> m_Floats;
};

// The caller owns the result and must free it with DestroyTFMethod, which uses the same memory
// label. An unknown kind gives null.
TFMethod* CreateTFMethod(int kind)
{
    switch (kind)
    {
        case kTFMethodUniformArray:
            return ZOLVA_NEW(UniformArrayTFMethod, kMemGfxDevice)();
        case kTFMethodUniformBlock:
            return ZOLVA_NEW(UniformBlockTFMethod, kMemGfxDevice)();
        case kTFMethodTexture:
            return ZOLVA_NEW(TextureTFMethod, kMemGfxDevice)();
        default:
            return nullptr;
    }
}

// Clears the caller's pointer too, so a second call does nothing and a pose without a method reads
// as null.
void DestroyTFMethod(TFMethod*& method)
{
    if (method != nullptr)
        ZOLVA_DELETE(method, kMemGfxDevice);
    method = nullptr;
}

struct TFProgram
{
    GLuint program;
    GLuint vertexShader;
    GLint location; // of "bones", or the index of "MtxBlock"
};

// Everything Flush needs to draw one mesh later. The destination, the pose and the source buffers
// are borrowed, so they must stay alive until the queue is flushed.
struct TFRequest
{
    GLuint program;
    GLint location;
    int kind;
    VertexBufferGLES* destination;
    TransformFeedbackSkinPoseBuffer* pose;
    VertexStreamSource source;
    VertexStreamSource boneWeights;
    int vertexCount;
    int bonesPerVertex;
    uint32_t channelMask;
};

struct TFRequestLess
{
    bool operator()(const TFRequest& a, const TFRequest& b) const { return a.program < b.program; }
};

// Process-wide, used only on the thread that owns the GL context. A multiset: requests sharing
// a program are drawn together, and two of one key are both drawn, in the order queued.
struct TFSkinningState
{
    std::map<uint64_t, TFProgram> programs;
    GLuint fragmentShader = 0;
    std::multiset<TFRequest, TFRequestLess> requests;
};

TFSkinningState& State()
{
    static TFSkinningState s_State;
    return s_State;
}

// Builds the source for one key. The capacity is compiled in as a constant, so a pose of another
// capacity needs another program. Attribute locations 0 and 2 to 5 are fixed in the text and must
// stay in step with BuildLayout.
std::string GenerateVertexShader(int bonesPerVertex, uint32_t channelMask, int capacity, int kind)
{
    const bool normal = (channelMask & kChannelBitNormal) != 0;
    const bool tangent = (channelMask & kChannelBitTangent) != 0;
    std::string text = "#version 300 es\n\n";
    text += "const int max_bone_count = " + std::to_string(capacity) + ";\n";
    text += "const highp float max_bone_count_inv = 1.0 / float(max_bone_count);\n";
    text += "const highp float half_texel = 0.5 * max_bone_count_inv;\n";
    text += "layout(location=0) in vec3 in_vertex;\n";
    if (normal)
        text += "layout(location=2) in vec3 in_normal;\n";
    if (tangent)
        text += "layout(location=3) in vec4 in_tangent;\n";
    // Any count other than 2 or 4 is treated as one bone per vertex, with a plain index and no
    // weights. BuildLayout makes the same choice.
    if (bonesPerVertex == 2)
        text += "layout(location=4) in ivec2 in_boneIndices;\nlayout(location=5) in vec2  in_boneWeights;\n";
    else if (bonesPerVertex == 4)
        text += "layout(location=4) in ivec4 in_boneIndices;\nlayout(location=5) in vec4  in_boneWeights;\n";
    else
        text += "layout(location=4) in int in_boneIndices;\n";
    text += "out vec3 out_pos;\n";
    if (normal)
        text += "out vec3 out_normal;\n";
    if (tangent)
        text += "out vec4 out_tangent;\n";
    if (kind == kTFMethodUniformBlock)
        text += "uniform MtxBlock { vec4 bones[max_bone_count*3]; } Matrices;\n";
    else if (kind == kTFMethodUniformArray)
        text += "uniform vec4 bones[max_bone_count*3];\n";
    else
        text += "uniform highp sampler2D bones;\n";
    if (kind == kTFMethodTexture)
    {
        // The u values 0.166, 0.5 and 0.833 are the centres of three texels, and half_texel moves
        // v to the middle of a row. With a capacity of 32, bone 3 is read at 3 / 32 + 0.5 / 32 =
        // 0.109375.
        text += "#define GET_MATRIX(idx) mat4("
                "textureLod(bones, vec2(0.166, (float(idx) * max_bone_count_inv) + half_texel), 0.0), "
                "textureLod(bones, vec2(0.5, (float(idx) * max_bone_count_inv) + half_texel), 0.0), "
                "textureLod(bones, vec2(0.833, (float(idx) * max_bone_count_inv) + half_texel), 0.0), "
                "vec4(0.0, 0.0, 0.0, 1.0))\n";
    }
    else
    {
        const char* bones = kind == kTFMethodUniformBlock ? "Matrices.bones" : "bones";
        text += std::string("#define GET_MATRIX(idx) mat4(") + bones + "[int(idx)*3 + 0], " + bones +
                "[int(idx)*3 + 1], " + bones + "[int(idx)*3 + 2], vec4(0.0, 0.0, 0.0, 1.0))\n";
    }
    text += "void main(void)\n{\n";
    text += "    vec4 inpos = vec4(in_vertex.xyz, 1.0);\n";
    if (bonesPerVertex == 2 || bonesPerVertex == 4)
    {
        // The first bone is added without a test so the matrix has a starting value; later bones
        // are fetched only if their weight is above zero, which saves the reads for unused slots.
        text += "    mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices[0]) * in_boneWeights[0];\n";
        for (int k = 1; k < bonesPerVertex; ++k)
        {
            const std::string index = std::to_string(k);
            text += "    if (in_boneWeights[" + index + "] > 0.0) localToWorldMatrix += GET_MATRIX(in_boneIndices[" +
                    index + "]) * in_boneWeights[" + index + "];\n";
        }
    }
    else
        text += "    mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices);\n";
    // GET_MATRIX puts the bone's rows into the columns of the mat4, so the matrix is transposed
    // and the vector must stand on the left. Swapping the operands would lose the translation.
    text += "    out_pos = (inpos * localToWorldMatrix).xyz;\n";
    text += "    gl_Position = vec4(out_pos.xyz, 1.0);\n";
    // With w at 0 the translation drops out, and the result's w is 0 as well, so normalizing the
    // vec4 gives the same length as normalizing its xyz.
    if (normal)
        text += "    out_normal = normalize((vec4(in_normal.xyz, 0.0) * localToWorldMatrix)).xyz;\n";
    if (tangent)
        text += "    out_tangent = vec4(normalize((vec4(in_tangent.xyz, 0.0) * localToWorldMatrix)).xyz, in_tangent.w);\n";
    text += "}\n";
    return text;
}

// The cached program of a key, built on first use; null when it cannot be built (logged).
const TFProgram* FindOrBuildProgram(GfxDeviceGLES& device, int bonesPerVertex, uint32_t channelMask, int capacity,
                                    int kind)
{
    TFSkinningState& state = State();
    const uint64_t key = TFSkinningProgramKey(bonesPerVertex, channelMask, capacity, kind);
    auto found = state.programs.find(key);
    // The pointer goes into a std::map, so later insertions don't move it; it is good until
    // ReleaseTFSkinningGLES clears the map.
    if (found != state.programs.end())
        return &found->second;

    ApiGLES& api = device.GetApi();
    if (!IsValidNameGLES(state.fragmentShader))
    {
        state.fragmentShader = api.CreateShader(kShaderStageFragment, kFragmentShaderText);
        if (!api.CheckShader(state.fragmentShader))
        {
            // Reset to 0 so the next call tries to compile it again. Failed builds aren't cached
            // either, so a later request with the same key starts over.
            state.fragmentShader = 0;
            ErrorString("ERROR: Unable to compile Transform Feedback fragment shader!\n");
            return nullptr;
        }
    }
    const std::string text = GenerateVertexShader(bonesPerVertex, channelMask, capacity, kind);
    GLuint vertexShader = api.CreateShader(kShaderStageVertex, text.c_str());
    if (!api.CheckShader(vertexShader))
    {
        ErrorString("ERROR: Unable to compile Transform Feedback vertex shader!\n");
        return nullptr;
    }
    GLuint program = api.CreateGraphicsProgram(vertexShader, 0, 0, 0, state.fragmentShader);
    // The order of the names is the order of the captured data: position, normal, tangent. With
    // all three a vertex is 12 + 12 + 16 = 40 bytes, and the destination's layout has to match.
    const char* outputs[3];
    GLsizei outputCount = 0;
    if (channelMask & kChannelBitPosition)
        outputs[outputCount++] = "out_pos";
    if (channelMask & kChannelBitNormal)
        outputs[outputCount++] = "out_normal";
    if (channelMask & kChannelBitTangent)
        outputs[outputCount++] = "out_tangent";
    // GL takes the list of captured outputs into account only at link time, so this must come
    // before LinkProgram.
    api.gl.glTransformFeedbackVaryings(program, outputCount, outputs, GL_INTERLEAVED_ATTRIBS);
    api.LinkProgram(program);
    if (!api.CheckProgram(program))
    {
        api.DeleteShader(vertexShader);
        ErrorString("ERROR: Unable to link Transform Feedback shader!\n");
        return nullptr;
    }
    GLint location;
    if (kind == kTFMethodUniformBlock)
    {
        location = GLint(api.gl.glGetUniformBlockIndex(program, "MtxBlock"));
        // Ties the block to binding point 0, where UniformBlockTFMethod binds its buffer. This
        // belongs to the program and has to be set only once.
        api.gl.glUniformBlockBinding(program, GLuint(location), 0);
    }
    else if (kind == kTFMethodTexture)
    {
        location = api.gl.glGetUniformLocation(program, "bones");
        const GLuint previous = api.GetBoundProgram();
        const bool previousPatches = api.GetBoundProgramUsesPatches();
        // glUniform1i acts on the current program, so this one has to be bound to point its
        // sampler at unit 0. The earlier program is put back afterwards.
        api.BindProgram(program, false);
        api.gl.glUniform1i(location, 0);
        // The device binds its own programs only when they change in its eyes.
        if (IsValidNameGLES(previous))
            api.BindProgram(previous, previousPatches);
    }
    else
        location = api.gl.glGetUniformLocation(program, "bones");
    return &state.programs.emplace(key, TFProgram{program, vertexShader, location}).first->second;
}

// The two streams' channels as the generated programs read them: positions, normals and
// tangents packed in stream 0, bone weights then indices in stream 1.
void BuildLayout(const TFRequest& request, VertexChannelsLayout& layout, ChannelAssigns& channels)
{
    // Describes a channel's place in its stream and assigns it to a vertex component, so that both
    // halves of the layout are filled together.
    auto set = [&](int channel, int stream, int offset, int format, int dimension, int component) {
        layout.channels[channel] = ChannelInfo{uint8_t(stream), uint8_t(offset), uint8_t(format), uint8_t(dimension)};
        channels.Bind(channel, component);
    };
    int offset = 0;
    set(kShaderChannelVertex, 0, offset, kChannelFormatFloat, 3, kVertexCompVertex);
    offset += 12;
    if (request.channelMask & kChannelBitNormal)
    {
        set(kShaderChannelNormal, 0, offset, kChannelFormatFloat, 3, kVertexCompNormal);
        offset += 12;
    }
    if (request.channelMask & kChannelBitTangent)
        set(kShaderChannelTangent, 0, offset, kChannelFormatFloat, 4, kVertexCompTexCoord0);
    const int bones = request.bonesPerVertex;
    // Weights come first at 4 bytes each, so the indices start at byte 8 for two bones and at byte
    // 16 for four. A single bone has no weights and its index starts at 0.
    if (bones == 2 || bones == 4)
    {
        set(kBoneIndexChannel, 1, bones * 4, kChannelFormatUInt32, bones, kVertexCompTexCoord0 + 1);
        set(kBoneWeightChannel, 1, 0, kChannelFormatFloat, bones, kVertexCompTexCoord0 + 2);
    }
    else
        set(kBoneIndexChannel, 1, 0, kChannelFormatUInt32, 1, kVertexCompTexCoord0 + 1);
}

// Draws all queued requests and empties the queue, including those skipped because their pose has
// lost its method or changed kind.
void Flush(GfxDeviceGLES& device)
{
    TFSkinningState& state = State();
    ApiGLES& api = device.GetApi();
    const GLuint previousProgram = api.GetBoundProgram();
    const bool previousPatches = api.GetBoundProgramUsesPatches();
    // Only the captured vertices matter, so nothing needs to reach the framebuffer. It must be
    // turned off again after the loop or later draws would show nothing.
    api.Enable(kCapRasterizerDiscard);
    for (const TFRequest& request : state.requests)
    {
        // A pose updated since it was queued may have changed its storage, which the program
        // was not made for.
        TFMethod* method = request.pose->GetMethod();
        if (method == nullptr || method->GetKind() != request.kind)
            continue;
        VertexBufferGLES& destination = *request.destination;
        destination.EnsureStorage(destination.GetSize());
        // A buffer fresh from the pool may have no GL storage yet; capture needs it.
        destination.GetDataBuffer()->EnsureSize(destination.GetSize());
        api.BindTransformFeedbackBuffer(0, destination.GetDataBuffer()->GetName());
        api.BindProgram(request.program, false);
        method->Bind(device, request.location);
        VertexChannelsLayout layout;
        ChannelAssigns channels;
        BuildLayout(request, layout, channels);
        const VertexStreamSource streams[2] = {request.source, request.boneWeights};
        SetupVertexAttributesGLES(api, channels, layout, streams, 2);
        // Points give exactly one captured vertex per input vertex, in input order. Triangles
        // would write shared vertices repeatedly and break the match with the index buffer.
        api.DrawCapture(kPrimitivePoints, GLsizei(request.vertexCount));
        method->AfterDraw(device);
        destination.GetDataBuffer()->MarkUpdated();
    }
    state.requests.clear();
    api.Disable(kCapRasterizerDiscard);
    // Contexts without uniform buffer bindings have no binding point 0 to reset.
    if (GetGraphicsCaps().gles.maxUniformBufferBindings > 0)
        api.BindUniformBuffer(0, 0);
    // The captured buffers are used as vertex data next, and GL doesn't allow a buffer to be read
    // while it is also bound for capture.
    api.BindTransformFeedbackBuffer(0, 0);
    // The device binds its own programs only when they change in its eyes: give it back the
    // one it believes is current.
    if (IsValidNameGLES(previousProgram))
        api.BindProgram(previousProgram, previousPatches);
}

// Accepts null, and also rejects a buffer that has no GL object yet, since there would be nothing
// to read vertices from. The destination isn't tested this way because Flush creates its storage.
bool HasBufferData(const VertexBuffer* buffer)
{
    const DataBufferGLES* data = buffer != nullptr ? static_cast<const VertexBufferGLES*>(buffer)->GetDataBuffer() : nullptr;
    return data != nullptr && IsValidNameGLES(data->GetName());
}
} // namespace

TransformFeedbackSkinPoseBuffer::~TransformFeedbackSkinPoseBuffer()
{
    DestroyTFMethod(m_Method);
}

// Tries plain uniforms first, then a uniform block, then a texture, and returns -1 if none can
// hold the capacity.
int ChooseTFMethodKind(int capacity)
{
    if (UniformArrayCanHold(capacity))
        return kTFMethodUniformArray;
    if (UniformBlockCanHold(capacity))
        return kTFMethodUniformBlock;
    if (TextureCanHold(capacity))
        return kTFMethodTexture;
    return -1;
}

// Packs the four values into separate bit ranges: channel mask from bit 0, bones per vertex from
// 16, kind from 19 and capacity from 25. Four bones, mask 0x83 and capacity 32 give 262144 + 131 +
// 1073741824 = 1074004099, plus the kind times 524288. A mask reaching bit 16 or a kind of 64 or
// more would run into the next range.
uint64_t TFSkinningProgramKey(int bonesPerVertex, uint32_t channelMask, int capacity, int kind)
{
    return uint64_t(bonesPerVertex) * (uint64_t(1) << 16) + uint64_t(channelMask) +
           uint64_t(capacity) * (uint64_t(1) << 25) + uint64_t(kind) * (uint64_t(1) << 19);
}

void UpdateSkinPoseBufferGLES(GfxDeviceGLES& device, TransformFeedbackSkinPoseBuffer& pose, const Matrix4x4f* bones,
                              int boneCount)
{
    const int capacity = TFSkinningCapacity(std::max(boneCount, 0));
    // A method that can still hold the new capacity is kept, even if ChooseTFMethodKind would now
    // pick another. One that can't is destroyed, and a new one is chosen below.
    if (capacity != pose.m_BoneCount && pose.m_Method != nullptr && !pose.m_Method->CanHold(capacity))
        DestroyTFMethod(pose.m_Method);
    pose.m_BoneCount = capacity;
    if (pose.m_Method == nullptr)
    {
        const int kind = ChooseTFMethodKind(capacity);
        // The pose is left without a method here, so SkinOnGPUGLES queues nothing for it.
        if (kind < 0)
        {
            ErrorStringMsg("GPU skinning: %d bones exceed every way this device can hold bone matrices; the skin is "
                           "not drawn",
                           boneCount);
            return;
        }
        pose.m_Method = CreateTFMethod(kind);
    }
    float* rows = pose.m_Method->GetWritePointer(capacity * kFloatsPerBone);
    if (rows == nullptr)
        return;
    // The capacity may differ from the bone count, so the smaller one limits the copy. A negative
    // count gives a negative limit and the loop doesn't run.
    const int written = std::min(capacity, boneCount);
    for (int i = 0; i < written; ++i)
    {
        const Matrix4x4f& m = bones[i];
        float* row = rows + i * kFloatsPerBone;
        for (int r = 0; r < 3; ++r)
        {
            // The matrix is stored by columns, so stepping by 4 collects one row. Row 0 takes
            // elements 0, 4, 8 and 12, which puts the x translation in the fourth float.
            row[r * 4 + 0] = m[r + 0];
            row[r * 4 + 1] = m[r + 4];
            row[r * 4 + 2] = m[r + 8];
            row[r * 4 + 3] = m[r + 12];
        }
    }
    pose.m_Method->Commit(device);
}

void SkinOnGPUGLES(GfxDeviceGLES& device, const VertexStreamSource& source, VertexBuffer* destination,
                   TransformFeedbackSkinPoseBuffer& pose, const VertexStreamSource& boneWeights, int vertexCount,
                   int bonesPerVertex, uint32_t channelMask, bool flushNow)
{
    TFMethod* method = pose.GetMethod();
    // Missing input or a failed program drops this request without an error result, and the flush
    // below still runs for the others.
    if (method != nullptr && destination != nullptr && HasBufferData(source.buffer) && HasBufferData(boneWeights.buffer))
    {
        const TFProgram* program =
            FindOrBuildProgram(device, bonesPerVertex, channelMask, pose.GetBoneCount(), method->GetKind());
        if (program != nullptr)
            State().requests.insert(TFRequest{program->program, program->location, method->GetKind(),
                                              static_cast<VertexBufferGLES*>(destination), &pose, source, boneWeights,
                                              vertexCount, bonesPerVertex, channelMask});
    }
    // Requests can be gathered over several calls and drawn together by passing true with the last
    // one. Until then the destinations hold their old contents.
    if (flushNow && !State().requests.empty())
        Flush(device);
}

// Needs the GL context to be current. Pending requests are dropped as well, because they hold
// names of programs that have just been deleted; the next skinning call builds everything anew.
void ReleaseTFSkinningGLES(GfxDeviceGLES& device)
{
    TFSkinningState& state = State();
    ApiGLES& api = device.GetApi();
    api.DeleteShader(state.fragmentShader);
    state.fragmentShader = 0;
    for (auto& entry : state.programs)
    {
        api.DeleteProgram(entry.second.program);
        api.DeleteShader(entry.second.vertexShader);
    }
    state.programs.clear();
    state.requests.clear();
}

size_t GetTFSkinningProgramCountGLES()
{
    return State().programs.size();
}

// Only looks in the cache and never builds a program; 0 means the key hasn't been built.
GLuint GetTFSkinningProgramGLES(uint64_t key)
{
    auto found = State().programs.find(key);
    return found != State().programs.end() ? found->second.program : 0;
}

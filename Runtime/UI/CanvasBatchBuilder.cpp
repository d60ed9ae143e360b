#include "Runtime/UI/CanvasBatchBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Math/ColorSpaceConversion.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"
#include "Runtime/Text/UIVertex.h"
#include "Runtime/Textures/Texture.h"

static_assert(std::is_trivially_copyable_v<CanvasElementRecord>, "records are copied as bytes into scratch memory");

namespace
{
// Position, normal, colour, uv0, uv1 and tangent: one interleaved stream laid out as UIVertex.
const uint32_t kBatchChannels = 159;
const int kBatchHideFlags = 61;
const int kIndicesReservedSilently = Mesh::kIndices16Bit | Mesh::kIndicesReserveOnly | Mesh::kIndicesRangeOnly;
const size_t kStackScratchBytes = 2000;
const int kDepthGroupSize = 16;
const int kColorSpaceLinear = 1;

// Scratch memory of one rebuild: inside the object (on the caller's stack) while it needs fewer
// than kStackScratchBytes, from the thread's temporary allocator otherwise. Elements are not
// constructed: they are written before they are read.
template<class T>
class ScratchArray
{
public:
    explicit ScratchArray(size_t count)
    {
        static_assert(std::is_trivially_copyable_v<T> && alignof(T) <= 16);
        const size_t bytes = count * sizeof(T);
        if (bytes < kStackScratchBytes)
            m_Data = reinterpret_cast<T*>(m_Stack);
        else
            m_Data = static_cast<T*>(ZOLVA_MALLOC_ALIGNED(kMemTempAlloc, bytes, 16));
    }
    ~ScratchArray()
    {
        if (m_Data != reinterpret_cast<T*>(m_Stack))
            ZOLVA_FREE(kMemTempAlloc, m_Data);
    }
    ScratchArray(const ScratchArray&) = delete;
    ScratchArray& operator=(const ScratchArray&) = delete;

    T* data() { return m_Data; }
    T& operator[](size_t i) { return m_Data[i]; }

private:
    alignas(16) unsigned char m_Stack[kStackScratchBytes];
    T* m_Data;
};

struct SortEntry
{
    int32_t depth;
    int32_t index;
    int32_t orderIndex;
    int32_t material;
    int32_t texture;
};

bool operator<(const SortEntry& a, const SortEntry& b)
{
    if (a.depth != b.depth)
        return a.depth < b.depth;
    if (a.material != b.material)
        return a.material < b.material;
    if (a.texture != b.texture)
        return a.texture < b.texture;
    return a.orderIndex < b.orderIndex;
}

// Touching edges count as overlapping.
bool Overlaps(const Rectf& a, const Rectf& b)
{
    return a.x <= b.x + b.width && a.x + a.width >= b.x && a.y <= b.y + b.height && a.y + a.height >= b.y;
}

Rectf Union(const Rectf& a, const Rectf& b)
{
    const float xMin = std::min(a.x, b.x);
    const float yMin = std::min(a.y, b.y);
    const float xMax = std::max(a.GetXMax(), b.GetXMax());
    const float yMax = std::max(a.GetYMax(), b.GetYMax());
    return Rectf(xMin, yMin, xMax - xMin, yMax - yMin);
}

bool SameMaterialAndTexture(const CanvasElementRecord& a, const CanvasElementRecord& b)
{
    return a.material == b.material && a.texture == b.texture;
}

// Byte to float colour component, in gamma space and converted to linear space; alpha always
// takes the gamma table. Built once, so a rebuild converts without a power per vertex.
struct ColorByteTables
{
    float gamma[256];
    float linear[256];

    ColorByteTables()
    {
        for (int i = 0; i < 256; ++i)
        {
            gamma[i] = float(i) / 255.0f;
            linear[i] = GammaToLinearSpace(gamma[i]);
        }
    }
};

const ColorByteTables& GetColorByteTables()
{
    static const ColorByteTables tables;
    return tables;
}

// The canvas alpha in steps of 1/255, as the vertex colour bytes will carry it.
float QuantizeCanvasAlpha(float canvasAlpha)
{
    float scaled = canvasAlpha * 255.0f + 0.5f;
    if (scaled < 0.0f)
        scaled -= 0.99999994f;
    return float(int(scaled) & 255) / 255.0f;
}

struct BoundsAccumulator
{
    Vector3f min = Vector3f(std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::infinity());
    Vector3f max = -min;
    bool any = false;

    AABB GetAABB() const { return any ? AABB((max + min) * 0.5f, (max - min) * 0.5f) : kZeroAABB; }
    void Add(const BoundsAccumulator& other)
    {
        min = Min(min, other.min);
        max = Max(max, other.max);
        any = true;
    }
};

ColorRGBA32 ConvertColor(ColorRGBA32 in, const float* colorTable, const float* alphaTable, float r, float g, float b,
                         float a)
{
    return ColorRGBA32(ColorRGBA32::ChannelFromFloat(colorTable[in.r] * r), ColorRGBA32::ChannelFromFloat(colorTable[in.g] * g),
                       ColorRGBA32::ChannelFromFloat(colorTable[in.b] * b), ColorRGBA32::ChannelFromFloat(alphaTable[in.a] * a));
}

// Writes the vertices of a record that has some at out, transformed into root-canvas space with
// their final colour.
void WriteElementVertices(const CanvasElementRecord& record, float canvasAlpha, bool linear, UIVertex* out,
                          BoundsAccumulator& bounds)
{
    const ColorByteTables& tables = GetColorByteTables();
    const float* colorTable = linear ? tables.linear : tables.gamma;
    const float* alphaTable = tables.gamma;
    const float r = linear ? GammaToLinearSpace(record.color.r) : record.color.r;
    const float g = linear ? GammaToLinearSpace(record.color.g) : record.color.g;
    const float b = linear ? GammaToLinearSpace(record.color.b) : record.color.b;
    const float a = record.alpha * canvasAlpha * record.color.a;

    // Normals and tangents take the rotation and the scale relative to the first axis: a
    // uniformly scaled element keeps unit normals without a renormalisation per vertex.
    const Matrix4x4f& m = record.matrix;
    const float axisLength = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
    const float s = axisLength > 1e-6f ? 1.0f / axisLength : 1.0f;
    const float n[9] = {m[0] * s, m[1] * s, m[2] * s, m[4] * s, m[5] * s, m[6] * s, m[8] * s, m[9] * s, m[10] * s};

    // An element's vertices mostly share one colour: each new colour is converted once.
    ColorRGBA32 lastIn = record.vertices[0].color;
    ColorRGBA32 lastOut = ConvertColor(lastIn, colorTable, alphaTable, r, g, b, a);
    Vector3f boundsMin = bounds.min;
    Vector3f boundsMax = bounds.max;
    for (int v = 0; v < record.vertexCount; ++v)
    {
        const UIVertex& in = record.vertices[v];
        UIVertex& o = out[v];
        o.position = m.MultiplyPoint3(in.position);
        const Vector3f& nv = in.normal;
        o.normal = Vector3f(n[0] * nv.x + n[3] * nv.y + n[6] * nv.z, n[1] * nv.x + n[4] * nv.y + n[7] * nv.z,
                            n[2] * nv.x + n[5] * nv.y + n[8] * nv.z);
        const Vector4f& t = in.tangent;
        o.tangent = Vector4f(n[0] * t.x + n[3] * t.y + n[6] * t.z, n[1] * t.x + n[4] * t.y + n[7] * t.z,
                             n[2] * t.x + n[5] * t.y + n[8] * t.z, t.w);
        o.uv0 = in.uv0;
        o.uv1 = in.uv1;
        if (!(in.color == lastIn))
        {
            lastIn = in.color;
            lastOut = ConvertColor(lastIn, colorTable, alphaTable, r, g, b, a);
        }
        o.color = lastOut;
        boundsMin = Min(boundsMin, o.position);
        boundsMax = Max(boundsMax, o.position);
    }
    bounds.min = boundsMin;
    bounds.max = boundsMax;
    bounds.any = bounds.any || record.vertexCount > 0;
}

// The batch tables, also for a run whose mesh could not be built: such batches draw nothing.
void FillBatchTables(const CanvasBatch* batches, int batchCount, CanvasBatchMesh& batchMesh)
{
    static const FastPropertyName kMainTex("_MainTex");
    batchMesh.materialIds.resize(size_t(batchCount), 0);
    batchMesh.propertyBlocks.resize(size_t(batchCount), nullptr);
    batchMesh.isNested.resize(size_t(batchCount), false);
    for (int i = 0; i < batchCount; ++i)
    {
        const CanvasBatch& batch = batches[i];
        batchMesh.materialIds[size_t(i)] = batch.isGeometry ? batch.first->material : 0;
        batchMesh.isNested[size_t(i)] = !batch.isGeometry;
        Object* object = InstanceIDToObject(batch.first->texture);
        if (object == nullptr || !object->IsDerivedFrom(kTextureClassID))
            continue;
        const Texture& texture = static_cast<const Texture&>(*object);
        ShaderPropertyBlock* block = ZOLVA_NEW(ShaderPropertyBlock, kMemBatchedGeometry)();
        block->AddTexture(kMainTex, texture.GetDimension(), texture.GetTextureID());
        batchMesh.propertyBlocks[size_t(i)] = block;
    }
}

// The entry of meshIndex, with a mesh of its own.
CanvasBatchMesh& GetBatchMeshWithMesh(CanvasBatchMeshes& meshes, uint32_t meshIndex)
{
    CanvasBatchMesh& batchMesh = meshes[meshIndex];
    if (batchMesh.mesh == nullptr)
    {
        batchMesh.mesh = CreateMeshObject(kInstantiateOrCreateFromCodeAwakeFromLoad, kMemBatchedGeometry);
        batchMesh.mesh->SetHideFlags(kBatchHideFlags);
        batchMesh.mesh->SetName("BatchedMesh");
    }
    return batchMesh;
}
} // namespace

void CanvasBatchMesh::Clear()
{
    DestroySingleObject(mesh);
    mesh = nullptr;
    materialIds = dynamic_array<InstanceID>(kMemBatchedGeometry);
    for (ShaderPropertyBlock* block : propertyBlocks)
        ZOLVA_DELETE(block, kMemBatchedGeometry);
    propertyBlocks = dynamic_array<ShaderPropertyBlock*>(kMemBatchedGeometry);
    isNested = dynamic_array<bool>(kMemBatchedGeometry);
}

namespace CanvasBatchBuilder
{
void ClearBatchMeshes(CanvasBatchMeshes& meshes)
{
    for (auto& entry : meshes)
        entry.second.Clear();
}

int SortElements(const CanvasElementRecord* records, int count, CanvasElementRecord* out)
{
    const int groupCount = (count + kDepthGroupSize - 1) / kDepthGroupSize;
    ScratchArray<SortEntry> entries{size_t(count)};
    ScratchArray<Rectf> rects{size_t(count)};
    ScratchArray<Rectf> groupRects{size_t(groupCount)};

    for (int i = 0; i < count; ++i)
    {
        const CanvasElementRecord& record = records[i];
        const Rectf& rect = record.canvasRect;
        rects[size_t(i)] = rect;
        const int group = i / kDepthGroupSize;
        // Every member extends its group's rectangle, even one excluded below.
        groupRects[size_t(group)] = i % kDepthGroupSize == 0 ? rect : Union(groupRects[size_t(group)], rect);
        SortEntry& entry = entries[size_t(i)];
        entry = SortEntry{-1, i, record.orderIndex, record.material, record.texture};
        if (!record.isNestedCanvas && (record.vertexCount == 0 || record.material == 0))
            continue;

        // An element draws above every earlier element it overlaps, except that one of the same
        // material and texture may share its depth and so its batch.
        int32_t depth = 0;
        for (int h = 0; h <= group; ++h)
        {
            if (!Overlaps(groupRects[size_t(h)], rect))
                continue;
            const int end = std::min(i, (h + 1) * kDepthGroupSize);
            for (int k = h * kDepthGroupSize; k < end; ++k)
            {
                const int32_t other = entries[size_t(k)].depth;
                if (other == -1 || !Overlaps(rects[size_t(k)], rect))
                    continue;
                depth = std::max(depth, SameMaterialAndTexture(records[k], record) ? other : other + 1);
            }
        }
        entry.depth = depth;
    }

    std::sort(entries.data(), entries.data() + count);
    int kept = 0;
    for (int i = 0; i < count; ++i)
    {
        if (entries[size_t(i)].depth != -1)
            std::memcpy(static_cast<void*>(out + kept++), &records[entries[size_t(i)].index], sizeof(CanvasElementRecord));
    }
    return kept;
}

int GroupBatches(const CanvasElementRecord* sorted, int count, CanvasBatch* out)
{
    int batchCount = 0;
    for (int i = 0; i < count;)
    {
        const CanvasElementRecord& first = sorted[i];
        CanvasBatch& batch = out[batchCount++];
        if (first.isNestedCanvas)
        {
            batch = CanvasBatch{0, &first, 1, false};
            ++i;
            continue;
        }
        int end = i;
        int32_t vertexCount = 0;
        while (end < count && !sorted[end].isNestedCanvas && SameMaterialAndTexture(sorted[end], first))
            vertexCount += sorted[end++].vertexCount;
        batch = CanvasBatch{vertexCount, &first, end - i, true};
        i = end;
    }
    return batchCount;
}

void BuildBatchMesh(const CanvasBatch* batches, int batchCount, CanvasBatchMesh& batchMesh, float canvasAlpha)
{
    int64_t vertexCount = 0;
    for (int i = 0; i < batchCount; ++i)
        vertexCount += batches[i].vertexCount;
    if (vertexCount > kMaxBatchMeshVertices)
    {
        ErrorStringMsg("Canvas element contains more than %d vertices. This is not supported", kMaxBatchMeshVertices);
        FillBatchTables(batches, batchCount, batchMesh);
        return;
    }

    Mesh& mesh = *batchMesh.mesh;
    mesh.ResizeVertices(uint32_t(vertexCount), kBatchChannels);
    mesh.SetSubMeshCount(uint32_t(batchCount), false);
    for (int i = 0; i < batchCount; ++i)
        mesh.SetIndices(nullptr, uint32_t(batches[i].vertexCount / 4 * 6), i, kPrimitiveTriangles, kIndicesReservedSilently);

    const float alpha = QuantizeCanvasAlpha(canvasAlpha);
    const bool linear = GetActiveColorSpace() == kColorSpaceLinear;

    // The stream is UIVertex records one after another; each batch's vertices follow the last.
    UIVertex* stream = reinterpret_cast<UIVertex*>(mesh.GetStridedChannel<Vector3f>(kShaderChannelVertex, kChannelFormatFloat, 3).data);
    int32_t writePosition = 0;
    BoundsAccumulator meshBounds;
    for (int i = 0; i < batchCount; ++i)
    {
        const CanvasBatch& batch = batches[i];
        if (!batch.isGeometry)
            continue;
        BoundsAccumulator bounds;
        for (int e = 0; e < batch.elementCount; ++e)
        {
            const CanvasElementRecord& record = batch.first[e];
            if (record.vertexCount == 0)
                continue;
            WriteElementVertices(record, alpha, linear, stream + writePosition, bounds);
            writePosition += record.vertexCount;
        }
        mesh.SetSubMeshBounds(i, bounds.GetAABB());
        if (bounds.any)
            meshBounds.Add(bounds);
    }

    // Quads over the whole stream: every element supplies its vertices four by four, in order
    // around each quad.
    if (uint16_t* indices = mesh.GetIndexBufferForWrite())
    {
        // Every sub-mesh holds six indices per whole quad, so the buffer ends on a quad.
        const uint32_t indexCount = mesh.GetIndexCount();
        const uint16_t pattern[6] = {0, 1, 2, 2, 3, 0};
        uint16_t* quad = indices;
        for (uint32_t v = 0; quad < indices + indexCount; v += 4, quad += 6)
        {
            for (int k = 0; k < 6; ++k)
                quad[k] = uint16_t(v + pattern[k]);
        }
    }
    for (int i = 0; i < batchCount; ++i)
        mesh.RecalculateSubMeshVertexRange(i);
    mesh.SetBounds(meshBounds.GetAABB());
    mesh.SetChannelsDirty(kBatchChannels, true);
    FillBatchTables(batches, batchCount, batchMesh);
}

void BuildBatches(const CanvasElementRecord* records, int recordCount, CanvasBatchMeshes& meshes, float canvasAlpha)
{
    ClearBatchMeshes(meshes);
    ScratchArray<CanvasElementRecord> sorted{size_t(recordCount)};
    const int kept = SortElements(records, recordCount, sorted.data());
    ScratchArray<CanvasBatch> batches{size_t(kept)};
    const int batchCount = GroupBatches(sorted.data(), kept, batches.data());

    // Runs of batches up to the vertex limit, one mesh each. A batch over the limit on its own
    // still reaches BuildBatchMesh alone, which refuses it.
    uint32_t meshIndex = 0;
    GetBatchMeshWithMesh(meshes, meshIndex);
    int runStart = 0;
    int64_t runVertices = 0;
    for (int i = 0; i < batchCount; ++i)
    {
        runVertices += batches[size_t(i)].vertexCount;
        if (runVertices <= kMaxBatchMeshVertices)
            continue;
        BuildBatchMesh(batches.data() + runStart, i - runStart, meshes[meshIndex], canvasAlpha);
        GetBatchMeshWithMesh(meshes, ++meshIndex);
        runVertices = batches[size_t(i)].vertexCount;
        runStart = i;
    }
    if (batchCount > 0)
        BuildBatchMesh(batches.data() + runStart, batchCount - runStart, meshes[meshIndex], canvasAlpha);
}
} // namespace CanvasBatchBuilder

#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "Runtime/CoreServices/Math/Vector4.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Serialization/LightProbesLayout.h"

class BaseRenderer;

// A renderer lit by realtime GI: its system and where it lies in the system's atlas.
struct RealtimeGIRendererInformation
{
    PPtr<Object> renderer;
    // Scale x, scale y, offset x, offset y of the renderer in its system's atlas.
    Vector4f dynamicLightmapSTInSystem = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    int32_t systemId = -1;
    SerializedHash128 instanceHash;

    static const char* GetTypeString() { return "RealtimeGIRendererInformation"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(renderer, "renderer");
        transfer.Transfer(dynamicLightmapSTInSystem, "dynamicLightmapSTInSystem");
        transfer.Transfer(systemId, "systemId");
        transfer.Transfer(instanceHash, "instanceHash");
    }
};

// A realtime-GI system: a run of consecutive renderer entries sharing an atlas.
struct RealtimeGISystemInformation
{
    uint32_t rendererIndex = 0;
    uint32_t rendererSize = 0;
    int32_t atlasIndex = -1;
    int32_t atlasOffsetX = 0;
    int32_t atlasOffsetY = 0;
    SerializedHash128 inputSystemHash;
    SerializedHash128 radiositySystemHash;

    static const char* GetTypeString() { return "RealtimeGISystemInformation"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(rendererIndex, "rendererIndex");
        transfer.Transfer(rendererSize, "rendererSize");
        transfer.Transfer(atlasIndex, "atlasIndex");
        transfer.Transfer(atlasOffsetX, "atlasOffsetX");
        transfer.Transfer(atlasOffsetY, "atlasOffsetY");
        transfer.Transfer(inputSystemHash, "inputSystemHash");
        transfer.Transfer(radiositySystemHash, "radiositySystemHash");
    }
};

struct RealtimeGISystemAtlasInformation
{
    int32_t atlasSize = 0;
    SerializedHash128 atlasHash;
    int32_t firstSystemId = -1;

    static const char* GetTypeString() { return "RealtimeGISystemAtlasInformation"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(atlasSize, "atlasSize");
        transfer.Transfer(atlasHash, "atlasHash");
        transfer.Transfer(firstSystemId, "firstSystemId");
    }
};

// A terrain split into numChunksInX × numChunksInY systems from firstSystemId on; chunk j is
// column j mod numChunksInX, row j div numChunksInX.
struct RealtimeGITerrainChunksInformation
{
    int32_t firstSystemId = -1;
    int32_t numChunksInX = 0;
    int32_t numChunksInY = 0;

    static const char* GetTypeString() { return "RealtimeGITerrainChunksInformation"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(firstSystemId, "firstSystemId");
        transfer.Transfer(numChunksInX, "numChunksInX");
        transfer.Transfer(numChunksInY, "numChunksInY");
    }
};

// How the scene's renderers and terrains map to realtime-GI systems and atlases, as the lightmap
// settings store it, with a renderer index rebuilt after every read. Indices read from the data
// (systems, renderers, atlases, first systems) are checked: one out of range counts as absent.
// Queries report absence by null, -1, false, 0 or the zero hash and never log. Main thread.
class RealtimeGISceneMapping
{
public:
    static const char* GetTypeString() { return "RealtimeGISceneMapping"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Renderers, "m_Renderers");
        transfer.Transfer(m_Systems, "m_Systems");
        transfer.Transfer(m_SystemAtlases, "m_SystemAtlases");
        transfer.Transfer(m_TerrainChunks, "m_TerrainChunks");
    }

    // One pair per distinct renderer instance ID, sorted; a renderer listed twice keeps its lowest index.
    void BuildRendererIndex();

    const RealtimeGIRendererInformation* FindRendererInformation(InstanceID renderer) const;
    SerializedHash128 GetInputSystemHashForRenderer(InstanceID renderer) const;
    // A terrain's first chunk's first renderer's hash, else the renderer's own, else zero.
    SerializedHash128 GetInstanceHash(InstanceID renderer) const;
    const RealtimeGIRendererInformation* GetRenderersOfSystem(int systemIndex) const;
    int GetRendererCountOfSystem(int systemIndex) const;
    void GetRadiositySystemHashes(dynamic_array<SerializedHash128>& hashes) const;
    bool FindTerrainSystem(int& systemIndex, InstanceID terrain, int* numChunksInX = nullptr,
                           int* numChunksInY = nullptr) const;
    // (1/nx, 1/ny, column/nx, row/ny) of the terrain's chunk with that system hash.
    bool GetTerrainChunkUVST(Vector4f& uvst, InstanceID terrain, const SerializedHash128& systemHash) const;
    bool GetTerrainChunkCount(int& numChunksInX, int& numChunksInY, const SerializedHash128& systemHash) const;
    int FindSystemIndex(const SerializedHash128& inputSystemHash) const;
    const RealtimeGISystemInformation* FindSystemInformation(const SerializedHash128& inputSystemHash) const;
    bool HasRadiositySystem(const SerializedHash128& radiositySystemHash) const;
    const RealtimeGISystemAtlasInformation* GetSystemAtlas(const RealtimeGISystemInformation* system) const;
    const RealtimeGISystemAtlasInformation* GetSystemAtlasForHash(const SerializedHash128& inputSystemHash) const;

    dynamic_array<RealtimeGIRendererInformation>& GetRenderers() { return m_Renderers; }
    dynamic_array<RealtimeGISystemInformation>& GetSystems() { return m_Systems; }
    dynamic_array<RealtimeGISystemAtlasInformation>& GetSystemAtlases() { return m_SystemAtlases; }
    dynamic_array<RealtimeGITerrainChunksInformation>& GetTerrainChunks() { return m_TerrainChunks; }

private:
    const RealtimeGISystemInformation* SystemAt(int index) const;
    // The first renderer of the system at index, or null.
    const RealtimeGIRendererInformation* FirstRendererOf(int systemIndex) const;

    dynamic_array<RealtimeGIRendererInformation> m_Renderers;
    dynamic_array<RealtimeGISystemInformation> m_Systems;
    dynamic_array<RealtimeGISystemAtlasInformation> m_SystemAtlases;
    dynamic_array<RealtimeGITerrainChunksInformation> m_TerrainChunks;
    std::vector<std::pair<InstanceID, int32_t>> m_RendererIndex;
};

// The renderer's scale-offset into its system's realtime lightmap: the entry's own, or for a
// statically batched renderer (whose mesh already carries its dynamic scale-offset) the entry's
// with the renderer's undone. renderer may be null.
Vector4f GetDynamicLightmapSTForRenderer(const BaseRenderer* renderer, const RealtimeGIRendererInformation& entry);

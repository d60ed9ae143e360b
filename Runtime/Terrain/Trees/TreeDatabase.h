#pragma once

#include <vector>

#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/InstanceID.h"
#include "Runtime/ObjectModel/PPtr.h"

class Material;
class TerrainData;

struct TreePrototype
{
    PPtr<GameObject> prefab;
    float bendFactor = 1.0f;

    static const char* GetTypeString() { return "TreePrototype"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(prefab, "prefab");
        transfer.Transfer(bendFactor, "bendFactor");
    }
};

// One placed tree; its position is in normalised terrain coordinates. A new one is all zero.
struct TreeInstance
{
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    float widthScale = 0.0f;
    float heightScale = 0.0f;
    float rotation = 0.0f;
    ColorRGBA32 color = ColorRGBA32(0, 0, 0, 0);
    ColorRGBA32 lightmapColor = ColorRGBA32(0, 0, 0, 0);
    int32_t index = 0;
    // Not stored: the tree renderer's squared distance to the camera.
    float distanceSquared = 0.0f;

    static const char* GetTypeString() { return "TreeInstance"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(position, "position");
        transfer.Transfer(widthScale, "widthScale");
        transfer.Transfer(heightScale, "heightScale");
        transfer.Transfer(rotation, "rotation");
        transfer.Transfer(color, "color");
        transfer.Transfer(lightmapColor, "lightmapColor");
        transfer.Transfer(index, "index");
    }
};

enum TreePrototypeKind
{
    kTreeInvalid = 0,
    kTreeMesh = 1,
    kTreeLOD = 2
};

// The run-time half of one prototype: what its prefab is, the materials the tree renderers draw
// with and the sizes billboards and culling use. Kind 0 records are empty and never drawn. The
// record owns its material copies.
struct TreePrototypeRecord
{
    InstanceID prefab = 0;
    int32_t kind = kTreeInvalid;
    InstanceID lodGroup = 0;
    InstanceID billboardRenderer = 0;
    InstanceID mesh = 0;
    std::vector<float> inverseAlphaCutoff;
    std::vector<Material*> materials;
    std::vector<ColorRGBA> colors;
    std::vector<Material*> billboardMaterials;
    float height = 0.0f;
    float top = 0.0f;
    float billboardWidth = 0.0f;
    float billboardAspect = 0.0f;
    AABB bounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    float bendFactor = 0.0f;
};

// The trees of a TerrainData; embedded in and owned by it. Stored inside the detail database's
// node, whose transfer calls TransferTrees. The prototype records are rebuilt at every load.
class TreeDatabase
{
public:
    explicit TreeDatabase(TerrainData* owner) : m_Owner(owner) {}
    TreeDatabase(const TreeDatabase&) = delete;
    TreeDatabase& operator=(const TreeDatabase&) = delete;

    std::vector<TreePrototype>& GetTreePrototypes() { return m_TreePrototypes; }
    std::vector<TreeInstance>& GetInstances() { return m_TreeInstances; }
    const std::vector<TreePrototypeRecord>& GetPrototypeRecords() const { return m_Records; }
    TerrainData* GetOwner() const { return m_Owner; }

    // Rebuilds one record per stored prototype (a failed one stays kind 0), then tells the terrain
    // data's users with flag 8.
    void RefreshPrototypes();
    // Clamps positions into the terrain and removes the instances of prototypes that do not exist,
    // reporting each such index once.
    void ValidateTrees();
    // Destroys the records' material copies.
    void Cleanup();
    // Whether any record is of a drawn kind.
    bool HasDrawnPrototypes() const;

    template<class TransferFunction>
    void TransferTrees(TransferFunction& transfer)
    {
        transfer.Transfer(m_TreeInstances, "m_TreeInstances");
        transfer.Transfer(m_TreePrototypes, "m_TreePrototypes");
    }

private:
    TerrainData* m_Owner;
    std::vector<TreePrototype> m_TreePrototypes;
    std::vector<TreeInstance> m_TreeInstances;
    std::vector<TreePrototypeRecord> m_Records;
};

// Sets a record up from a prefab (the tree renderers' rules); false leaves it as it was made,
// kind 0, with whatever it had made destroyed. Errors name the terrain data, warnings the prefab.
bool SetupTreePrototypeRecord(TreePrototypeRecord& record, GameObject* prefab, InstanceID prefabID, const TerrainData& data,
                              float bendFactor);
void DestroyTreePrototypeRecord(TreePrototypeRecord& record);

/*
 * Keeps a single settings record alive between the start-up and shut-down callbacks and draws from
 * it once per camera step. Cycling picks a candidate from the scene mapping and stores its object
 * and system hash in the record. Draw turns that hash and the texture kind into a content hash,
 * and rebuilds the owned texture only when the content hash differs from the stored one. Bounds
 * and overlay are then drawn through the functions of GIDebugDrawing.
 */
#include "Runtime/Lighting/RealtimeGI/GIDebugVisualization.h"

#include <chrono>
#include <vector>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/RealtimeGI/GIDebugDrawing.h"
#include "Runtime/Lighting/RealtimeGI/GIMetaPass.h"
#include "Runtime/Lighting/RealtimeGI/GIRuntimeManager.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/Modules/ITerrainManager.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
GIDebugVisualization* s_Visualization = nullptr;

// The pointer is cleared after the delete, so a camera step that comes later finds null and does
// nothing.
RuntimeInitCallbacks::Registration s_Registration([](void*) { s_Visualization = ZOLVA_NEW(GIDebugVisualization, kMemGI)(); },
                                                  [](void*) {
                                                      ZOLVA_DELETE(s_Visualization, kMemGI);
                                                      s_Visualization = nullptr;
                                                  },
                                                  0);

const int kRealtimeLightmap = 1;

// A steady clock, so changing the system time cannot stall or rush the cycling. Its epoch is
// arbitrary: the values are good for comparing with each other, not as dates.
double NowSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Lives only for one CycleSystem call, hence the raw pointer. The object is null when the mapping
// names one that is not loaded.
struct Candidate
{
    Object* object;
    SerializedHash128 systemHash;
};

// The scene mapping's GI renderers in order; a terrain split into chunks only at the first
// renderer of its first chunk.
std::vector<Candidate> CollectCandidates()
{
    std::vector<Candidate> candidates;
    LightmapSettings* settings = GetLightmapSettingsPtr();
    if (settings == nullptr)
        return candidates;
    const RealtimeGISceneMapping& mapping = settings->GetRealtimeGISceneMapping();
    const dynamic_array<RealtimeGIRendererInformation>& renderers = settings->GetRealtimeGISceneMapping().GetRenderers();
    const dynamic_array<RealtimeGISystemInformation>& systems = settings->GetRealtimeGISceneMapping().GetSystems();
    for (size_t i = 0; i < renderers.size(); ++i)
    {
        const RealtimeGIRendererInformation& entry = renderers[i];
        Object* object = FindLoadedObject(entry.renderer.GetInstanceID());
        int firstSystem = -1;
        // A terrain entry is dropped unless its first system points back at this very index. If a
        // terrain's chunks are entries 4 to 7 and its first system has rendererIndex 4, entry 4
        // stays and 5 to 7 are skipped. When no terrain system is found, the entry is kept.
        if (FindTerrainByInstanceID(entry.renderer.GetInstanceID()) != nullptr &&
            mapping.FindTerrainSystem(firstSystem, entry.renderer.GetInstanceID()) &&
            (firstSystem < 0 || size_t(firstSystem) >= systems.size() || systems[size_t(firstSystem)].rendererIndex != i))
            continue;
        // An entry with an out-of-range system id stays in the list with a default hash, so it
        // still takes up a step.
        const bool known = entry.systemId >= 0 && size_t(entry.systemId) < systems.size();
        candidates.push_back(Candidate{object, known ? systems[size_t(entry.systemId)].inputSystemHash : SerializedHash128()});
    }
    return candidates;
}
} // namespace

// The PPtr resolves to null if the texture has already been destroyed elsewhere, so it is not
// destroyed twice.
GIDebugVisualization::~GIDebugVisualization()
{
    if (Texture2D* built = texture)
        DestroySingleObject(built);
}

void GIDebugVisualization::CycleSystem(int step)
{
    const std::vector<Candidate> candidates = CollectCandidates();
    const int count = int(candidates.size());
    if (count <= 0)
        return;
    // The remainder lies strictly between -count and count, so one correction is enough for an
    // index that was in range. With 5 candidates, index 3 and step 4 give 7, then 2; index 1 and
    // step -4 give -3, then 2.
    int index = currentIndex + step % count;
    if (index < 0)
        index += count;
    else if (index >= count)
        index -= count;
    // The list is collected afresh each time and may have shrunk since the index was stored. Index
    // 9 with 5 candidates and step 1 gives 10, then 5, which is clamped to 4.
    index = index < 0 ? 0 : (index >= count ? count - 1 : index);
    // Stored before the null check: an unloaded candidate leaves the old target showing, but the
    // next step moves on past it.
    currentIndex = index;
    const Candidate& candidate = candidates[size_t(index)];
    if (candidate.object == nullptr)
        return;
    target = PPtr<Object>(candidate.object->GetInstanceID());
    systemHash = candidate.systemHash;
}

bool GIDebugVisualization::Draw()
{
    GIRuntimeManager* runtime = GetGIRuntimeManager();
    if (!IsPlayMode() || runtime == nullptr)
        return false;
    if (cycleEnabled && !cyclePaused)
    {
        const double now = NowSeconds();
        if (now > nextCycleTime)
        {
            // Counted from now rather than from the missed deadline, so a long gap between draws
            // causes one step and not a burst.
            nextCycleTime = now + cycleInterval;
            CycleSystem(1);
        }
    }
    if (FindLoadedObject(target.GetInstanceID()) == nullptr)
        return false;

    const GIKey hash = runtime->GetGIDebugTextureHash(systemHash, textureType);
    if (hash != textureHash)
    {
        if (Texture2D* old = texture)
            DestroySingleObject(old);
        // The stored hash is reset while no texture exists and set again after the build. It is
        // stored even if the build yields no texture, so a failing build is not repeated on each
        // draw but waits for the hash to change.
        textureHash = GIKey();
        texture = runtime->CreateGIDebugTexture(systemHash, textureType);
        textureHash = hash;
    }
    Texture2D* shown = texture;
    // The filter mode belongs to the texture, which outlives this call, so the old value is
    // remembered and put back below.
    const int previousFilterMode = shown != nullptr ? shown->GetSettings().m_FilterMode : 0;
    if (shown != nullptr)
        shown->SetFilterMode(filterMode);

    bool drew = false;
    Object* object = FindLoadedObject(target.GetInstanceID());
    if (object != nullptr && shown != nullptr)
    {
        if (MeshRenderer* renderer = FindMeshRendererByInstanceID(object->GetInstanceID()))
        {
            AABB bounds;
            renderer->GetWorldAABB(bounds);
            DrawGIBounds(bounds);
        }
        else if (ITerrainManager* terrains = FindTerrainByInstanceID(object->GetInstanceID()) != nullptr ? GetITerrainManager() : nullptr)
        {
            DrawGIBounds(terrains->GetTerrainBounds(*object));
        }
        // Scale 1 selects the fitted layout with charts. A terrain is not a Renderer, so for it
        // the overlay shows the texture alone.
        DrawGITextureOverlay(shown, kRealtimeLightmap, object, textureType, 1.0f);
        drew = true;
    }
    if (shown != nullptr)
        shown->SetFilterMode(previousFilterMode);
    return drew;
}

bool HasGIDebugVisualization()
{
    return s_Visualization != nullptr;
}

GIDebugVisualization* GetGIDebugVisualization()
{
    return s_Visualization;
}

void DrawGIDebugVisualization()
{
    if (s_Visualization != nullptr)
        s_Visualization->Draw();
}

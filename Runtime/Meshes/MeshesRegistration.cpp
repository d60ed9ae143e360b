/*
 * Connects the mesh and renderer classes to the engine in stages: RegisterMeshes is called with a
 * stage and does the work of that stage alone. The class stage hands over the class installers and
 * the shader warm-up's source of vertex declarations, the hook stage ties the renderers' pending
 * updates to scene loading, and the script stage registers the renderer bindings. No state is kept
 * here.
 */
#include "Runtime/Meshes/MeshesRegistration.h"

#include "Runtime/CoreServices/Utilities/HookTable.h"
#include "Runtime/Meshes/LOD/LODGroup.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/Renderers/BillboardAsset.h"
#include "Runtime/Meshes/Renderers/BillboardRenderer.h"
#include "Runtime/Meshes/Renderers/LineRenderer.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Meshes/Renderers/SpriteRenderer.h"
#include "Runtime/Meshes/Renderers/TrailRenderer.h"
#include "Runtime/Meshes/ScriptBindings/RendererBindings.h"
#include "Runtime/Meshes/VertexData/VertexFormat.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/Serialization/SceneLoading.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"

namespace
{
// Finds the shared vertex format for the channels in channelMask, then the declaration that fits
// the shader's sourceMap. Without a vertex format manager the result is null, which the caller has
// to accept.
VertexDeclaration* WarmUpVertexDeclaration(uint32_t channelMask, const ChannelAssigns& channels)
{
    MeshVertexFormatManager* manager = GetMeshVertexFormatManager();
    return manager != nullptr ? manager->GetVertexFormat(channelMask)->GetVertexDeclaration(channels.sourceMap)
                              : nullptr;
}
}

void RegisterMeshesClassInstallers()
{
    SetClassInstaller(Mesh::kClassID, &Mesh::InstallClassCallbacks);
    SetClassInstaller(kMeshFilterClassID, &MeshFilter::InstallClassCallbacks);
    SetWarmUpVertexDeclarationFunction(&WarmUpVertexDeclaration);
    SetClassInstaller(kRendererClassID, &Renderer::InstallClassCallbacks);
    SetClassInstaller(kMeshRendererClassID, &MeshRenderer::InstallClassCallbacks);
    SetClassInstaller(kSkinnedMeshRendererClassID, &SkinnedMeshRenderer::InstallClassCallbacks);
    SetClassInstaller(kSpriteRendererClassID, &SpriteRenderer::InstallClassCallbacks);
    SetClassInstaller(kLineRendererClassID, &LineRenderer::InstallClassCallbacks);
    SetClassInstaller(kTrailRendererClassID, &TrailRenderer::InstallClassCallbacks);
    SetClassInstaller(kLODGroupClassID, &LODGroup::InstallClassCallbacks);
    SetClassInstaller(kBillboardAssetClassID, &BillboardAsset::InstallClassCallbacks);
    SetClassInstaller(kBillboardRendererClassID, &BillboardRenderer::InstallClassCallbacks);
}

void RegisterMeshes(RegistrationStage stage)
{
    switch (stage)
    {
        case RegistrationStage::kClasses:
            RegisterMeshesClassInstallers();
            break;
        case RegistrationStage::kHooks:
            // The table is built from the current hooks with one entry changed, so that hooks set
            // before this stage are carried over.
            SetSceneLoadHooks(WithHook(GetSceneLoadHooks(), &SceneLoadHooks::updatePendingRenderers, &Renderer::ProcessPendingUpdates));
            break;
        case RegistrationStage::kScriptBindings:
            RegisterRendererScriptingBindings();
            break;
        // This subsystem has no work at the module stage.
        case RegistrationStage::kModules:
            break;
    }
}

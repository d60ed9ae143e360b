#include "Runtime/Meshes/MeshFilter.h"

#include "Runtime/CoreServices/Utilities/HookTable.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/EngineMessages.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/Serialization/RenamedFieldRegistry.h"
#include "Runtime/Serialization/TransferSlots.h"

namespace
{
constinit HookTable<MeshRendererMeshAccess> s_RendererAccess;

Component* FindMeshRenderer(const MeshFilter& filter)
{
    GameObject* gameObject = filter.GetGameObjectPtr();
    // Without the renderers' access a filter has no renderer to hand its mesh to.
    if (gameObject == nullptr || !s_RendererAccess.IsSet(&MeshRendererMeshAccess::setSharedMesh))
        return nullptr;
    return gameObject->QueryComponentExactType(kMeshRendererClassID);
}

void OnDidAddComponent(Object* receiver, int, MessageArgument&)
{
    static_cast<MeshFilter*>(receiver)->AssignMeshToRenderer();
}
}

void SetMeshRendererMeshAccess(const MeshRendererMeshAccess& access)
{
    s_RendererAccess.Set(access);
}

ZOLVA_DEFINE_TRANSFER_SLOTS(MeshFilter)

void MeshFilter::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Component::AwakeAfterLoad(mode);
    AssignMeshToRenderer();
}

void MeshFilter::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_Mesh = mesh;
    if (Component* renderer = FindMeshRenderer(*this))
        s_RendererAccess.Get().setSharedMesh(*renderer, m_Mesh);
}

void MeshFilter::AssignMeshToRenderer()
{
    Component* renderer = FindMeshRenderer(*this);
    if (renderer == nullptr)
        return;
    const MeshRendererMeshAccess& access = s_RendererAccess.Get();
    if (!s_RendererAccess.IsSet(&MeshRendererMeshAccess::getSharedMesh) ||
        access.getSharedMesh(*renderer).GetInstanceID() != m_Mesh.GetInstanceID())
        access.setSharedMesh(*renderer, m_Mesh);
}

void MeshFilter::RegisterClass()
{
    if (Object::GetClassRecord(kComponentClassID) == nullptr)
        Component::RegisterClass();
    Object::RegisterClass(kMeshFilterClassID, kComponentClassID, "MeshFilter", sizeof(MeshFilter),
                          &Object::ProduceHelper<MeshFilter>, false);
}

void MeshFilter::InitializeClass()
{
    RegisterRenamedField("MeshFilter", "m_LodMesh", "m_Mesh");
    RegisterMessageCallback(kMeshFilterClassID, kDidAddComponent, &OnDidAddComponent, kComponentClassID);
}

void MeshFilter::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kMeshFilterClassID, &MeshFilter::RegisterClass, &MeshFilter::InitializeClass,
                                   nullptr, nullptr);
}

/*
 * Keeps the drawing components of a game object on the mesh its filter names. Each kind of
 * component has a hook table of access functions, and the filter looks the component up on its own
 * game object and calls through that table, so no renderer or emitter type is needed here.
 * SetSharedMesh pushes the mesh unasked, while loading and the message about an added component
 * compare first. An access has to be installed before its component can be found.
 */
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
// The legacy mesh particle emitter's class, in the particle module above this library.
constexpr int kMeshParticleEmitterClass = 87;

// Constant-initialised, so an access installed from another source file's static initialiser finds
// the table ready.
constinit HookTable<FilterMeshAccess> s_RendererAccess;
constinit HookTable<FilterMeshAccess> s_EmitterAccess;

// The component of the filter's game object that access reaches, or null. Without its access a
// filter has no such component to hand its mesh to.
Component* FindMeshUser(const MeshFilter& filter, const HookTable<FilterMeshAccess>& access, bool exactly, int classID)
{
    GameObject* gameObject = filter.GetGameObjectPtr();
    // The setter decides whether a user exists, so callers may call it unchecked on a non-null
    // result; the getter may be missing and is tested on its own.
    if (gameObject == nullptr || !access.IsSet(&FilterMeshAccess::setSharedMesh))
        return nullptr;
    return exactly ? gameObject->QueryComponentExactType(classID) : gameObject->QueryComponentByType(classID);
}

Component* FindMeshRenderer(const MeshFilter& filter)
{
    return FindMeshUser(filter, s_RendererAccess, true, kMeshRendererClassID);
}

Component* FindMeshParticleEmitter(const MeshFilter& filter)
{
    return FindMeshUser(filter, s_EmitterAccess, false, kMeshParticleEmitterClass);
}

// Gives the user the mesh when it holds another.
void AssignWhenDifferent(Component* user, const HookTable<FilterMeshAccess>& access, PPtr<Mesh> mesh)
{
    if (user == nullptr)
        return;
    // Without a getter the held mesh is unknown, so the mesh is set regardless. Otherwise identity
    // counts, by instance ID, not mesh content.
    if (!access.IsSet(&FilterMeshAccess::getSharedMesh) || access.Get().getSharedMesh(*user).GetInstanceID() != mesh.GetInstanceID())
        access.Get().setSharedMesh(*user, mesh);
}

void OnDidAddComponent(Object* receiver, int, MessageArgument&)
{
    // The callback is registered under the mesh filter's class ID, which is what makes this cast
    // valid.
    static_cast<MeshFilter*>(receiver)->AssignMeshToRenderer();
}
}

void SetMeshRendererMeshAccess(const FilterMeshAccess& access)
{
    s_RendererAccess.Set(access);
}

void SetMeshParticleEmitterMeshAccess(const FilterMeshAccess& access)
{
    s_EmitterAccess.Set(access);
}

ZOLVA_DEFINE_TRANSFER_SLOTS(MeshFilter)

void MeshFilter::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Component::AwakeAfterLoad(mode);
    AssignMeshToRenderer();
}

void MeshFilter::SetSharedMesh(PPtr<Mesh> mesh)
{
    // Stored first, so code reached from the setters below already reads the new mesh from the
    // filter.
    m_Mesh = mesh;
    if (Component* renderer = FindMeshRenderer(*this))
        s_RendererAccess.Get().setSharedMesh(*renderer, m_Mesh);
    if (Component* emitter = FindMeshParticleEmitter(*this))
        s_EmitterAccess.Get().setSharedMesh(*emitter, m_Mesh);
}

void MeshFilter::AssignMeshToRenderer()
{
    AssignWhenDifferent(FindMeshRenderer(*this), s_RendererAccess, m_Mesh);
    AssignWhenDifferent(FindMeshParticleEmitter(*this), s_EmitterAccess, m_Mesh);
}

void MeshFilter::RegisterClass()
{
    // The filter's record names the component class as its base, so that record has to exist
    // first; another class may have registered it already.
    if (Object::GetClassRecord(kComponentClassID) == nullptr)
        Component::RegisterClass();
    Object::RegisterClass(kMeshFilterClassID, kComponentClassID, "MeshFilter", sizeof(MeshFilter),
                          &Object::ProduceHelper<MeshFilter>, false);
}

void MeshFilter::InitializeClass()
{
    // Data that still calls the field m_LodMesh loads into m_Mesh.
    RegisterRenamedField("MeshFilter", "m_LodMesh", "m_Mesh");
    RegisterMessageCallback(kMeshFilterClassID, kDidAddComponent, &OnDidAddComponent, kComponentClassID);
}

void MeshFilter::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kMeshFilterClassID, &MeshFilter::RegisterClass, &MeshFilter::InitializeClass,
                                   nullptr, nullptr);
}

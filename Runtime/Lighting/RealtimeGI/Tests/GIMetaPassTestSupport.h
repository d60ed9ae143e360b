#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"

// A mesh renderer of the mesh on a new game object, one slot per material. The game object goes
// to the front of owned, so it is destroyed before the mesh and materials the test made.
inline MeshRenderer& MakeMetaPassRenderer(Mesh& mesh, const std::vector<Material*>& materials, std::vector<InstanceID>& owned)
{
    GameObject* gameObject = CreateGameObjectWithTransform("GI");
    owned.insert(owned.begin(), gameObject->GetInstanceID());
    std::string error;
    auto* renderer = static_cast<MeshRenderer*>(AddComponent(*gameObject, kMeshRendererClassID, nullptr, &error));
    EXPECT_NE(nullptr, renderer) << error;
    renderer->SetSharedMesh(PPtr<Mesh>(&mesh));
    renderer->SetMaterialCount(int(materials.size()));
    for (size_t i = 0; i < materials.size(); ++i)
        renderer->SetMaterial(PPtr<Material>(materials[i]), int(i));
    return *renderer;
}

#include <gtest/gtest.h>

#include "Runtime/ObjectModel/ComponentRequirements.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/ObjectModel/Tests/BehaviourTestSupport.h"
#include "Runtime/ObjectModel/Tests/ObjectModelTestSupport.h"

namespace
{
std::vector<std::string> ComponentNames(GameObject& gameObject)
{
    std::vector<std::string> names;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        names.push_back(gameObject.GetComponentAtIndex(i).GetClassName());
    return names;
}

class AddComponentTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_GameObject = CreateGameObject("Obj", "Transform", nullptr);
        m_ID = m_GameObject->GetInstanceID();
    }
    void TearDown() override { DestroyObjectImmediately(FindLiveObject(m_ID), false); }

    GameObject* m_GameObject = nullptr;
    InstanceID m_ID = 0;
};

struct AddCase
{
    const char* title;
    std::vector<int> existing;
    int classID;
    const char* error; // null: succeeds
    std::vector<std::string> components;
};

TEST_F(AddComponentTest, RequirementsConflictsAndRefusals)
{
    const AddCase cases[] = {
        {"requirement added first", {}, kTextMeshClassID, nullptr, {"Transform", "MeshRenderer", "TextMesh"}},
        {"inherited requirement", {}, kHingeJoint2DClassID, nullptr, {"Transform", "Rigidbody2D", "HingeJoint2D"}},
        {"allowed twice", {kHingeJoint2DClassID}, kHingeJoint2DClassID, nullptr, {"Transform", "Rigidbody2D", "HingeJoint2D", "HingeJoint2D"}},
        {"second box collider", {kBoxColliderClassID}, kBoxColliderClassID, nullptr, {"Transform", "BoxCollider", "BoxCollider"}},
        {"filter with a source", {kAudioSourceClassID}, kAudioLowPassFilterClassID, nullptr, {"Transform", "AudioSource", "AudioLowPassFilter"}},
        {"3D body beside a 2D collider", {kBoxCollider2DClassID}, kRigidbodyClassID, "Can't add component 'Rigidbody' to Obj because it conflicts with the existing 'BoxCollider2D' derived component!", {"Transform", "BoxCollider2D"}},
        {"filter without listener or source", {}, kAudioLowPassFilterClassID, "Adding component failed. Add required component of type 'AudioListener' or 'AudioSource' to the game object 'Obj' first.", {"Transform"}},
        {"second mesh renderer", {kMeshRendererClassID}, kMeshRendererClassID, "Can't add component 'MeshRenderer' to Obj because such a component is already added to the game object!", {"Transform", "MeshRenderer"}},
        {"second transform", {}, kTransformClassID, "Can't add component 'Transform' to Obj because such a component is already added to the game object!", {"Transform"}},
        {"effector conflicts with itself", {kAreaEffector2DClassID}, kPointEffector2DClassID, "Can't add component 'PointEffector2D' to Obj because it conflicts with the existing 'AreaEffector2D' derived component!", {"Transform", "AreaEffector2D"}},
        {"requirement conflicts with existing", {kSpriteRendererClassID}, kTextMeshClassID, "Can't add component 'MeshRenderer' to Obj because it conflicts with the existing 'SpriteRenderer' derived component!", {"Transform", "SpriteRenderer"}},
        {"requirement conflicts with pending", {}, kRequiresPartnerClassID, "Can't add component 'Partner' to Obj because it conflicts with the 'RequiresPartner' derived component!", {"Transform"}},
        {"abstract class", {}, kCollider2DClassID, "Cannot add component of type 'Collider2D' because it is abstract. Add component of type that is derived from 'Collider2D' instead.", {"Transform"}},
        {"not a component", {}, kGameObjectClassID, "Can't add component because 'GameObject' is not derived from Component.", {"Transform"}},
    };
    // A requirement whose class refuses the one requiring it.
    ComponentRequirements::AddRequirement(kRequiresPartnerClassID, kPartnerClassID);
    ComponentRequirements::AddConflict(kPartnerClassID, kRequiresPartnerClassID);

    for (const AddCase& c : cases)
    {
        GameObject* gameObject = CreateGameObject("Obj", "Transform", nullptr);
        for (int existing : c.existing)
            ASSERT_NE(AddComponent(*gameObject, existing, nullptr, nullptr), nullptr) << c.title;
        std::string error;
        Component* added = AddComponent(*gameObject, c.classID, nullptr, &error);
        if (c.error == nullptr)
        {
            ASSERT_NE(added, nullptr) << c.title << ": " << error;
            EXPECT_EQ(added->GetClassID(), c.classID) << c.title;
            EXPECT_EQ(added->GetGameObjectPtr(), gameObject) << c.title;
            EXPECT_EQ(error, "") << c.title;
        }
        else
        {
            EXPECT_EQ(added, nullptr) << c.title;
            EXPECT_EQ(error, c.error) << c.title;
        }
        EXPECT_EQ(ComponentNames(*gameObject), c.components) << c.title;
        DestroyObjectImmediately(gameObject, false);
    }
}

TEST_F(AddComponentTest, RequirementTablesCoverSubclasses)
{
    EXPECT_EQ(ComponentRequirements::GetRequired(kHingeJoint2DClassID), (std::vector<int>{kTransformClassID, kRigidbody2DClassID}));
    EXPECT_EQ(ComponentRequirements::GetRequired(kHingeJointClassID), (std::vector<int>{kRigidbodyClassID}));
    EXPECT_EQ(ComponentRequirements::GetRequired(kMeshFilterClassID), (std::vector<int>{kTransformClassID}));
    EXPECT_TRUE(ComponentRequirements::GetRequired(kHookComponentClassID).empty());
    EXPECT_EQ(ComponentRequirements::GetConflicting(kBoxCollider2DClassID),
              (std::vector<int>{kRigidbodyClassID, kColliderClassID, kJointClassID, kConstantForceClassID}));
    EXPECT_EQ(ComponentRequirements::GetConflicting(kAreaEffector2DClassID),
              (std::vector<int>{kRigidbodyClassID, kColliderClassID, kEffector2DClassID}));
    EXPECT_TRUE(ComponentRequirements::AllowsMultiple(kHingeJoint2DClassID));
    EXPECT_TRUE(ComponentRequirements::AllowsMultiple(kMonoBehaviourClassID));
    // Exact IDs only.
    EXPECT_FALSE(ComponentRequirements::AllowsMultiple(kJoint2DClassID));
    EXPECT_FALSE(ComponentRequirements::AllowsMultiple(kMeshRendererClassID));
}

TEST_F(AddComponentTest, RefusedWhileTheGameObjectIsBeingDestroyed)
{
    auto* hook = static_cast<HookComponent*>(AddComponent(*m_GameObject, kHookComponentClassID, nullptr, nullptr));
    std::string error = "unset";
    Component* added = reinterpret_cast<Component*>(1);
    hook->m_OnWillBeDestroyed = [&] { added = AddComponent(*m_GameObject, kLightClassID, nullptr, &error); };
    DestroyObjectImmediately(m_GameObject, false);
    EXPECT_EQ(added, nullptr);
    EXPECT_EQ(error, "Can't add component to object that is being destroyed.");
    EXPECT_EQ(FindLiveObject(m_ID), nullptr);
}

TEST_F(AddComponentTest, ByName)
{
    struct NameCase
    {
        const char* name;
        const char* error;
    };
    const NameCase cases[] = {
        {"ZolvaEngine.Light", nullptr},
        {"MeshFilter", nullptr},
        {"NoSuchThing", "Can't add component because class 'NoSuchThing' doesn't exist!"},
        {"GameObject", "Can't add component because 'GameObject' is not derived from Component."},
    };
    for (const NameCase& c : cases)
    {
        std::string error;
        Component* added = AddComponentByName(*m_GameObject, c.name, &error);
        if (c.error == nullptr)
        {
            ASSERT_NE(added, nullptr) << c.name << ": " << error;
            EXPECT_STREQ(c.name + (strncmp(c.name, "ZolvaEngine.", 12) == 0 ? 12 : 0), added->GetClassName());
        }
        else
        {
            EXPECT_EQ(added, nullptr) << c.name;
            EXPECT_EQ(error, c.error) << c.name;
        }
    }
}

TEST_F(AddComponentTest, CreatedGameObjectsAreActiveBeforeTheirComponents)
{
    GameObject* made = CreateGameObject("Made", "Transform", "ZolvaEngine.Light", nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->GetName(), "Made");
    EXPECT_TRUE(made->IsActive());
    EXPECT_EQ(ComponentNames(*made), (std::vector<std::string>{"Transform", "Light"}));
    EXPECT_TRUE(static_cast<Behaviour&>(made->GetComponentAtIndex(1)).IsAddedToManager());
    DestroyObjectImmediately(made, false);

    GameObject* hidden = CreateGameObjectWithHideFlags("Hidden", false, 1, "Transform", "Light", nullptr);
    EXPECT_FALSE(hidden->IsActive());
    EXPECT_EQ(hidden->GetHideFlags(), 1);
    EXPECT_EQ(hidden->GetComponentAtIndex(1).GetHideFlags(), 1);
    EXPECT_FALSE(static_cast<Behaviour&>(hidden->GetComponentAtIndex(1)).IsAddedToManager());
    DestroyObjectImmediately(hidden, false);

    GameObject* unnamed = CreateGameObjectWithTransform(nullptr);
    EXPECT_STREQ(unnamed->GetName(), "New Game Object");
    EXPECT_EQ(ComponentNames(*unnamed), std::vector<std::string>{"Transform"});
    DestroyObjectImmediately(unnamed, false);
}

TEST_F(AddComponentTest, AddingByNameLogsEachFailure)
{
    LogCapture capture;
    GameObject::AddComponentsByName(*m_GameObject, "Light", "Missing", "Light", nullptr);
    std::string log = capture.Take();
    EXPECT_NE(log.find("Can't add component because class 'Missing' doesn't exist!"), std::string::npos) << log;
    EXPECT_NE(log.find("Can't add component 'Light' to Obj because such a component is already added to the game object!"), std::string::npos) << log;
    EXPECT_EQ(ComponentNames(*m_GameObject), (std::vector<std::string>{"Transform", "Light"}));
}
} // namespace

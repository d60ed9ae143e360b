/*
 * Checks lookups in the object hierarchy: by name or path, by tag, by component class and by
 * relative path, plus the text forms of objects and the remaining time estimate. The fixture
 * builds one small tree with an inactive branch, and the tests query it and compare against its
 * members, adding more objects where they need them. Make attaches an object to a parent or
 * records it as a root, and TearDown destroys only the recorded roots. Tables of rows name the
 * expected object by pointer to member, which is resolved against the running fixture.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/GameObjectUtilityFind.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/ObjectModel/Tests/BehaviourTestSupport.h"
#include "Runtime/ObjectModel/Tests/ObjectModelTestSupport.h"
#include "Runtime/ObjectModel/Transform.h"

namespace
{
class FindTest : public testing::Test
{
public:
    void SetUp() override
    {
        // Root
        //   Child
        //     Leaf
        //     Hidden (inactive)
        //       Deep
        //   Sibling
        // Other
        //   Child
        m_Root = Make("Root");
        m_Child = Make("Child", m_Root);
        m_Leaf = Make("Leaf", m_Child);
        // Hidden comes after Leaf under Child, and the component query test relies on this sibling
        // order.
        m_Hidden = Make("Hidden", m_Child);
        m_Deep = Make("Deep", m_Hidden);
        m_Sibling = Make("Sibling", m_Root);
        m_Other = Make("Other");
        m_OtherChild = Make("Child", m_Other);
        // Deep is never switched off itself, so it is inactive only through Hidden. That lets the
        // tests tell an inactive object from one below an inactive parent.
        m_Hidden->SetActive(false);
    }
    void TearDown() override
    {
        // The objects are looked up again by ID because a test may have destroyed a root itself,
        // as the message test does with its victim. A stored pointer would dangle there.
        for (InstanceID id : m_Roots)
            DestroyObjectImmediately(FindLiveObject(id), false);
    }

    // Without a parent the object is recorded in m_Roots, so a test can call this freely and leave
    // cleanup to TearDown. A child is not recorded and depends on its root for its destruction.
    GameObject* Make(const char* name, GameObject* parent = nullptr)
    {
        GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
        if (parent != nullptr)
            gameObject->GetTransform()->SetParent(parent->GetTransform());
        else
            m_Roots.push_back(gameObject->GetInstanceID());
        return gameObject;
    }

    // Passes null through, so an absent game object compares equal to a lookup that found nothing.
    static Transform* T(GameObject* gameObject) { return gameObject != nullptr ? gameObject->GetTransform() : nullptr; }

    std::vector<InstanceID> m_Roots;
    GameObject* m_Root;
    GameObject* m_Child;
    GameObject* m_Leaf;
    GameObject* m_Hidden;
    GameObject* m_Deep;
    GameObject* m_Sibling;
    GameObject* m_Other;
    GameObject* m_OtherChild;
};

TEST_F(FindTest, FindByNameAndPath)
{
    struct Row
    {
        const char* path;
        // The table names fixture fields rather than objects, and the loop reads them with
        // this->*.
        GameObject* FindTest::*expected; // null member: nothing found
    };
    // A leading slash anchors the path at a root: "/Leaf" fails because Leaf is no root, while
    // "Leaf" is found at depth. "Child/Hidden" fails because Hidden is the first level below the
    // match, but "/Root/Child/Hidden" succeeds because that first level is Child, which is active.
    const Row rows[] = {
        {"/Root/Child", &FindTest::m_Child},
        {"/Root/Child/Leaf", &FindTest::m_Leaf},
        {"Root/Sibling", &FindTest::m_Sibling},
        {"/Other/Child", &FindTest::m_OtherChild},
        {"Leaf", &FindTest::m_Leaf},
        {"/Leaf", nullptr},
        // Only the first level below the matched game object must be active.
        {"Child/Hidden", nullptr},
        {"Child/Hidden/Deep", nullptr},
        {"/Root/Child/Hidden", &FindTest::m_Hidden},
        {"/Root/Child/Hidden/Deep", &FindTest::m_Deep},
        {"", nullptr},
        {"/", nullptr},
        {"Nobody", nullptr},
        // The name only has to be a prefix: "RootSibling" is Root with the child path "Sibling".
        {"RootSibling", &FindTest::m_Sibling},
    };
    for (const Row& row : rows)
    {
        Transform* expected = row.expected != nullptr ? T(this->*row.expected) : nullptr;
        EXPECT_EQ(GameObject::Find(row.path), expected) << row.path;
    }
    // Either game object named Child may answer a bare name.
    Transform* child = GameObject::Find("Child");
    EXPECT_TRUE(child == T(m_Child) || child == T(m_OtherChild));
}

// Names are matched as prefixes, and an empty name is a prefix of every path. If unnamed objects
// took part, "/Stray" would match the unnamed root and go on to its child. The bare name still
// finds Stray directly.
TEST_F(FindTest, UnnamedGameObjectsMatchNoPath)
{
    GameObject* unnamed = Make("");
    GameObject* below = Make("Stray", unnamed);
    EXPECT_EQ(GameObject::Find("/Stray"), nullptr);
    EXPECT_EQ(GameObject::Find("Stray"), T(below));
}

TEST_F(FindTest, RelativePaths)
{
    struct Row
    {
        GameObject* FindTest::*from;
        const char* path;
        bool activeOnly;
        GameObject* FindTest::*expected;
    };
    // With activeOnly only the first step is checked: "Hidden/Deep" from Child stops at Hidden,
    // yet "Child/Hidden/Deep" from Root passes because Child is active. A root has no parent, so
    // "../Other" cannot reach another root. A leading slash ignores the starting object, and "."
    // has no special meaning.
    const Row rows[] = {
        {&FindTest::m_Child, "", true, &FindTest::m_Child},
        {&FindTest::m_Child, "..", true, &FindTest::m_Root},
        {&FindTest::m_Child, "../Sibling", true, &FindTest::m_Sibling},
        {&FindTest::m_Root, "..", true, nullptr},
        {&FindTest::m_Root, "../Other", true, nullptr},
        {&FindTest::m_Child, "Hidden", true, nullptr},
        {&FindTest::m_Child, "Hidden", false, &FindTest::m_Hidden},
        {&FindTest::m_Child, "Hidden/Deep", true, nullptr},
        {&FindTest::m_Root, "Child/Hidden/Deep", true, &FindTest::m_Deep},
        {&FindTest::m_Leaf, "/Other/Child", true, &FindTest::m_OtherChild},
        {&FindTest::m_Root, ".", true, nullptr},
    };
    for (const Row& row : rows)
    {
        Transform* expected = row.expected != nullptr ? T(this->*row.expected) : nullptr;
        EXPECT_EQ(FindRelativeTransformWithPath(*T(this->*row.from), row.path, row.activeOnly), expected) << row.path;
    }
}

TEST_F(FindTest, PathsNestedBeyondTheLimitResolveToNull)
{
    GameObject* top = Make("Top");
    GameObject* parent = top;
    std::string path;
    // The objects for all 2001 levels really exist, so the null result below comes from the depth
    // limit and not from a name that is not there.
    for (int depth = 0; depth < 2001; ++depth)
    {
        parent = Make("n", parent);
        path += depth == 0 ? "n" : "/n";
    }
    EXPECT_EQ(FindRelativeTransformWithPath(*T(top), path.c_str(), false), nullptr);
    // Cutting four characters removes two "/n" steps and leaves 1999 levels, which still resolve.
    // A depth of exactly 2000 is not covered.
    std::string shorter = path.substr(0, path.size() - 4);
    EXPECT_NE(FindRelativeTransformWithPath(*T(top), shorter.c_str(), false), nullptr);
}

TEST_F(FindTest, HierarchyPaths)
{
    EXPECT_EQ(GetPathTo(T(m_Leaf), T(m_Root)), "Child/Leaf");
    // The second argument is left out of the path. When it is not an ancestor, the walk runs up to
    // the root and includes it.
    EXPECT_EQ(GetPathTo(T(m_Leaf), T(m_Other)), "Root/Child/Leaf");
    EXPECT_EQ(GetPathTo(T(m_Leaf), T(m_Leaf)), "");
    EXPECT_EQ(GetPathTo(nullptr, T(m_Root)), "");
    EXPECT_EQ(GetHierarchyPath(m_Deep), "Root/Child/Hidden/Deep");
    EXPECT_EQ(GetHierarchyPath(T(m_Leaf)), "Root/Child/Leaf");
    EXPECT_EQ(GetHierarchyPath(nullptr), "");
    EXPECT_EQ(GetHierarchyPathForMessage(m_Root), "Scene hierarchy path \"Root\"");
    EXPECT_EQ(GetHierarchyPathForMessage(nullptr), "");
}

TEST_F(FindTest, TagsAndTheMainCamera)
{
    const int kMainCameraTag = 5;
    EXPECT_EQ(FindMainCameraComponent(), nullptr);
    GameObject* disabledCamera = Make("Disabled");
    auto* off = static_cast<Behaviour*>(AddComponent(*disabledCamera, kCameraClassID, nullptr, nullptr));
    // The disabled camera is created and tagged first, so a search that took the first tagged
    // camera without looking at its enabled state could return the wrong one.
    off->SetEnabled(false);
    GameObject* camera = Make("Camera");
    Component* on = AddComponent(*camera, kCameraClassID, nullptr, nullptr);
    for (GameObject* tagged : {disabledCamera, camera})
    {
        tagged->SetTag(kMainCameraTag);
        // Active objects are kept in separate lists for tagged and untagged ones, so the node is
        // updated once the tag has changed.
        tagged->UpdateActiveGONode();
    }
    std::vector<GameObject*> found;
    CollectActiveGameObjectsWithTag(kMainCameraTag, found);
    // Both count here, since only the component of the first one is disabled and its game object
    // is active.
    EXPECT_EQ(found.size(), 2u);
    EXPECT_EQ(FindMainCameraComponent(), on);
    // Tagged objects are searched first.
    EXPECT_EQ(GameObject::Find("Camera"), T(camera));
}

TEST_F(FindTest, ComponentQueries)
{
    Component* rootLight = AddComponent(*m_Root, kLightClassID, nullptr, nullptr);
    Component* hiddenLight = AddComponent(*m_Hidden, kLightClassID, nullptr, nullptr);
    Component* deepLight = AddComponent(*m_Deep, kLightClassID, nullptr, nullptr);

    EXPECT_EQ(GetComponentInParents(*m_Leaf, kLightClassID), rootLight);
    EXPECT_EQ(GetComponentInParents(*m_Deep, kLightClassID), deepLight);
    // The parent search compares exact classes, so the light on Root does not answer for its base
    // class. GetComponentWithScriptClass accepts derived classes and returns that same light.
    EXPECT_EQ(GetComponentInParents(*m_Leaf, kBehaviourClassID), nullptr);
    EXPECT_EQ(GetComponentWithScriptClass(*m_Root, kBehaviourClassID, nullptr), rootLight);

    std::vector<Component*> list;
    // The flag decides whether inactive objects are included. With false, the lights on Hidden and
    // Deep are skipped.
    GetComponentsInChildrenActiveOnly(*m_Root, false, kBehaviourClassID, list);
    EXPECT_EQ(list, std::vector<Component*>{rootLight});
    list.clear();
    GetComponentsInChildrenActiveOnly(*m_Root, true, kBehaviourClassID, list);
    EXPECT_EQ(list, (std::vector<Component*>{rootLight, hiddenLight, deepLight}));
    list.clear();
    GetComponentsInChildrenByType(*m_Child, kComponentClassID, list);
    // The order is depth first, parent before children, and list order within one object. Inactive
    // objects are included without a flag.
    EXPECT_EQ(list, (std::vector<Component*>{T(m_Child), T(m_Leaf), T(m_Hidden), hiddenLight, T(m_Deep), deepLight}));
    list.clear();
    GetComponentsInChildrenExactType(*m_Root, kBehaviourClassID, list);
    EXPECT_TRUE(list.empty());
}

TEST_F(FindTest, MessagesReachOnlyLiveActiveGameObjects)
{
    RecordedEvents().clear();
    GameObject* active = Make("Active");
    AddRecorder(*active, "active");
    AddRecorder(*m_Hidden, "hidden");
    GameObject* victim = Make("Victim");
    AddRecorder(*victim, "victim");
    MessageArgument argument;
    DestroyObjectImmediately(victim, false);
    // Cleared again after the destruction, because recorders also log events such as deactivation,
    // and only the broadcast is to be compared.
    RecordedEvents().clear();
    SendMessageToAllActiveGameObjects(kLayersChanged, argument);
    EXPECT_EQ(RecordedEvents(), std::vector<std::string>{"message:OnLayersChanged:active"});
}

TEST_F(FindTest, TextForms)
{
    GameObject* sun = Make("Sun");
    Component* light = AddComponent(*sun, kLightClassID, nullptr, nullptr);
    EXPECT_EQ(ObjectToString(light), "Sun (ZolvaEngine.Light)");
    EXPECT_EQ(ObjectToString(sun), "Sun (ZolvaEngine.GameObject)");
    EXPECT_EQ(ObjectToString(nullptr), "null");

    double now = GetRealTimeSeconds();
    // The arguments are the amount done, the total and the start time. Finished work needs no more
    // time.
    RemainingTimeEstimate finished = EstimateRemainingTime(10, 10, now - 1.0);
    EXPECT_EQ(finished.seconds, 0.0);
    EXPECT_EQ(finished.difference, 0.0);
    RemainingTimeEstimate over = EstimateRemainingTime(12, 10, now - 1.0);
    EXPECT_EQ(over.remaining, 0.0);
    // The difference is total minus done, 10 - 12 = -2, and keeps its sign, while remaining is
    // held at 0.
    EXPECT_EQ(over.difference, -2.0);
    // With nothing done there is no rate to project from, so the estimate is infinite.
    EXPECT_TRUE(std::isinf(EstimateRemainingTime(0, 10, now).seconds));
    // Five units took 100 seconds and five are left, so another 100 seconds are expected. The
    // tolerance covers the time that passes between the two clock readings.
    RemainingTimeEstimate half = EstimateRemainingTime(5, 10, now - 100.0);
    EXPECT_NEAR(half.seconds, 100.0, 1.0);
}
} // namespace

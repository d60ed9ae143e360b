/*
 * Exercises Transform hierarchies: poses and matrices through parent chains, the change messages
 * that setters and reparenting send, and the repair of damaged links. Expected world matrices are
 * computed apart from the class, and messages are compared as recorded text, so both their order
 * and their change masks are pinned. World matrices are cached while positions are found by
 * walking up the parents, so many tests read the matrix once to fill the cache, make a change, and
 * then compare the two. Deferred setters store a value without announcing it; a later call on an
 * ancestor has to deliver or settle it.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/CoreServices/Math/Rotations.h"
#include "Runtime/ObjectModel/Tests/TransformTestSupport.h"

namespace
{
using Events = std::vector<std::string>;

// One level of a chain in local terms, with the rotation in degrees so that the tables stay
// readable.
struct Pose
{
    Vector3f position;
    Vector3f eulerDegrees;
    Vector3f scale;
};

// EulerToQuaternion takes radians; the factor is pi / 180.
Quaternionf EulerDegrees(const Vector3f& degrees)
{
    return EulerToQuaternion(degrees * 0.017453294f);
}

// Local-to-world of a chain computed level by level, root first, independent of the cache.
Matrix4x4f ReferenceMatrix(const std::vector<Pose>& chain)
{
    Matrix4x4f world;
    world.SetIdentity();
    for (const Pose& pose : chain)
    {
        Matrix4x4f local;
        local.SetTRS(pose.position, EulerDegrees(pose.eulerDegrees), pose.scale);
        // Multiplying on the right applies the child's matrix to a point before its parent's,
        // which is why the chain has to be given root first.
        world *= local;
    }
    return world;
}

TEST(TransformScaleKind, ClassifiesScales)
{
    struct Case
    {
        Vector3f scale;
        int kind;
    };
    // A scale counts as negative when an odd number of axes is negative, which mirrors the object:
    // {-1, 2, 3} has one. In {-1, -2, 3} two negatives cancel and the scale is merely non-uniform.
    // 1.00005 is close enough to 1 to count as no scale, and a zero axis makes the scale
    // non-uniform.
    const Case cases[] = {
        {{1, 1, 1}, kNoScaleTransform},
        {{1, 1.00005f, 1}, kNoScaleTransform},
        {{2, 2, 2}, kUniformScaleTransform},
        {{-1, -1, -1}, kNegativeScaleTransform},
        {{1, 2, 3}, kNonUniformScaleTransform},
        {{-1, 2, 3}, kNegativeScaleTransform},
        {{-1, -2, 3}, kNonUniformScaleTransform},
        {{0, 1, 1}, kNonUniformScaleTransform},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Transform::ClassifyScale(c.scale), c.kind) << c.scale.x << "," << c.scale.y << "," << c.scale.z;
}

TEST_F(TransformHierarchyTest, CombinedKindOfAChain)
{
    struct Case
    {
        std::vector<Vector3f> scales; // root first
        int kind;
    };
    // Kinds combine along the chain. Two negative levels cancel, but the result is called
    // non-uniform instead of going back to no scale. The last case has three negative levels, an
    // odd number, so it stays negative in spite of the uniform 2 between them.
    const Case cases[] = {
        {{{1, 1, 1}, {1, 1, 1}}, kNoScaleTransform},
        {{{2, 2, 2}, {1, 1, 1}}, kUniformScaleTransform},
        {{{2, 2, 2}, {1, 2, 1}}, kNonUniformScaleTransform},
        {{{-1, -1, -1}, {1, 1, 1}}, kNegativeScaleTransform},
        {{{-1, -1, -1}, {-1, -1, -1}}, kNonUniformScaleTransform},
        {{{-1, -1, -1}, {2, 2, 2}, {-1, -1, -1}, {-1, 1, 1}}, kNegativeScaleTransform},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        // Each new link becomes the parent of the next, so after the loop parent is the leaf.
        Transform* parent = nullptr;
        for (const Vector3f& scale : cases[i].scales)
        {
            parent = Make("Link", parent);
            parent->SetLocalScale(scale);
        }
        Matrix4x4f matrix;
        Vector3f position;
        Quaternionf rotation;
        // The matrix path and the pose path work out the kind separately and must agree.
        EXPECT_EQ(parent->CalculateTransformMatrix(matrix), cases[i].kind) << "case " << i;
        EXPECT_EQ(parent->GetPositionRotationScaleKind(position, rotation), cases[i].kind) << "case " << i;
        // Cached on the second call.
        EXPECT_EQ(parent->CalculateTransformMatrix(matrix), cases[i].kind) << "case " << i;
    }
}

TEST_F(TransformHierarchyTest, WorldPoseThroughHierarchies)
{
    struct Case
    {
        std::vector<Pose> chain; // root first; the last is the leaf
        Vector3f worldPosition;
    };
    // Scale applies first, then rotation, then position. In the fourth case (1, 0, 0) is scaled to
    // (2, 0, 0), turned 90 degrees about z to (0, 2, 0) and moved to (0, 2, 5). In the fifth the
    // leaf's (1, 0, 0) becomes (0, 3, 1) in the root's space, which the turn about y takes to (1,
    // 3, 0) and the root's position to (11, 3, 0).
    const Case cases[] = {
        {{{{1, 2, 3}, {0, 0, 0}, {1, 1, 1}}, {{1, 0, 0}, {0, 0, 0}, {1, 1, 1}}}, {2, 2, 3}},
        {{{{0, 0, 0}, {0, 0, 90}, {1, 1, 1}}, {{1, 0, 0}, {0, 0, 0}, {1, 1, 1}}}, {0, 1, 0}},
        {{{{0, 0, 0}, {0, 0, 0}, {2, 2, 2}}, {{1, 1, 0}, {0, 0, 0}, {1, 1, 1}}}, {2, 2, 0}},
        {{{{0, 0, 5}, {0, 0, 90}, {2, 1, 1}}, {{1, 0, 0}, {0, 0, 0}, {1, 1, 1}}}, {0, 2, 5}},
        {{{{10, 0, 0}, {0, 90, 0}, {1, 1, 1}}, {{0, 0, 1}, {0, 0, 90}, {3, 3, 3}}, {{1, 0, 0}, {0, 0, 0}, {1, 1, 1}}},
         {11, 3, 0}},
        {{{{0, 0, 0}, {0, 0, 0}, {-1, -1, -1}}, {{1, 2, 3}, {0, 0, 0}, {1, 1, 1}}}, {-1, -2, -3}},
    };
    // Three different components with mixed signs, so that swapped axes or a lost sign would show.
    const Vector3f probe(0.5f, -2.0f, 4.0f);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const std::string label = "case " + std::to_string(i);
        Transform* leaf = nullptr;
        Quaternionf expectedRotation = Quaternionf::identity();
        for (const Pose& pose : cases[i].chain)
        {
            leaf = Make("Link", leaf);
            leaf->SetLocalTRS(pose.position, EulerDegrees(pose.eulerDegrees), pose.scale);
            // The world rotation is the product of the local rotations alone; scales do not enter
            // it, not even the negative one in the last case.
            expectedRotation = expectedRotation * EulerDegrees(pose.eulerDegrees);
        }
        const Matrix4x4f reference = ReferenceMatrix(cases[i].chain);

        ExpectNear(leaf->GetPosition(), cases[i].worldPosition, 1e-5f, label + " position");
        const Quaternionf rotation = leaf->GetRotation();
        // A quaternion and its negation are the same rotation, so the sign of the dot product is
        // ignored.
        EXPECT_NEAR(std::fabs(Dot(rotation, expectedRotation)), 1.0f, 1e-5f) << label;
        ExpectMatrixNear(leaf->GetLocalToWorldMatrix(), reference, 1e-5f, label + " local-to-world");
        ExpectNear(leaf->TransformPoint(probe), reference.MultiplyPoint3(probe), 1e-4f, label + " TransformPoint");
        ExpectNear(leaf->InverseTransformPoint(leaf->TransformPoint(probe)), probe, 1e-4f, label + " round trip");

        Matrix4x4f product;
        MultiplyMatrices3x4(leaf->GetWorldToLocalMatrix(), leaf->GetLocalToWorldMatrix(), product);
        EXPECT_TRUE(product.IsIdentity(1e-4f)) << label << " world-to-local";

        // Directions are turned but neither scaled nor moved, so the rotation alone predicts the
        // result.
        ExpectNear(leaf->TransformDirection(Vector3f(1, 0, 0)), RotateVectorByQuat(expectedRotation, Vector3f(1, 0, 0)),
                   1e-5f, label + " direction");
        ExpectNear(leaf->InverseTransformDirection(leaf->TransformDirection(probe)), probe, 1e-4f, label + " direction back");
    }
}

TEST_F(TransformHierarchyTest, MatrixCacheFollowsChangesThroughDeepChains)
{
    // Deeper than the walk's fixed stack, so the upper part goes through recursion.
    std::vector<Pose> chain;
    std::vector<Transform*> links;
    Transform* parent = nullptr;
    for (int level = 0; level < 40; ++level)
    {
        // Turning about z and scaling along z commute, so the small scales at levels 0, 10, 20 and
        // 30 do not shear the chain.
        Pose pose{{0.1f * float(level), 1.0f, 0.0f}, {0.0f, 0.0f, float(level % 7)}, {1.0f, 1.0f, level % 10 == 0 ? 1.01f : 1.0f}};
        parent = Make("Deep", parent);
        parent->SetLocalTRS(pose.position, EulerDegrees(pose.eulerDegrees), pose.scale);
        chain.push_back(pose);
        links.push_back(parent);
    }
    // This read also fills the leaf's cached matrix. Without it, a change that failed to
    // invalidate the cache would go unnoticed below.
    ExpectMatrixNear(parent->GetLocalToWorldMatrix(), ReferenceMatrix(chain), 1e-3f, "fresh");

    // A change in the middle reaches the leaf's cache through the announcement.
    chain[20].position = Vector3f(5.0f, -3.0f, 2.0f);
    links[20]->SetLocalPosition(chain[20].position);
    ExpectMatrixNear(parent->GetLocalToWorldMatrix(), ReferenceMatrix(chain), 1e-3f, "after change");
    ExpectNear(parent->GetPosition(), parent->GetLocalToWorldMatrix().GetPosition(), 1e-3f, "walk and matrix agree");
}

TEST_F(TransformHierarchyTest, SettersAnnounceTheirMasks)
{
    struct Case
    {
        const char* name;
        void (*change)(Transform& root, Transform& child);
        Events events;
    };
    // The number at the end of a message is a change mask. Position gives 1 and rotation 2, but a
    // turned root reaches its children as 3 because it moves them as well. Setting a scale at once
    // announces 11, which is 8 on top of 3, even where position and rotation stay the same. A new
    // sibling order gives 128. Setting an equal value sends nothing, and (0, 0, 0, 2) counts as
    // equal because it normalises to the identity.
    const Case cases[] = {
        {"position", [](Transform& root, Transform&) { root.SetLocalPosition(Vector3f(1, 0, 0)); }, {"message:OnTransformChanged:root:1", "message:OnTransformChanged:child:1", "message:OnTransformChanged:sibling:1"}},
        {"same position", [](Transform& root, Transform&) { root.SetLocalPosition(Vector3f(0, 0, 0)); }, {}},
        {"rotation", [](Transform& root, Transform&) { root.SetLocalRotation(EulerDegrees(Vector3f(0, 30, 0))); }, {"message:OnTransformChanged:root:2", "message:OnTransformChanged:child:3", "message:OnTransformChanged:sibling:3"}},
        {"same rotation", [](Transform& root, Transform&) { root.SetLocalRotation(Quaternionf(0, 0, 0, 2)); }, {}},
        {"scale", [](Transform& root, Transform&) { root.SetLocalScale(Vector3f(2, 2, 2)); }, {"message:OnTransformChanged:root:11", "message:OnTransformChanged:child:11", "message:OnTransformChanged:sibling:11"}},
        {"TRS keeping scale",
         [](Transform& root, Transform&) { root.SetLocalTRS(Vector3f(1, 1, 1), Quaternionf::identity(), Vector3f(1, 1, 1)); },
         {"message:OnTransformChanged:root:3", "message:OnTransformChanged:child:3", "message:OnTransformChanged:sibling:3"}},
        {"TRS with scale",
         [](Transform& root, Transform&) { root.SetLocalTRS(Vector3f(0, 0, 0), Quaternionf::identity(), Vector3f(1, 3, 1)); },
         {"message:OnTransformChanged:root:11", "message:OnTransformChanged:child:11",
          "message:OnTransformChanged:sibling:11"}},
        {"world position and rotation",
         [](Transform&, Transform& child) { child.SetPositionAndRotation(Vector3f(0, 0, 1), Quaternionf::identity()); },
         {"message:OnTransformChanged:child:3"}},
        {"deferred then flushed",
         [](Transform& root, Transform& child) {
             child.SetLocalRotationDeferred(EulerDegrees(Vector3f(10, 0, 0)));
             root.SetLocalPositionDeferred(Vector3f(0, 0, 1e-6f)); // below the threshold: not stored
             root.SendChangedToChildren();
         },
         {"message:OnTransformChanged:child:2"}},
        {"deferred on both",
         [](Transform& root, Transform& child) {
             // The child's own pending scale joins what comes down from the root: 8 | 1 = 9. The
             // sibling receives just the root's 1.
             child.SetLocalScaleDeferred(Vector3f(2, 1, 1));
             root.SetLocalPositionDeferred(Vector3f(0, 4, 0));
             root.SendChangedToChildren();
         },
         {"message:OnTransformChanged:root:1", "message:OnTransformChanged:child:9", "message:OnTransformChanged:sibling:1"}},
        {"sibling order", [](Transform&, Transform& child) { child.SetSiblingIndex(1, true); }, {"message:OnTransformChanged:child:128", "message:OnTransformParentChanged:child"}},
    };
    for (const Case& c : cases)
    {
        // A new hierarchy for each case, so that every change starts from the identity pose.
        Transform* root = Make("root");
        Transform* child = Make("child", root);
        Make("sibling", root);
        c.change(*root, *child);
        EXPECT_EQ(RecordedEvents(), c.events) << c.name;
        RecordedEvents().clear();
    }
}

// Announcing deferred changes without messages does what SendChangedToChildren does when nothing
// below the root listens for changes and the root does not listen to changes of its own, and
// leaves everything to it otherwise.
TEST_F(TransformHierarchyTest, DeferredChangesAnnouncedWithoutMessagesOnlyWhenNoneIsDue)
{
    struct Case
    {
        const char* name;
        // The one transform that listens, or none.
        int listening;
        // Whether the root gets a pending position in addition to the child's pending rotation.
        bool rootDeferred;
        bool announced;
        // What SendChangedToChildren sends afterwards with every transform listening.
        Events afterwards;
    };
    // The values are positions in the array of transforms built below; kNobody is 4 and matches
    // none of them.
    enum
    {
        kRoot,
        kChild,
        kGrandchild,
        kSibling,
        kNobody
    };
    // The child was rotated, mask 2. The grandchild sits off its origin and is moved by that as
    // well, mask 3.
    const Events belowTheChild = {"message:OnTransformChanged:child:2", "message:OnTransformChanged:grandchild:3"};
    // The root's position, 1, joins the child's rotation, 2, to give 3; the sibling has no change
    // of its own and gets 1.
    const Events belowTheRoot = {"message:OnTransformChanged:root:1", "message:OnTransformChanged:child:3",
                                 "message:OnTransformChanged:grandchild:3", "message:OnTransformChanged:sibling:1"};
    // A listener anywhere below the root is enough for a refusal, even a sibling that the change
    // does not reach. A listener on the root matters only when the root itself changed.
    const Case cases[] = {
        {"nobody listens", kNobody, false, true, {}},
        {"the root changed and nobody listens", kNobody, true, true, {}},
        {"the root listens above the change", kRoot, false, true, {}},
        {"the root listens and changed", kRoot, true, false, belowTheRoot},
        {"the changed transform listens", kChild, false, false, belowTheChild},
        {"a grandchild listens below it", kGrandchild, false, false, belowTheChild},
        {"a sibling listens beside it", kSibling, false, false, belowTheChild},
    };
    for (const Case& c : cases)
    {
        Transform* root = Make("root");
        Transform* child = Make("child", root);
        Transform* grandchild = Make("grandchild", child);
        Transform* sibling = Make("sibling", root);
        Transform* const all[] = {root, child, grandchild, sibling};
        // With these offsets a parent's change moves the world position, so a stale matrix can be
        // told from a current one.
        grandchild->SetLocalPosition(Vector3f(0, 1, 0));
        sibling->SetLocalPosition(Vector3f(2, 0, 0));
        for (int i = 0; i < 4; ++i)
        {
            // Making and placing the transforms set their flags; they are cleared so that later
            // values come from the deferred changes. Reading the matrix fills the cache those
            // changes have to invalidate.
            all[i]->SetHasChanged(false);
            all[i]->SetHasChangeListener(i == c.listening ? 1 : 0);
            all[i]->GetLocalToWorldMatrix();
        }
        RecordedEvents().clear();
        child->SetLocalRotationDeferred(EulerDegrees(Vector3f(10, 0, 0)));
        if (c.rootDeferred)
            root->SetLocalPositionDeferred(Vector3f(0, 4, 0));
        EXPECT_EQ(root->SendChangedToChildrenWithoutMessages(), c.announced) << c.name;
        EXPECT_TRUE(RecordedEvents().empty()) << c.name;
        // Flags follow the reach of the change: root and sibling are marked only if the root
        // moved, child and grandchild whenever the child's rotation was settled. A refusal marks
        // none of them.
        EXPECT_EQ(root->GetHasChanged(), c.announced && c.rootDeferred) << c.name;
        EXPECT_EQ(child->GetHasChanged(), c.announced) << c.name;
        EXPECT_EQ(grandchild->GetHasChanged(), c.announced) << c.name;
        EXPECT_EQ(sibling->GetHasChanged(), c.announced && c.rootDeferred) << c.name;
        // Settled changes leave no stale cached matrix behind, in a leaf as in an inner transform.
        if (c.announced)
            for (const Transform* transform : all)
            {
                const Vector3f cached = transform->GetLocalToWorldMatrix().GetPosition();
                const Vector3f walked = transform->GetPosition();
                for (int axis = 0; axis < 3; ++axis)
                    EXPECT_NEAR(cached[axis], walked[axis], 1e-5f) << c.name;
            }
        for (Transform* transform : all)
            transform->SetHasChangeListener(1);
        // After a refusal the changes are still pending and are sent here in full; after a success
        // there is nothing left to send.
        root->SendChangedToChildren();
        EXPECT_EQ(RecordedEvents(), c.afterwards) << c.name;
        RecordedEvents().clear();
    }
}

// Bones written under a root that did not change are settled one by one, the unwritten left alone.
TEST_F(TransformHierarchyTest, DeferredChangesOfLeavesSettledUnderAnUnchangedRoot)
{
    Transform* root = Make("root");
    // Placed before the flags are cleared, so the root counts as unchanged. It also makes the
    // expected world position of the written child (1, 0, 0) + (0, 3, 0).
    root->SetLocalPosition(Vector3f(0, 3, 0));
    Transform* written = Make("written", root);
    Transform* unwritten = Make("unwritten", root);
    for (Transform* transform : {root, written, unwritten})
    {
        transform->SetHasChangeListener(0);
        transform->SetHasChanged(false);
        transform->GetLocalToWorldMatrix();
    }
    written->SetLocalPositionDeferred(Vector3f(1, 0, 0));
    ASSERT_TRUE(root->SendChangedToChildrenWithoutMessages());
    EXPECT_FALSE(root->GetHasChanged());
    EXPECT_TRUE(written->GetHasChanged());
    EXPECT_FALSE(unwritten->GetHasChanged());
    const Vector3f cached = written->GetLocalToWorldMatrix().GetPosition();
    EXPECT_NEAR(cached.x, 1.0f, 1e-5f);
    EXPECT_NEAR(cached.y, 3.0f, 1e-5f);
    // Nothing is left pending for a later announcement with messages.
    written->SetHasChangeListener(1);
    RecordedEvents().clear();
    root->SendChangedToChildren();
    EXPECT_TRUE(RecordedEvents().empty());
}

// A transform has only quiet leaf children when the list holds every child and no other, each
// without a listener, children or new parent pending; settling each listed child then leaves the
// hierarchy as announcing the parent's changes without messages does.
TEST_F(TransformHierarchyTest, OnlyQuietLeafChildrenSettledOneByOneAsByTheParentsAnnouncement)
{
    // What is done to the hierarchy before the question is asked.
    enum Change
    {
        kNone,
        kListens,
        kHasChild,
        // The parent still has two children, as many as the list, but one listed transform is no
        // longer among them. Comparing the counts alone would miss this.
        kMovedAndReplaced
    };
    struct Case
    {
        const char* name;
        Change change;
        // Indices of the children listed: 0 and 1 the two first made.
        std::vector<int> listed;
        bool quiet;
    };
    const Case cases[] = {
        {"both in order", kNone, {0, 1}, true},
        {"both in the other order", kNone, {1, 0}, true},
        {"one of two", kNone, {0}, false},
        {"a child listens", kListens, {0, 1}, false},
        {"a child has a child", kHasChild, {0, 1}, false},
        {"a listed child moved away and another added", kMovedAndReplaced, {0, 1}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The same hierarchy twice: settled child by child, and announced by the root.
        std::vector<Transform*> all[2];
        std::vector<Transform*> children[2];
        for (int twin = 0; twin < 2; ++twin)
        {
            Transform* root = Make("root");
            Transform* away = Make("away");
            children[twin] = {Make("first", root), Make("second", root)};
            if (c.change == kHasChild)
                Make("below", children[twin][0]);
            if (c.change == kMovedAndReplaced)
            {
                children[twin][1]->SetParent(away, kLocalPositionStays);
                Make("added", root);
            }
            all[twin] = {root, away};
            // Collects the transforms level by level while the list grows, hence the index:
            // appending can move the elements and would invalidate an iterator. Both twins are
            // built alike, so equal positions name matching transforms.
            for (size_t k = 0; k < all[twin].size(); ++k)
                for (Transform* child : all[twin][k]->GetChildren())
                    all[twin].push_back(child);
            for (Transform* transform : all[twin])
            {
                transform->SetHasChangeListener(0);
                transform->SetHasChanged(false);
                transform->GetLocalToWorldMatrix();
            }
            if (c.change == kListens)
                children[twin][1]->SetHasChangeListener(1);
            // One child gets a position and the other a rotation, so settling is tried with two
            // kinds of pending change.
            children[twin][0]->SetLocalPositionDeferred(Vector3f(1, 2, 3));
            children[twin][1]->SetLocalRotationDeferred(EulerDegrees(Vector3f(0, 30, 0)));
        }
        // Taken from the first twin, which is settled child by child; the second is left for the
        // root's announcement.
        std::vector<Transform*> listed;
        for (int index : c.listed)
            listed.push_back(children[0][size_t(index)]);
        Transform& root = *all[0][0];
        ASSERT_EQ(root.HasOnlyQuietLeafChildren(listed.data(), listed.size()), c.quiet);
        // SettleQuietLeaf is used just on lists that passed the check, so a refused case ends
        // here.
        if (!c.quiet)
            continue;
        for (Transform* child : listed)
            child->SettleQuietLeaf();
        ASSERT_TRUE(all[1][0]->SendChangedToChildrenWithoutMessages());
        EXPECT_TRUE(RecordedEvents().empty());
        ASSERT_EQ(all[0].size(), all[1].size());
        for (size_t k = 0; k < all[0].size(); ++k)
        {
            const Transform& settled = *all[0][k];
            const Transform& announced = *all[1][k];
            EXPECT_EQ(settled.GetHasChanged(), announced.GetHasChanged()) << k;
            EXPECT_EQ(settled.GetPendingChanges(), announced.GetPendingChanges()) << k;
            ExpectNear(settled.GetLocalToWorldMatrix().GetPosition(), settled.GetPosition(), 1e-5f, "cached");
        }
        // Turning the listeners on brings out anything still pending: a leftover change would now
        // send a message.
        for (Transform* transform : all[0])
            transform->SetHasChangeListener(1);
        root.SendChangedToChildren();
        EXPECT_TRUE(RecordedEvents().empty());
    }
}

// A parent without children has only quiet leaf children when none is listed.
TEST_F(TransformHierarchyTest, AChildlessTransformHasOnlyTheQuietLeavesOfAnEmptyList)
{
    Transform* lone = Make("lone");
    Transform* other = Make("other");
    // A null list is accepted along with a count of zero.
    EXPECT_TRUE(lone->HasOnlyQuietLeafChildren(nullptr, 0));
    EXPECT_FALSE(lone->HasOnlyQuietLeafChildren(&other, 1));
}

TEST_F(TransformHierarchyTest, UnchangedValuesLeaveTheChangedFlag)
{
    Transform* transform = Make("Still");
    transform->SetLocalPosition(Vector3f(1, 2, 3));
    transform->SetHasChanged(false);
    transform->SetLocalPosition(Vector3f(1, 2, 3));
    // The scale is already (1, 1, 1) on a new transform, so this too is an unchanged value.
    transform->SetLocalScale(Vector3f(1, 1, 1));
    EXPECT_FALSE(transform->GetHasChanged());
    transform->SetLocalPosition(Vector3f(1, 2, 4));
    EXPECT_TRUE(transform->GetHasChanged());
}

TEST_F(TransformHierarchyTest, RotationsAreNormalisedOrReset)
{
    Transform* transform = Make("Spin");
    // A zero quaternion has no direction to normalise, so the identity is stored. The next one has
    // length 2 and is divided by it.
    transform->SetLocalRotation(Quaternionf(0, 0, 0, 0));
    EXPECT_EQ(transform->GetLocalRotation(), Quaternionf::identity());
    transform->SetLocalRotation(Quaternionf(0, 0, 2, 0));
    EXPECT_EQ(transform->GetLocalRotation(), Quaternionf(0, 0, 1, 0));

    transform->SetLocalEulerAngles(Vector3f(10, 20, 30));
    ExpectNear(transform->GetLocalEulerAngles(), Vector3f(10, 20, 30), 1e-3f, "euler round trip");
}

TEST_F(TransformHierarchyTest, InverseOfAZeroScaleGivesZero)
{
    Transform* transform = Make("Flat");
    transform->SetLocalScale(Vector3f(0, 1, 1));
    transform->SetLocalPosition(Vector3f(1, 1, 1));
    // The flat axis gets 0 where its inverse scale would be 1 / 0: (5, 3, 2) - (1, 1, 1) = (4, 2,
    // 1), and x then becomes 0. The matrix must follow the same rule as the point function.
    ExpectNear(transform->InverseTransformPoint(Vector3f(5, 3, 2)), Vector3f(0, 2, 1), 1e-6f, "point");
    ExpectNear(transform->GetWorldToLocalMatrix().MultiplyPoint3(Vector3f(5, 3, 2)), Vector3f(0, 2, 1), 1e-6f, "matrix");
}

TEST_F(TransformHierarchyTest, WorldSettersAndScale)
{
    Transform* root = Make("root");
    root->SetLocalTRS(Vector3f(1, 0, 0), EulerDegrees(Vector3f(0, 0, 90)), Vector3f(2, 3, 4));
    Transform* child = Make("child", root);

    // Worked back through the root: minus its position gives (0, 2, 0), turning back by 90 degrees
    // (2, 0, 0), and dividing by the scale 2 in x gives the local (1, 0, 0).
    child->SetPosition(Vector3f(1, 2, 0));
    ExpectNear(child->GetLocalPosition(), Vector3f(1, 0, 0), 1e-5f, "SetPosition");
    ExpectNear(child->GetPosition(), Vector3f(1, 2, 0), 1e-5f, "SetPosition back");

    const Quaternionf target = EulerDegrees(Vector3f(0, 45, 0));
    child->SetRotation(target);
    EXPECT_NEAR(std::fabs(Dot(child->GetRotation(), target)), 1.0f, 1e-5f);

    // Lining the child up with the root first keeps the root's uneven scale along the child's
    // axes, so the world scale reads exactly (2, 3, 4).
    child->SetRotation(root->GetRotation());
    ExpectNear(child->GetWorldScale(), Vector3f(2, 3, 4), 1e-4f, "world scale");

    // Moves the whole transform so that the given local point, not its origin, ends up at the
    // target.
    child->MoveLocalPointTo(Vector3f(1, 0, 0), Vector3f(7, 7, 7));
    ExpectNear(child->TransformPoint(Vector3f(1, 0, 0)), Vector3f(7, 7, 7), 1e-4f, "MoveLocalPointTo");
}

TEST_F(TransformHierarchyTest, ReparentingKeepsWorldOrLocalPose)
{
    struct Case
    {
        int options;
        bool keepsWorld;
        Events events;
    };
    // The whole moved subtree hears the announcement beforehand; then each transform gets its
    // change and its new parent, and finally the old and the new parent learn of their children. A
    // new parent is 32 in the mask. With the world pose kept the rider sees 33, and with the local
    // pose kept both see 43, which is 32 + 11. Turning messages off also keeps the local pose,
    // even when combined with kWorldPositionStays.
    const Case cases[] = {
        {kWorldPositionStays, true, {"message:OnBeforeTransformParentChanged:mover", "message:OnBeforeTransformParentChanged:rider", "message:OnTransformChanged:mover:32", "message:OnTransformParentChanged:mover", "message:OnTransformChanged:rider:33", "message:OnTransformParentChanged:rider", "message:OnTransformChildrenChanged:old", "message:OnTransformChildrenChanged:new"}},
        {kLocalPositionStays, false, {"message:OnBeforeTransformParentChanged:mover", "message:OnBeforeTransformParentChanged:rider", "message:OnTransformChanged:mover:43", "message:OnTransformParentChanged:mover", "message:OnTransformChanged:rider:43", "message:OnTransformParentChanged:rider", "message:OnTransformChildrenChanged:old", "message:OnTransformChildrenChanged:new"}},
        {kDisableTransformMessage | kWorldPositionStays, false, {}},
    };
    for (const Case& c : cases)
    {
        const std::string label = "options " + std::to_string(c.options);
        Transform* oldParent = Make("old");
        // Both parents are scaled uniformly, so the mover's uneven world scale can be reproduced
        // under the new one without shear: (2, 6, 2) becomes a local (4, 12, 4).
        oldParent->SetLocalTRS(Vector3f(1, 2, 3), EulerDegrees(Vector3f(0, 0, 30)), Vector3f(2, 2, 2));
        Transform* newParent = Make("new");
        newParent->SetLocalTRS(Vector3f(-4, 0, 1), EulerDegrees(Vector3f(0, 60, 0)), Vector3f(0.5f, 0.5f, 0.5f));
        Transform* mover = Make("mover", oldParent);
        mover->SetLocalTRS(Vector3f(1, 1, 0), EulerDegrees(Vector3f(15, 0, 0)), Vector3f(1, 3, 1));
        Make("rider", mover);
        const Vector3f worldPosition = mover->GetPosition();
        const Quaternionf worldRotation = mover->GetRotation();
        const Vector3f worldScale = mover->GetWorldScale();
        const Vector3f localPosition = mover->GetLocalPosition();
        // Drops what building the hierarchy recorded, so that the comparison sees the reparenting
        // alone.
        RecordedEvents().clear();

        ASSERT_TRUE(mover->SetParent(newParent, c.options)) << label;
        EXPECT_EQ(mover->GetParent(), newParent) << label;
        ASSERT_EQ(newParent->GetChildrenCount(), 1) << label;
        EXPECT_EQ(oldParent->GetChildrenCount(), 0) << label;
        EXPECT_EQ(RecordedEvents(), c.events) << label;
        if (c.keepsWorld)
        {
            ExpectNear(mover->GetPosition(), worldPosition, 1e-4f, label + " world position");
            EXPECT_NEAR(std::fabs(Dot(mover->GetRotation(), worldRotation)), 1.0f, 1e-5f) << label;
            ExpectNear(mover->GetWorldScale(), worldScale, 1e-3f, label + " world scale");
        }
        else
        {
            ExpectNear(mover->GetLocalPosition(), localPosition, 0.0f, label + " local position");
        }
        // Caches were invalidated even without messages.
        ExpectNear(mover->GetLocalToWorldMatrix().GetPosition(), mover->GetPosition(), 1e-4f, label + " matrix");
    }
}

TEST_F(TransformHierarchyTest, ReparentingRefusals)
{
    Transform* root = Make("root");
    Transform* child = Make("child", root);
    Transform* grandchild = Make("grandchild", child);
    Transform* dying = Make("dying");

    struct Case
    {
        const char* name;
        Transform* moved;
        Transform* newParent;
        bool result;
    };
    // A transform cannot go below itself or a descendant, as that would close a loop. Naming the
    // current parent succeeds without doing anything. The cases share one hierarchy, so each
    // depends on those before it having changed nothing.
    const Case cases[] = {
        {"under itself", root, root, false},
        {"under its child", root, child, false},
        {"under its grandchild", root, grandchild, false},
        {"to the current parent", grandchild, child, true},
        {"under a game object being destroyed", child, dying, false},
        {"a game object being destroyed", dying, root, false},
    };
    dying->GetGameObject().WillDestroyGameObject();
    for (const Case& c : cases)
    {
        LogCapture capture;
        EXPECT_EQ(c.moved->SetParent(c.newParent), c.result) << c.name;
        // A refusal shows in the return value alone: neither a log line nor a message goes with
        // it.
        EXPECT_EQ(capture.Take(), "") << c.name;
        EXPECT_EQ(RecordedEvents(), Events{}) << c.name;
    }
    EXPECT_EQ(root->GetParent(), nullptr);
    EXPECT_EQ(child->GetParent(), root);
    EXPECT_EQ(grandchild->GetParent(), child);
    EXPECT_EQ(dying->GetParent(), nullptr);
    // Depth counts the parents above, so a root is at 0.
    EXPECT_EQ(grandchild->GetHierarchyDepth(), 2);
    EXPECT_TRUE(Transform::IsChildOrSameTransform(grandchild, root));
    EXPECT_FALSE(Transform::IsChildOrSameTransform(root, grandchild));
}

TEST_F(TransformHierarchyTest, ReparentingUnderAFlatParentKeepsTheScale)
{
    Transform* flat = Make("flat");
    flat->SetLocalScale(Vector3f(0, 0, 0));
    Transform* mover = Make("mover");
    mover->SetLocalScale(Vector3f(2, 3, 4));
    // No local scale gives a world scale of (2, 3, 4) under a parent scaled to zero, so the mover
    // keeps its local one instead of dividing by zero.
    ASSERT_TRUE(mover->SetParent(flat));
    ExpectNear(mover->GetLocalScale(), Vector3f(2, 3, 4), 0.0f, "scale");
    EXPECT_EQ(mover->GetScaleKind(), kNonUniformScaleTransform);
}

TEST_F(TransformHierarchyTest, SiblingOrder)
{
    struct Case
    {
        int index;
        const char* order;
        bool announced;
    };
    // B, at index 1, is moved. The index is its place after the move: 2 gives ACBD. Both -1 and 99
    // mean the end, and its present index does nothing.
    const Case cases[] = {
        {0, "BACD", true},
        {2, "ACBD", true},
        {3, "ACDB", true},
        {-1, "ACDB", true},
        {99, "ACDB", true},
        {1, "ABCD", false},
    };
    for (const Case& c : cases)
    {
        Transform* parent = Make("parent");
        Transform* children[4];
        const char* names[] = {"A", "B", "C", "D"};
        for (int i = 0; i < 4; ++i)
            children[i] = Make(names[i], parent);
        children[1]->SetSiblingIndex(c.index, true);
        std::string order;
        for (int i = 0; i < parent->GetChildrenCount(); ++i)
            order += parent->GetChild(i).GetGameObject().GetName();
        EXPECT_EQ(order, c.order) << "index " << c.index;
        // Two messages go to the moved child: the order change and the parent change.
        EXPECT_EQ(RecordedEvents().size(), c.announced ? 2u : 0u) << "index " << c.index;
        RecordedEvents().clear();

        // The second argument switches the messages off; the order changes all the same.
        children[3]->SetSiblingIndex(0, false);
        EXPECT_EQ(&parent->GetChild(0), children[3]);
        EXPECT_EQ(RecordedEvents(), Events{});
    }
}

TEST_F(TransformHierarchyTest, RemoveFromParentAnnouncesAndDetaches)
{
    Transform* parent = Make("parent");
    Transform* child = Make("child", parent);
    Transform* sibling = Make("sibling", parent);
    child->RemoveFromParent(true);
    EXPECT_EQ(RecordedEvents(), (Events{"message:OnBeforeTransformParentChanged:child", "message:OnTransformChanged:child:32",
                                        "message:OnTransformParentChanged:child", "message:OnTransformChildrenChanged:parent"}));
    EXPECT_EQ(child->GetParent(), nullptr);
    ASSERT_EQ(parent->GetChildrenCount(), 1);
    EXPECT_EQ(&parent->GetChild(0), sibling);

    RecordedEvents().clear();
    // Passing false detaches in the same way but sends none of the four messages.
    sibling->RemoveFromParent(false);
    EXPECT_EQ(RecordedEvents(), Events{});
    EXPECT_EQ(parent->GetChildrenCount(), 0);
}

TEST_F(TransformHierarchyTest, CheckConsistencyRepairsLinks)
{
    Transform* parent = Make("parent");
    Transform* child = Make("child", parent);
    Transform* stranger = Make("stranger");
    Transform* orphan = Make("orphan");
    Transform* elsewhere = Make("elsewhere", stranger);

    // Break the links the way damaged data would: a parent link without the child entry,
    // a duplicate entry, an entry of another parent's child and an unloadable child.
    orphan->SetParentRaw(parent);
    // SetParentRaw also lists the orphan under the parent. Erasing that entry leaves a link that
    // just the child knows of.
    const_cast<Transform::TransformList&>(parent->GetChildren()).erase(parent->FindChild(orphan));
    auto& children = const_cast<Transform::TransformList&>(parent->GetChildren());
    children.push_back(child);
    children.push_back(elsewhere);
    children.push_back(nullptr);

    LogCapture capture;
    // The orphan's check puts it back into the parent's list. The parent's check then drops the
    // null, the stranger's child and the second entry of child, which leaves child and orphan.
    orphan->CheckConsistency();
    parent->CheckConsistency();
    const std::string log = capture.Take();
    EXPECT_NE(log.find("CheckConsistency: Transform child can't be loaded"), std::string::npos);
    EXPECT_NE(log.find("CheckConsistency: Transform child has another parent"), std::string::npos);
    EXPECT_NE(log.find("CheckConsistency: Transform child is linked multiple times to parent; removed extraneous links from parent"),
              std::string::npos);
    EXPECT_EQ(parent->GetChildren(), (Transform::TransformList{child, orphan}));
    // Dropping a foreign entry must not disturb the real parent's link to that child.
    EXPECT_EQ(&stranger->GetChild(0), elsewhere);
}

// A transform stored as its own child, with or without itself as parent, ends up a plain root.
TEST_F(TransformHierarchyTest, CheckConsistencyUnlinksATransformFromItself)
{
    for (bool ownParent : {false, true})
    {
        SCOPED_TRACE(ownParent ? "own parent" : "own child only");
        Transform* looped = Make("looped");
        Transform* child = Make("child", looped);
        if (ownParent)
            looped->SetParentRaw(looped);
        auto& children = const_cast<Transform::TransformList&>(looped->GetChildren());
        // SetParentRaw would add this entry itself, so it is pushed by hand only where the parent
        // link stays unset.
        if (!ownParent)
            children.push_back(looped);

        LogCapture capture;
        looped->CheckConsistency();
        const std::string log = capture.Take();
        EXPECT_NE(log.find("CheckConsistency: Transform child has another parent"), std::string::npos) << log;
        EXPECT_EQ(looped->GetParent(), nullptr);
        // The repair takes out the entry for itself and keeps the genuine child.
        EXPECT_EQ(looped->GetChildren(), (Transform::TransformList{child}));
    }
}

// Parent links stored in a loop (a child of its own descendant): whichever transform of the loop
// is checked first leaves its parent with one warning naming it, and the walks up end again.
TEST_F(TransformHierarchyTest, CheckConsistencyBreaksALoopOfParents)
{
    for (int first = 0; first < 3; ++first)
    {
        SCOPED_TRACE("checked first: " + std::to_string(first));
        Transform* loop[3] = {Make("loop0"), Make("loop1"), Make("loop2")};
        Transform* below = Make("below", loop[1]);
        // Closes the ring: loop1 is under loop0, loop2 under loop1 and loop0 under loop2.
        loop[1]->SetParentRaw(loop[0]);
        loop[2]->SetParentRaw(loop[1]);
        loop[0]->SetParentRaw(loop[2]);

        LogCapture capture;
        // This one hangs below the ring without being part of it. Its check has to end although
        // the parents above never do, and it must not use up the single warning expected later.
        below->CheckConsistency();
        for (int i = 0; i < 3; ++i)
            loop[(first + i) % 3]->CheckConsistency();
        const std::string log = capture.Take();
        const std::string warning = "CheckConsistency: Transform 'loop" + std::to_string(first) + "' is its own ancestor";
        EXPECT_NE(log.find(warning), std::string::npos) << log;
        // The first and the last match are the same, so the text occurs once.
        EXPECT_EQ(log.find("is its own ancestor"), log.rfind("is its own ancestor")) << log;
        // The ring opens at one link and the other two stay. If loop1 is checked first it becomes
        // the root, loop2 stays under it and loop0 under loop2.
        EXPECT_EQ(loop[first]->GetParent(), nullptr);
        EXPECT_EQ(loop[(first + 1) % 3]->GetParent(), loop[first]);
        EXPECT_EQ(loop[(first + 2) % 3]->GetParent(), loop[(first + 1) % 3]);
        const Transform::TransformList& lastChildren = loop[(first + 2) % 3]->GetChildren();
        // The last transform was the parent of the one checked first, so its child entry must go
        // along with the parent link.
        EXPECT_EQ(std::count(lastChildren.begin(), lastChildren.end(), loop[first]), 0);
        // The position is found by walking up the parents, which ends only once the ring is open.
        ExpectNear(below->GetPosition(), Vector3f(0, 0, 0), 0.0f, "position below the loop");
    }
}

// A typed reference naming an object of another class resolves to null, with an error, instead of
// handing out the object as the wrong class.
TEST_F(TransformHierarchyTest, TypedReferenceToAnotherClassResolvesToNull)
{
    Transform* transform = Make("typed");
    GameObject* owner = transform->GetGameObjectPtr();
    LogCapture capture;
    EXPECT_EQ(PPtr<Transform>(owner->GetInstanceID()).Resolve(), nullptr);
    EXPECT_NE(capture.Take().find("names a GameObject, which is not of the class the reference expects"), std::string::npos);
    EXPECT_EQ(PPtr<GameObject>(owner->GetInstanceID()).Resolve(), owner);
    // A reference to a base class accepts an object of a derived one, so the class need not match
    // exactly.
    EXPECT_EQ(PPtr<Component>(transform->GetInstanceID()).Resolve(), transform);
}

TEST_F(TransformHierarchyTest, CheckConsistencyClearsNonFinitePoses)
{
    Transform* transform = Make("broken");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    transform->SetLocalPositionDeferred(Vector3f(nan, 1, infinity));
    transform->SetLocalScaleDeferred(Vector3f(2, infinity, 2));
    transform->SetLocalRotationDeferred(Quaternionf(nan, 0, 0, 2));
    // Position and scale are repaired one component at a time: (nan, 1, infinity) becomes (0, 1,
    // 0) and the finite 1 survives. A rotation with one bad component is replaced as a whole,
    // since the remaining ones do not describe a rotation by themselves.
    transform->CheckConsistency();
    ExpectNear(transform->GetLocalPosition(), Vector3f(0, 1, 0), 0.0f, "position");
    ExpectNear(transform->GetLocalScale(), Vector3f(2, 0, 2), 0.0f, "scale");
    EXPECT_EQ(transform->GetLocalRotation(), Quaternionf::identity());
}
} // namespace

/*
 * Checks how animator controllers and override controllers are loaded, written back, remapped and
 * told of changes. Most tests fill a struct in the stored form, write it to bytes and read these
 * into a controller through one or more of the native, swapped and checked passes. The base
 * fixture destroys what a test made, and the override fixture adds four clips and an awakened base
 * controller on top of it. Notifications are observed through one shared message list, so tests
 * clear it between steps whose messages they count.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Controller/AnimationSetBindings.h"
#include "Runtime/Animation/Controller/AnimatorController.h"
#include "Runtime/Animation/Controller/AnimatorOverrideController.h"
#include "Runtime/Animation/Controller/Tests/StoredController.h"
#include "Runtime/Animation/Tests/MotionUser.h"
#include "Runtime/Animation/Torvane/Tests/BlobTestSupport.h"
#include "Runtime/Animation/Torvane/Tests/ControllerTestSupport.h"
#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/Serialization/GenerateIDFunctor.h"

using namespace torvane;
using blobtest::Pass;

namespace
{
using StoredController = controllertest::StoredControllerFields<true>;
using OlderStoredController = controllertest::StoredControllerFields<false>;

// Answers every instance ID plus 1000.
class ShiftingFunctor : public GenerateIDFunctor
{
public:
    InstanceID GenerateInstanceID(InstanceID instanceID, uint32_t) override
    {
        // Recorded before the shift, so the list holds the incoming references in the order the
        // remapper met them.
        visited.push_back(instanceID);
        return instanceID + 1000;
    }
    std::vector<InstanceID> visited;
};

// Keeps instance IDs instead of pointers for everything made through Make, so a test may destroy
// an object itself and tear-down passes over it.
class ControllerAssetTest : public testing::Test
{
protected:
    // The list is shared by the tests, and messages left from an earlier one would break the exact
    // comparisons.
    void SetUp() override { MotionUserMessages().clear(); }
    void TearDown() override
    {
        // Goes from the newest object to the oldest, so a controller made after its clips is
        // destroyed before them. An ID that no longer resolves yields null and is skipped.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            if (Object* object = Object::IDToPointer(*it, 1))
                DestroySingleObject(object);
    }

    template<class T>
    T* Make(int classID, const char* name)
    {
        // The cast is unchecked: classID has to be the class ID of T, and each caller pairs the
        // two by hand.
        auto* object = static_cast<T*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
        object->SetName(name);
        m_Objects.push_back(object->GetInstanceID());
        return object;
    }

    // The sample blob with clips, ranges, behaviours and names; the clip list of clipCount
    // references to clips (the one clip, listed again and again, unless given).
    template<class Stored>
    void Fill(Stored& stored, std::vector<InstanceID> clips)
    {
        // The sample is built in a fixture member, so its memory lasts for all the writes a test
        // makes from it.
        const ControllerConstant* sample = controllertest::BuildSample(m_Source);
        stored.m_Controller = *sample;
        // Two names are enough to look one up by its hash and to see an unlisted hash give an
        // empty string.
        stored.m_TOS = {{TorvaneCRC32("Base.Idle"), "Base.Idle"}, {TorvaneCRC32("Speed"), "Speed"}};
        for (InstanceID clip : clips)
            stored.m_AnimationClips.push_back(PPtr<AnimationClip>(clip));
        // Kept as stored: the second key sorts before the first.
        stored.m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourRanges = {{{9, 0}, {0, 1}}, {{5, 1}, {1, 2}}};
        // Three indices serve the two ranges above: the first takes one from position 0, the
        // second takes two from position 1, which uses up the list exactly.
        for (uint32_t index : {0u, 1u, 0u})
            stored.m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourIndices.push_back(index);
        // Tests compare this reference by its number alone and never resolve it to a behaviour.
        stored.m_StateMachineBehaviours.push_back(PPtr<MonoBehaviour>(77));
        // A fresh controller answers true here, so false after a load proves that the flag came
        // from the bytes.
        stored.m_MultiThreadedStateMachine = false;
    }

    // Reads the bytes into a new controller, which it returns even if the read fails. A blob that
    // breaks a rule doesn't count as a failed read: the refusal test comes through here as well
    // and expects true, so callers have to check the blob themselves. The controller is not
    // awakened either.
    AnimatorController* Load(Pass pass, const std::vector<uint8_t>& bytes, const TypeTree& tree)
    {
        // The name differs from the stored one, so a test can tell that the read replaced it.
        auto* controller = Make<AnimatorController>(AnimatorController::kClassID, "unread");
        BlobTransferContext unused;
        EXPECT_TRUE(blobtest::ReadWithTree(pass, bytes, *controller, unused, tree)) << blobtest::PassName(pass);
        return controller;
    }

    memory::ChainedAllocator m_Source{4096};
    std::vector<InstanceID> m_Objects;
};
} // namespace

// Runs one set of bytes through three readers and expects the same controller each time, then
// builds the type tree from a fresh controller and checks its version, field order and node types.
TEST_F(ControllerAssetTest, TheStoredFormComesBackThroughEveryPass)
{
    StoredController stored;
    Fill(stored, {11, 12, 13});
    // A size other than zero becomes the capacity of the allocator's head chunk, 1500 below. The
    // zero case has a test of its own.
    stored.m_ControllerSize = 1500;
    const std::vector<uint8_t> bytes = blobtest::Write(stored, m_Source);
    const TypeTree tree = blobtest::BuildTree<StoredController>();
    for (Pass pass : {Pass::kNative, Pass::kSwapped, Pass::kChecked})
    {
        SCOPED_TRACE(blobtest::PassName(pass));
        AnimatorController* controller = Load(pass, bytes, tree);
        EXPECT_STREQ(controller->GetName(), "Locomotion");
        ASSERT_NE(controller->GetControllerConstant(), nullptr);
        EXPECT_EQ(controller->GetControllerSize(), 1500u);
        EXPECT_EQ(controller->GetAllocator().GetHead()->capacity, 1500u);
        EXPECT_EQ(controller->GetControllerConstant()->m_LayerCount, 2u);
        ASSERT_EQ(controller->GetAnimationClips().size(), 3u);
        EXPECT_EQ(controller->GetAnimationClips()[2].GetInstanceID(), 13);
        const auto& ranges = controller->GetBehaviourVectorDescription()->m_StateMachineBehaviourRanges;
        // The ranges are compared by position, since their stored order counts and not the order
        // of their keys.
        ASSERT_EQ(ranges.size(), 2u);
        EXPECT_EQ(ranges[0].first.m_StateID, 9u);
        EXPECT_EQ(ranges[1].first.m_LayerIndex, 1);
        EXPECT_EQ(ranges[1].second.m_Count, 2u);
        EXPECT_EQ(controller->GetBehaviourVectorDescription()->m_StateMachineBehaviourIndices.size(), 3u);
        ASSERT_EQ(controller->GetBehaviours().size(), 1u);
        EXPECT_EQ(controller->GetBehaviours()[0].GetInstanceID(), 77);
        EXPECT_FALSE(controller->GetMultiThreadedStateMachine());
        EXPECT_EQ(controller->StringFromID(TorvaneCRC32("Speed")), "Speed");
        EXPECT_EQ(controller->StringFromID(0), "");
        EXPECT_EQ(controller->CollectAnimationClips().size(), 3u);
        // Writing the loaded controller again has to reproduce the input byte for byte. A writer
        // that sorted the ranges by key would put state 5 before state 9 and fail here.
        EXPECT_EQ(blobtest::Write(*controller, m_Source), bytes);
    }

    // The type tree: version 5, the fields in their order, the flag and alignment of the last.
    auto* fresh = Make<AnimatorController>(AnimatorController::kClassID, "fresh");
    // Nothing has been read into this controller, so these are its initial values.
    EXPECT_TRUE(fresh->GetMultiThreadedStateMachine());
    EXPECT_EQ(fresh->GetControllerConstant(), nullptr);
    TypeTree own;
    TypeTreeBuilder builder(0, own);
    // The root node is opened and closed by hand, because Transfer only adds the fields beneath
    // it.
    builder.BeginTransfer("Base", "AnimatorController", fresh, 0);
    fresh->Transfer(builder);
    builder.EndTransfer();
    EXPECT_EQ(own.Root().GetNode()->m_Version, 5);
    std::vector<std::string> names;
    for (TypeTreeIterator child = own.Root().FirstChild(); !child.IsNull(); child = child.NextSibling())
        names.push_back(child.GetName());
    EXPECT_EQ(names, (std::vector<std::string>{"m_Name", "m_ControllerSize", "m_Controller", "m_TOS", "m_AnimationClips",
                                               "m_StateMachineBehaviourVectorDescription", "m_StateMachineBehaviours",
                                               "m_MultiThreadedStateMachine"}));
    const TypeTreeIterator last = own.Root().FirstChild().LastSibling();
    // Comparing the masked value with the whole mask demands both bits; a test for nonzero would
    // pass with either one.
    EXPECT_EQ(last.GetNode()->m_MetaFlag & 0x4001u, 0x4001u);
    const TypeTreeIterator ranges = blobtest::Child(blobtest::Child(own.Root(), "m_StateMachineBehaviourVectorDescription"), "m_StateMachineBehaviourRanges");
    EXPECT_STREQ(ranges.GetTypeName(), "map");
    // Walks from the map to its first child and on to that node's second child, the pair, whose
    // first member is the key.
    EXPECT_STREQ(blobtest::Child(ranges.FirstChild().FirstChild().NextSibling(), "first").GetTypeName(), "StateKey");
}

// Remapping replaces each object reference with the functor's answer, so 11 becomes 1011. The
// clips come first and the behaviour last, which is the order of the stored fields.
TEST_F(ControllerAssetTest, RemapVisitsTheClipsAndTheBehaviours)
{
    StoredController stored;
    Fill(stored, {11, 12, 13});
    const std::vector<uint8_t> bytes = blobtest::Write(stored, m_Source);
    AnimatorController* controller = Load(Pass::kNative, bytes, blobtest::BuildTree<StoredController>());
    ShiftingFunctor functor;
    PPtrRemapper remapper(0, true);
    remapper.SetGenerateIDFunctor(&functor);
    controller->TransferRemap(remapper);
    EXPECT_EQ(functor.visited, (std::vector<InstanceID>{11, 12, 13, 77}));
    EXPECT_EQ(controller->GetAnimationClips()[0].GetInstanceID(), 1011);
    EXPECT_EQ(controller->GetBehaviours()[0].GetInstanceID(), 1077);
    // The blob has to survive a remap, since only the references change.
    EXPECT_NE(controller->GetControllerConstant(), nullptr);
}

// Links are made per entry of the clip list and not per distinct clip, so one change of a clip
// listed three times is passed on three times.
TEST_F(ControllerAssetTest, AClipListedThreeTimesReachesEveryDependentThreeTimes)
{
    auto* clip = Make<AnimationClip>(AnimationClip::kClassID, "walk");
    StoredController stored;
    Fill(stored, {clip->GetInstanceID(), clip->GetInstanceID(), clip->GetInstanceID()});
    AnimatorController* controller = Load(Pass::kNative, blobtest::Write(stored, m_Source), blobtest::BuildTree<StoredController>());
    // The links counted next are expected after the awake; Load alone does not run it.
    controller->AwakeAfterLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(controller->GetClipLinks().GetCount(), 3);
    EXPECT_EQ(clip->GetObjectUsers().GetCount(), 3);
    const animation::AnimationSetBindings* set = controller->GetAnimationSetBindings();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->animationSet->m_ClipCount, 3u);
    // A second awake links and builds nothing more.
    controller->AwakeAfterLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(clip->GetObjectUsers().GetCount(), 3);
    // The same pointer shows that the set was kept and not built a second time.
    EXPECT_EQ(controller->GetAnimationSetBindings(), set);

    auto* first = Make<MotionUser>(kMotionUserClassID, "first");
    auto* second = Make<MotionUser>(kMotionUserClassID, "second");
    controller->AddObjectUser(first->m_Users);
    controller->AddObjectUser(second->m_Users);
    clip->NotifyUsers();
    // The user added last is told first. Each of the clip's three links repeats this pair, which
    // makes six messages for one change.
    const std::vector<std::string> once = {"second:OnDidModifyAnimatorController", "first:OnDidModifyAnimatorController"};
    std::vector<std::string> thrice;
    for (int i = 0; i < 3; ++i)
        thrice.insert(thrice.end(), once.begin(), once.end());
    EXPECT_EQ(MotionUserMessages(), thrice);
    EXPECT_NE(controller->GetControllerConstant(), nullptr);

    // Destruction frees the data first, tells both dependents and unlinks them and the clip.
    MotionUserMessages().clear();
    // Runs while the controller is being destroyed, so its checks see the state at the moment the
    // message arrives: the blob and the set must be gone already.
    first->m_Reaction = [&] {
        EXPECT_EQ(controller->GetControllerConstant(), nullptr);
        EXPECT_EQ(controller->GetAnimationSetBindings(), nullptr);
    };
    DestroySingleObject(controller);
    // Destruction is announced once per dependent, however many links the clip had.
    EXPECT_EQ(MotionUserMessages(), once);
    EXPECT_EQ(first->m_Users.GetCount(), 0);
    EXPECT_EQ(second->m_Users.GetCount(), 0);
    EXPECT_EQ(clip->GetObjectUsers().GetCount(), 0);
    // The lambda refers to locals of this test, while the user lives on until tear-down, so it is
    // removed before those locals end.
    first->m_Reaction = nullptr;
}

// Each damaged case is tried through all three passes and has to end with no blob, no memory held
// and a log line that names both the controller and the rule. The last case is valid and has to
// load without logging.
TEST_F(ControllerAssetTest, ABlobThatBreaksARuleIsRefusedWithTheControllerNamed)
{
    struct Case
    {
        // Length of the clip list, whose entries are all the ID 11. The sample needs three
        // entries; with two, a leaf names one past the end.
        size_t clips;
        // Changes the filled blob before it is written; null leaves it as it is.
        std::function<void(ControllerConstant&)> damage;
        // Text the log has to contain, or null for the case that has to load.
        const char* rule;
    };
    const Case cases[] = {
        {2, nullptr, "every leaf must name a clip of the clip list"},
        {3, [](ControllerConstant& c) { c.m_StateMachineArray[0]->m_DefaultState = 5; }, "default state"},
        {3, nullptr, nullptr},
    };
    for (const Case& entry : cases)
    {
        // Filled anew for each case, so the damage done to one blob isn't carried into the next.
        StoredController stored;
        Fill(stored, std::vector<InstanceID>(entry.clips, 11));
        if (entry.damage)
            entry.damage(stored.m_Controller);
        const std::vector<uint8_t> bytes = blobtest::Write(stored, m_Source);
        for (Pass pass : {Pass::kNative, Pass::kSwapped, Pass::kChecked})
        {
            SCOPED_TRACE(testing::Message() << (entry.rule != nullptr ? entry.rule : "valid") << " " << blobtest::PassName(pass));
            std::string log;
            AnimatorController* controller;
            {
                LogCapture capture;
                controller = Load(pass, bytes, blobtest::BuildTree<StoredController>());
                // Read inside the scope, while the capture is still active, and kept in a string
                // that outlives it.
                log = LogCapture::Text();
            }
            if (entry.rule == nullptr)
            {
                EXPECT_NE(controller->GetControllerConstant(), nullptr);
                EXPECT_EQ(log, "");
                continue;
            }
            EXPECT_EQ(controller->GetControllerConstant(), nullptr);
            // A refused blob must not keep its memory: the allocator is left without a single
            // chunk.
            EXPECT_EQ(controller->GetAllocator().GetHead(), nullptr);
            // The stored name appears here and not "unread", so the name has been read by the time
            // the blob is refused.
            EXPECT_NE(log.find("AnimatorController 'Locomotion' is refused"), std::string::npos) << log;
            EXPECT_NE(log.find(entry.rule), std::string::npos) << log;
            // Without a blob the controller links no clip.
            controller->AwakeAfterLoad(kDefaultAwakeFromLoad);
            EXPECT_EQ(controller->GetClipLinks().GetCount(), 0);
        }
    }
}

TEST_F(ControllerAssetTest, AStoredSizeOfZeroAndAMissingFlagLoad)
{
    OlderStoredController stored;
    Fill(stored, {11, 12, 13});
    const std::vector<uint8_t> bytes = blobtest::Write(stored, m_Source);
    AnimatorController* controller = Load(Pass::kChecked, bytes, blobtest::BuildTree<OlderStoredController>());
    ASSERT_NE(controller->GetControllerConstant(), nullptr);
    // With no size to go by, the head chunk gets the default chunk size.
    EXPECT_EQ(controller->GetAllocator().GetHead()->capacity, uint64_t(AnimatorController::kBlobChunkSize));
    // Fill set the struct's flag to false, yet the controller answers true: this stored form
    // leaves the flag out, so the initial value stays.
    EXPECT_TRUE(controller->GetMultiThreadedStateMachine());
}

namespace
{
// Adds clips A to D and a base controller that lists A, B, A. C and D are not in the base, so they
// serve as replacements, and their user counts start without any link from it.
class OverrideControllerTest : public ControllerAssetTest
{
protected:
    void SetUp() override
    {
        ControllerAssetTest::SetUp();
        a = Make<AnimationClip>(AnimationClip::kClassID, "A");
        b = Make<AnimationClip>(AnimationClip::kClassID, "B");
        c = Make<AnimationClip>(AnimationClip::kClassID, "C");
        d = Make<AnimationClip>(AnimationClip::kClassID, "D");
        StoredController stored;
        // A is listed twice, so a single pair has to change two places of the list.
        Fill(stored, {a->GetInstanceID(), b->GetInstanceID(), a->GetInstanceID()});
        base = Load(Pass::kNative, blobtest::Write(stored, m_Source), blobtest::BuildTree<StoredController>());
        // Awakened so that the base is linked to its clips; a notice from B could not reach it
        // otherwise.
        base->AwakeAfterLoad(kDefaultAwakeFromLoad);
    }

    // Takes plain IDs, so a pair may hold zero or an ID that no object has. The result isn't
    // awakened, and tests that need the link to the base do that themselves.
    AnimatorOverrideController* MakeOverride(RuntimeAnimatorController* over, std::vector<std::pair<InstanceID, InstanceID>> pairs)
    {
        auto* controller = Make<AnimatorOverrideController>(AnimatorOverrideController::kClassID, "override");
        controller->SetBaseController(over);
        for (const auto& pair : pairs)
            controller->GetClips().push_back({PPtr<AnimationClip>(pair.first), PPtr<AnimationClip>(pair.second)});
        return controller;
    }

    // Reads the IDs without resolving them, so a reference to a missing clip still compares by its
    // number.
    static std::vector<InstanceID> IDs(const dynamic_array<PPtr<AnimationClip>>& clips)
    {
        std::vector<InstanceID> ids;
        for (const PPtr<AnimationClip>& clip : clips)
            ids.push_back(clip.GetInstanceID());
        return ids;
    }

    AnimationClip *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
    AnimatorController* base = nullptr;
};
} // namespace

// Compares two lists made from the same pairs. The effective one has to be playable, so an
// unusable replacement gives way to the original; the collected one keeps the replacement as
// stored.
TEST_F(OverrideControllerTest, TheEffectiveAndCollectedListsApplyTheFirstPairOfEachClip)
{
    const InstanceID A = a->GetInstanceID(), B = b->GetInstanceID(), C = c->GetInstanceID(), D = d->GetInstanceID();
    // Meant to be an ID without an object, so the replacement is set but resolves to nothing.
    const InstanceID gone = 987654;
    struct Case
    {
        std::vector<std::pair<InstanceID, InstanceID>> pairs;
        // For the pair of A and zero this is A, B, A, since the original stays where no
        // replacement can be found.
        std::vector<InstanceID> effective;
        // For the same pair this is 0, B, 0: the stored ID is listed whether or not it resolves.
        std::vector<InstanceID> collected;
    };
    // The base list is A, B, A. With two pairs for A the first one wins and gives C, B, C. A pair
    // for C alone changes nothing, because C is not in the base list.
    const Case cases[] = {
        {{{A, C}}, {C, B, C}, {C, B, C}},
        {{{A, C}, {A, D}}, {C, B, C}, {C, B, C}},
        {{{A, 0}}, {A, B, A}, {0, B, 0}},
        {{{A, gone}, {B, D}}, {A, D, A}, {gone, D, gone}},
        {{{C, D}}, {A, B, A}, {A, B, A}},
        {{}, {A, B, A}, {A, B, A}},
    };
    for (const Case& entry : cases)
    {
        AnimatorOverrideController* controller = MakeOverride(base, entry.pairs);
        EXPECT_EQ(IDs(controller->GetAnimationClips()), entry.effective);
        EXPECT_EQ(IDs(controller->CollectAnimationClips()), entry.collected);
        // Equal pointers: the override passes on the base's own blob and not a copy.
        EXPECT_EQ(controller->GetControllerConstant(), base->GetControllerConstant());
        EXPECT_EQ(controller->StringFromID(TorvaneCRC32("Speed")), "Speed");
        EXPECT_EQ(controller->GetBehaviours().size(), 1u);
        EXPECT_EQ(controller->GetBehaviourVectorDescription(), base->GetBehaviourVectorDescription());
        EXPECT_FALSE(controller->GetMultiThreadedStateMachine());
    }
    // An override of an override takes the first one's effective list as its base list.
    AnimatorOverrideController* first = MakeOverride(base, {{A, C}});
    AnimatorOverrideController* second = MakeOverride(first, {{C, D}});
    // The base gives A, B, A, the first override turns that into C, B, C, and the second replaces
    // C with D.
    EXPECT_EQ(IDs(second->GetAnimationClips()), (std::vector<InstanceID>{D, B, D}));
    EXPECT_EQ(second->GetControllerConstant(), base->GetControllerConstant());
}

// An override may exist before its base is set. Each query has to give an empty answer then, and
// the pairs have to be kept for later.
TEST_F(OverrideControllerTest, WithoutABaseEveryForwardedQueryIsEmpty)
{
    AnimatorOverrideController* controller = MakeOverride(nullptr, {{a->GetInstanceID(), c->GetInstanceID()}});
    EXPECT_EQ(controller->GetControllerConstant(), nullptr);
    EXPECT_EQ(controller->StringFromID(TorvaneCRC32("Speed")), "");
    EXPECT_TRUE(controller->GetBehaviours().empty());
    EXPECT_EQ(controller->GetBehaviourVectorDescription(), nullptr);
    // This false is the answer for a missing base; a fresh AnimatorController answers true.
    EXPECT_FALSE(controller->GetMultiThreadedStateMachine());
    EXPECT_TRUE(controller->GetAnimationClips().empty());
    EXPECT_TRUE(controller->CollectAnimationClips().empty());
    // Awaking without a base has to go through and leave the link unset.
    controller->AwakeAfterLoad(kDefaultAwakeFromLoad);
    EXPECT_FALSE(controller->GetBaseLink().IsLinked());
    EXPECT_EQ(controller->GetClips().size(), 1u);
    // A base given later is followed.
    controller->SetBaseController(base);
    // No further awake is needed: the list is worked out from the base at the time of the call.
    EXPECT_EQ(IDs(controller->GetAnimationClips()),
              (std::vector<InstanceID>{c->GetInstanceID(), b->GetInstanceID(), c->GetInstanceID()}));
}

// Follows notices along the chain from clip to base to override to animator, and checks that
// destroying either controller is announced and undoes the links.
TEST_F(OverrideControllerTest, ChangesOfTheBaseReachTheOverridesUsers)
{
    AnimatorOverrideController* controller = MakeOverride(base, {{a->GetInstanceID(), c->GetInstanceID()}});
    auto* user = Make<MotionUser>(kMotionUserClassID, "animator");
    controller->AddObjectUser(user->m_Users);
    controller->AwakeAfterLoad(kDefaultAwakeFromLoad);
    EXPECT_TRUE(controller->GetBaseLink().IsLinked());
    // The awake itself sends one message to users who were already registered.
    EXPECT_EQ(MotionUserMessages(), (std::vector<std::string>{"animator:OnDidModifyAnimatorController"}));
    MotionUserMessages().clear();
    // A clip of the base changes: the base tells the override, which tells its animator.
    b->NotifyUsers();
    EXPECT_EQ(MotionUserMessages(), (std::vector<std::string>{"animator:OnDidModifyAnimatorController"}));
    MotionUserMessages().clear();
    DestroySingleObject(base);
    EXPECT_EQ(MotionUserMessages(), (std::vector<std::string>{"animator:OnDidModifyAnimatorController"}));
    // The base goes first while the override lives on, so the override must be left without a link
    // or a blob that belonged to it.
    EXPECT_FALSE(controller->GetBaseLink().IsLinked());
    EXPECT_EQ(controller->GetControllerConstant(), nullptr);
    MotionUserMessages().clear();
    DestroySingleObject(controller);
    EXPECT_EQ(MotionUserMessages(), (std::vector<std::string>{"animator:OnDidModifyAnimatorController"}));
    // The user survives the override, so its list must not keep an entry for the destroyed
    // controller.
    EXPECT_EQ(user->m_Users.GetCount(), 0);
}

// An override builds its set when first asked and keeps it until a notice arrives. The test
// follows the clip links, which are made together with the set, through a build, a drop, a rebuild
// and the loss of the base.
TEST_F(OverrideControllerTest, TheSetIsBuiltOnRequestAndDroppedOnChanges)
{
    EXPECT_EQ(MakeOverride(nullptr, {})->GetAnimationSetBindings(), nullptr);

    AnimatorOverrideController* controller = MakeOverride(base, {{a->GetInstanceID(), c->GetInstanceID()}});
    auto* user = Make<MotionUser>(kMotionUserClassID, "animator");
    controller->AddObjectUser(user->m_Users);
    controller->AwakeAfterLoad(kDefaultAwakeFromLoad);
    // An awake makes no clip links here, unlike that of an AnimatorController; they come with the
    // set.
    EXPECT_EQ(controller->GetClipLinks().GetCount(), 0);
    const animation::AnimationSetBindings* set = controller->GetAnimationSetBindings();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->animationSet->m_ClipCount, 3u);
    // A second request returns the set already built.
    EXPECT_EQ(controller->GetAnimationSetBindings(), set);
    // Building registered the override with its own clips: C twice, B once.
    EXPECT_EQ(controller->GetClipLinks().GetCount(), 3);
    EXPECT_EQ(c->GetObjectUsers().GetCount(), 2);

    // A new pair counts once the set is dropped: a clip of the override changes.
    controller->GetClips().push_back({PPtr<AnimationClip>(b), PPtr<AnimationClip>(d)});
    // Appending to the list sends no notice, so the old set and its links stay in use and D has no
    // user yet.
    EXPECT_EQ(d->GetObjectUsers().GetCount(), 0);
    MotionUserMessages().clear();
    c->NotifyUsers();
    // C is linked twice, so its change arrives twice.
    EXPECT_EQ(MotionUserMessages(), std::vector<std::string>(2, "animator:OnDidModifyAnimatorController"));
    // The notice dropped the old set, so this request builds a new one from both pairs.
    ASSERT_NE(controller->GetAnimationSetBindings(), nullptr);
    EXPECT_EQ(d->GetObjectUsers().GetCount(), 1);
    // The list is now C, D, C: D has taken the place of B, and the number of links stays at three.
    EXPECT_EQ(controller->GetClipLinks().GetCount(), 3);

    // A change of the base drops it too; without the base's blob none is built.
    controller->GetClips().push_back({PPtr<AnimationClip>(c), PPtr<AnimationClip>(a)});
    MotionUserMessages().clear();
    DestroySingleObject(base);
    EXPECT_EQ(MotionUserMessages(), (std::vector<std::string>{"animator:OnDidModifyAnimatorController"}));
    // The pairs are still there, but a set also needs the blob, which went with the base.
    EXPECT_EQ(controller->GetAnimationSetBindings(), nullptr);
    DestroySingleObject(controller);
    // No clip may keep a link to the destroyed override, neither C nor the later D.
    EXPECT_EQ(c->GetObjectUsers().GetCount(), 0);
    EXPECT_EQ(d->GetObjectUsers().GetCount(), 0);
}

// Checks the node types of the stored form, a read through each pass, and the order in which a
// remap meets the references.
TEST_F(OverrideControllerTest, TheStoredFormIsTheBaseReferenceAndThePairs)
{
    // The second pair has no replacement, to show that a zero reference is stored and read back as
    // zero.
    AnimatorOverrideController* controller = MakeOverride(base, {{a->GetInstanceID(), c->GetInstanceID()}, {b->GetInstanceID(), 0}});
    const std::vector<uint8_t> bytes = blobtest::Write(*controller, m_Source);
    TypeTree tree;
    TypeTreeBuilder builder(0, tree);
    builder.BeginTransfer("Base", "AnimatorOverrideController", controller, 0);
    controller->Transfer(builder);
    builder.EndTransfer();
    EXPECT_STREQ(blobtest::Child(tree.Root(), "m_Controller").GetTypeName(), "PPtr<RuntimeAnimatorController>");
    // From the array field down to its first child, then to that node's second child, which
    // describes one pair.
    const TypeTreeIterator pair = blobtest::Child(tree.Root(), "m_Clips").FirstChild().FirstChild().NextSibling();
    EXPECT_STREQ(pair.GetTypeName(), "AnimationClipOverride");
    EXPECT_STREQ(blobtest::Child(pair, "m_OverrideClip").GetTypeName(), "PPtr<AnimationClip>");
    for (Pass pass : {Pass::kNative, Pass::kSwapped, Pass::kChecked})
    {
        SCOPED_TRACE(blobtest::PassName(pass));
        auto* read = Make<AnimatorOverrideController>(AnimatorOverrideController::kClassID, "read");
        BlobTransferContext unused;
        ASSERT_TRUE(blobtest::ReadWithTree(pass, bytes, *read, unused, tree));
        // The base is still alive, so the reference that was read resolves to the very same
        // object.
        EXPECT_EQ(read->GetBaseController(), base);
        ASSERT_EQ(read->GetClips().size(), 2u);
        EXPECT_EQ(read->GetClips()[0].m_OverrideClip.GetInstanceID(), c->GetInstanceID());
        EXPECT_EQ(read->GetClips()[1].m_OverrideClip.GetInstanceID(), 0);
    }
    ShiftingFunctor functor;
    PPtrRemapper remapper(0, false);
    remapper.SetGenerateIDFunctor(&functor);
    controller->TransferRemap(remapper);
    // The base comes first, then each pair with its original before its replacement. The zero
    // reference is passed to the functor like the others.
    EXPECT_EQ(functor.visited, (std::vector<InstanceID>{base->GetInstanceID(), a->GetInstanceID(), c->GetInstanceID(), b->GetInstanceID(), 0}));
}

namespace
{
// A controller stored with its name only.
struct NameOnly
{
    std::string m_Name = "Empty";
    static const char* GetTypeString() { return "AnimatorController"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Name, "m_Name", 1);
    }
};
} // namespace

// Data without a blob field is accepted quietly, unlike a blob that breaks a rule: the name is
// read, no memory is taken and nothing is logged.
TEST_F(ControllerAssetTest, StoredDataWithoutABlobLeavesTheControllerWithoutOne)
{
    NameOnly stored;
    std::string log;
    AnimatorController* controller;
    {
        LogCapture capture;
        // The tree describes the name alone, so the reader meets no entry for the controller's
        // other fields.
        controller = Load(Pass::kChecked, blobtest::Write(stored, m_Source), blobtest::BuildTree<NameOnly>());
        log = LogCapture::Text();
    }
    EXPECT_STREQ(controller->GetName(), "Empty");
    EXPECT_EQ(controller->GetControllerConstant(), nullptr);
    EXPECT_EQ(controller->GetAllocator().GetHead(), nullptr);
    EXPECT_EQ(log, "");
}

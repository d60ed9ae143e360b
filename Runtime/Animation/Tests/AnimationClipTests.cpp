/*
 * Tests an animation clip in memory, without serialization: its cached time range, the events a
 * moving playhead fires, the motion queries, and its dealings with users. Events are observed
 * through the log the test behaviour writes, and messages through a log shared by all MotionUser
 * objects, which the fixture clears before each test. Most tests are tables whose rows fill a
 * fresh clip and state the expected outcome.
 */
#include "Runtime/Animation/Tests/AnimationTestSupport.h"

#include <cstring>
#include <functional>

#include "Runtime/Animation/LegacyAnimationUpdate.h"
#include "Runtime/Animation/Tests/MotionUser.h"
#include "Runtime/Animation/Torvane/NameTables.h"

namespace
{
// The animator component, whose float curves may animate humanoid values.
constexpr int kAnimatorClass = 95;

class AnimationClipTest : public AnimationTest
{
protected:
    void SetUp() override
    {
        AnimationTest::SetUp();
        // The log is global to the program, so messages from an earlier test would otherwise be
        // counted here.
        MotionUserMessages().clear();
    }

    MotionUser* MakeUser(const char* name)
    {
        auto* user = static_cast<MotionUser*>(Object::Produce(kMotionUserClassID, 0, kMemBaseObject, kCreateObjectDefault));
        user->SetName(name);
        // The fixture keeps the instance ID instead of the pointer, so an object destroyed during
        // a test leaves no dangling pointer in the list.
        m_Objects.push_back(user->GetInstanceID());
        return user;
    }

    // Events calling TakesFloat with their own time, so the log shows which fired in which order.
    void AddTimedEvents(AnimationClip& clip, std::initializer_list<float> times)
    {
        for (float time : times)
        {
            AnimationEvent event = MakeEvent(time, "TakesFloat");
            event.floatParameter = time;
            clip.GetEvents().push_back(event);
        }
    }
};

template<class Curve>
void AddKeys(Curve& curve, std::initializer_list<float> times)
{
    // Only the times matter to the range, so the key values stay value-initialized.
    for (float time : times)
        curve.GetKeys().push_back(typename Curve::KeyframeType(time, {}));
}
} // namespace

// The range runs from the earliest to the latest time over all curves and events, and is computed
// when the clip awakes. Each row fills a new clip, awakes it, then adds an event at 10 seconds to
// show that the old stop stays until the next awake.
TEST_F(AnimationClipTest, TheRangeComesFromEverySourceAndIsCachedUntilTheNextAwake)
{
    struct Case
    {
        const char* what;
        std::function<void(AnimationClip&)> fill;
        float start;
        float stop;
    };
    // A clip with no keys or events falls back to the range 0 to 1, which differs from the (0, 0)
    // held before the first awake.
    const std::vector<Case> cases = {
        {"nothing", [](AnimationClip&) {}, 0.0f, 1.0f},
        {"events only", [this](AnimationClip& clip) { AddTimedEvents(clip, {0.2f, 0.8f}); }, 0.2f, 0.8f},
        {"rotation", [](AnimationClip& clip) { clip.GetRotationCurves().emplace_back(); AddKeys(clip.GetRotationCurves()[0].curve, {0.5f, 2.0f}); }, 0.5f, 2.0f},
        {"position and an empty scale curve", [](AnimationClip& clip) {
             clip.GetPositionCurves().emplace_back();
             AddKeys(clip.GetPositionCurves()[0].curve, {0.25f, 1.5f});
             // A curve without keys adds nothing; counting it as time 0 would pull the start down
             // from 0.25.
             clip.GetScaleCurves().emplace_back();
         },
         0.25f, 1.5f},
        {"scale and float", [](AnimationClip& clip) {
             // The curves span 1 to 3 and -1 to 0.5, so the union is -1 to 3: neither curve alone
             // gives both ends, and negative times count.
             clip.GetScaleCurves().emplace_back();
             AddKeys(clip.GetScaleCurves()[0].curve, {1.0f, 3.0f});
             clip.GetFloatCurves().emplace_back();
             AddKeys(clip.GetFloatCurves()[0].curve, {-1.0f, 0.5f});
         },
         -1.0f, 3.0f},
        {"object keys at 30 frames a second", [](AnimationClip& clip) {
             // An object key holds its value for one frame, so the stop is the last key plus 1/30
             // of a second. The sample rate must be set before the awake that computes it.
             clip.SetSampleRate(30.0f);
             clip.GetPPtrCurves().emplace_back();
             clip.GetPPtrCurves()[0].curve.push_back(PPtrKeyframe{0.0f, {}});
             clip.GetPPtrCurves()[0].curve.push_back(PPtrKeyframe{1.0f, {}});
         },
         0.0f, 1.0f + 1.0f / 30.0f},
    };
    for (const Case& c : cases)
    {
        AnimationClip* clip = MakeClip();
        // Until the first awake the cache holds the constructor's (0, 0).
        EXPECT_EQ(std::make_pair(0.0f, 0.0f), clip->GetRange()) << c.what;
        c.fill(*clip);
        clip->AwakeAfterLoad(kDefaultAwakeFromLoad);
        EXPECT_FLOAT_EQ(c.start, clip->GetRange().first) << c.what;
        EXPECT_FLOAT_EQ(c.stop, clip->GetRange().second) << c.what;
        // Cached: a change shows only after the next awake.
        AddTimedEvents(*clip, {10.0f});
        EXPECT_FLOAT_EQ(c.stop, clip->GetRange().second) << c.what;
        clip->AwakeAfterLoad(kDefaultAwakeFromLoad);
        EXPECT_FLOAT_EQ(10.0f, clip->GetRange().second) << c.what;
    }
}

// Without a wrap, the event at the destination fires and the one at the origin fires only when
// inclusive: 0.25 to 0.5 gives 0.5, or 0.25 and 0.5. With a wrap, events exactly at either end
// stay silent even when inclusive: 0.9 to 0.1 fires 0.95, then 0.05. A playhead that does not move
// fires nothing.
TEST_F(AnimationClipTest, EventsFireWhereThePlayheadCrossesThemInEveryDirection)
{
    struct Case
    {
        const char* what;
        // Borrowed storage: the times live as long as the cases array they are initialized in, so
        // a Case must not be returned or kept beyond it.
        std::initializer_list<float> events;
        int backward;
        float from;
        float to;
        bool inclusive;
        const char* fired;
    };
    const Case cases[] = {
        {"forward", {0.25f, 0.5f, 0.75f}, 0, 0.25f, 0.5f, false, "0.5"},
        {"forward, inclusive start", {0.25f, 0.5f, 0.75f}, 0, 0.25f, 0.5f, true, "0.25 0.5"},
        {"forward past the end", {0.05f, 0.1f, 0.5f, 0.9f, 0.95f}, 0, 0.9f, 0.1f, false, "0.95 0.05"},
        {"forward past the end, inclusive start", {0.05f, 0.1f, 0.5f, 0.9f, 0.95f}, 0, 0.9f, 0.1f, true, "0.95 0.05"},
        {"backward", {0.25f, 0.4f, 0.5f}, 1, 0.5f, 0.25f, false, "0.4 0.25"},
        {"backward, inclusive start", {0.25f, 0.4f, 0.5f}, 1, 0.5f, 0.25f, true, "0.5 0.4 0.25"},
        {"backward past the start", {0.02f, 0.05f, 0.5f, 0.92f, 0.95f}, 1, 0.1f, 0.9f, false, "0.05 0.02 0.95 0.92"},
        {"backward past the start, inclusive start", {0.02f, 0.1f, 0.5f, 0.9f, 0.95f}, 1, 0.1f, 0.9f, true, "0.02 0.95"},
        {"standing still", {0.25f, 0.5f}, 0, 0.5f, 0.5f, false, ""},
        {"standing still, inclusive start", {0.25f, 0.5f}, 0, 0.5f, 0.5f, true, ""},
        {"no events", {}, 0, 0.0f, 1.0f, true, ""},
    };
    GameObject* gameObject = MakeGameObject();
    MonoBehaviour* behaviour = AddBehaviour(*gameObject);
    for (const Case& c : cases)
    {
        AnimationClip* clip = MakeClip();
        AddTimedEvents(*clip, c.events);
        EXPECT_EQ(c.events.size() != 0, clip->HasEvents()) << c.what;
        clip->FireAnimationEvents(*behaviour, nullptr, nullptr, c.inclusive, c.backward, c.from, c.to);
        std::string expected;
        std::string separator;
        // Turns the short list into the log's form: "0.25 0.5" becomes
        // "EventReceiver:float=0.25;EventReceiver:float=0.5;". Comparing whole strings checks
        // order and count at once. After the last time the pointer lands on the terminator, which
        // ends the loop.
        for (const char* at = c.fired; *at != '\0';)
        {
            const char* end = std::strchr(at, ' ');
            const std::string time = end != nullptr ? std::string(at, end) : std::string(at);
            expected += "EventReceiver:float=" + time + ";";
            at = end != nullptr ? end + 1 : at + time.size();
        }
        EXPECT_EQ(expected, Drain()) << c.what;
    }
}

// Without a muscle clip the queries answer zero or false. Once EnsureMuscleClip has made one, they
// read its fields directly, so later changes to those fields show at once.
TEST_F(AnimationClipTest, MotionQueriesReadTheMuscleClipWhenThereIsOne)
{
    AnimationClip* clip = MakeClip();
    EXPECT_EQ(nullptr, clip->GetMuscleClip());
    EXPECT_FLOAT_EQ(0.0f, clip->GetMuscleClipLength());
    EXPECT_FLOAT_EQ(0.0f, clip->GetAverageAngularSpeed());
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), clip->GetAverageSpeed());
    EXPECT_FLOAT_EQ(0.0f, clip->GetEffectiveSpeed());
    EXPECT_FALSE(clip->IsLooping());
    EXPECT_FALSE(clip->IsLegacy());

    torvane::animation::ClipMuscleConstant* muscle = clip->EnsureMuscleClip();
    ASSERT_NE(nullptr, muscle);
    EXPECT_EQ(muscle, clip->EnsureMuscleClip());
    // A muscle clip of size 0 is no runtime clip, but the queries read it.
    EXPECT_EQ(nullptr, clip->GetRuntimeClip());
    // A new muscle clip runs from 0 to 1, hence length 1; after the changes below it is 2.0 - 0.5
    // = 1.5.
    EXPECT_FLOAT_EQ(1.0f, clip->GetMuscleClipLength());
    EXPECT_EQ(-1, muscle->m_IndexArray[0]);
    EXPECT_EQ(-1, muscle->m_IndexArray[133]);
    EXPECT_TRUE(muscle->m_KeepOriginalPositionY);
    muscle->m_StartTime = 0.5f;
    muscle->m_StopTime = 2.0f;
    muscle->m_AverageAngularSpeed = 2.0f;
    // The fourth component, 9, must not show up: the speed is a three-component vector of length
    // 5.
    muscle->m_AverageSpeed = torvane::float4(3.0f, 0.0f, 4.0f, 9.0f);
    muscle->m_LoopTime = true;
    clip->SetLegacy(true);
    EXPECT_FLOAT_EQ(1.5f, clip->GetMuscleClipLength());
    EXPECT_FLOAT_EQ(2.0f, clip->GetAverageAngularSpeed());
    EXPECT_EQ(Vector3f(3.0f, 0.0f, 4.0f), clip->GetAverageSpeed());
    // |v| × (1 + (ω / 2)²) = 5 × 2.
    EXPECT_FLOAT_EQ(10.0f, clip->GetEffectiveSpeed());
    EXPECT_TRUE(clip->IsLooping());
    EXPECT_TRUE(clip->IsLegacy());
    dynamic_array<PPtr<AnimationClip>> clips = clip->CollectAnimationClips();
    ASSERT_EQ(1u, clips.size());
    EXPECT_EQ(clip->GetInstanceID(), clips[0].GetInstanceID());
}

// A float curve counts as humanoid only when its class is the animator's and its attribute is in
// the binding table at position 14 or later. Names 13 and 14 test both sides of that boundary.
TEST_F(AnimationClipTest, HumanoidCurvesAreAnimatorFloatCurvesPastTheRootBindings)
{
    struct Case
    {
        const char* attribute;
        int classID;
        bool humanoid;
    };
    // The binding table's first 14 names are the root and motion values; then goals and muscles.
    const std::string goal = torvane::TorvaneBindingIDTable::GetName(14);
    const std::string root = torvane::TorvaneBindingIDTable::GetName(13);
    const std::string muscle = torvane::TorvaneBindingIDTable::GetName(60);
    // The rows borrow characters from the three strings above, which therefore have to outlive the
    // table.
    const Case cases[] = {
        {goal.c_str(), kAnimatorClass, true},
        {muscle.c_str(), kAnimatorClass, true},
        {root.c_str(), kAnimatorClass, false},
        {muscle.c_str(), MonoBehaviour::kClassID, false},
        {"m_NotABinding", kAnimatorClass, false},
    };
    for (const Case& c : cases)
    {
        AnimationClip* clip = MakeClip();
        clip->GetFloatCurves().emplace_back();
        clip->GetFloatCurves()[0].attribute = c.attribute;
        clip->GetFloatCurves()[0].classID = c.classID;
        EXPECT_EQ(c.humanoid, clip->HasHumanoidCurves()) << c.attribute << " " << c.classID;
    }
}

TEST_F(AnimationClipTest, UsersHearOfRenamesAndLoadsButNotOfARenameToTheSameName)
{
    AnimationClip* clip = MakeClip("walk");
    MotionUser* first = MakeUser("first");
    MotionUser* second = MakeUser("second");
    clip->AddObjectUser(first->m_Users);
    clip->AddObjectUser(second->m_Users);
    clip->SetName("walk");
    EXPECT_TRUE(MotionUserMessages().empty());
    clip->SetName("run");
    // The second user was linked last and is told first, since the list is walked from its end.
    EXPECT_EQ((std::vector<std::string>{"second:OnDidModifyMotion", "first:OnDidModifyMotion"}), MotionUserMessages());
    MotionUserMessages().clear();
    clip->AwakeAfterLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(2u, MotionUserMessages().size());
}

// Destroying a clip has to reach three kinds of dependents: two-way users, one-way links and the
// separate list of clip users. Afterwards none of them may still refer to the clip.
TEST_F(AnimationClipTest, DestructionTellsTheUsersClearsTheLinksAndReleasesTheBlob)
{
    AnimationClip* clip = MakeClip();
    MotionUser* user = MakeUser("user");
    MotionUser* oneWay = MakeUser("oneWay");
    clip->AddObjectUser(user->m_Users);
    clip->GetObjectUsers().Link(oneWay->m_Link);
    clip->EnsureMuscleClip();
    ClipUserNode node;
    clip->GetClipUsers().PushBack(node);
    // Static because the callback is a lambda without captures and can reach no local variable.
    static std::vector<bool> s_Calls;
    s_Calls.clear();
    // Records whether the call came with a null clip while the users were still linked, which is
    // how destruction is announced.
    AnimationClip::SetClipChangedCallback([](AnimationClip* changed, ClipUserList& users) { s_Calls.push_back(changed == nullptr && !users.IsEmpty()); });

    ASSERT_NE(nullptr, clip->GetBlobAllocator().GetHead());
    // The blob's chunks go with the clip, all at once (the leak check of the sanitizer build sees
    // one that stays).
    DestroySingleObject(clip);
    // The callback is shared by all clips, so the usual one is put back before any check.
    AnimationClip::SetClipChangedCallback(&OnAnimationClipChanged);
    EXPECT_EQ(std::vector<bool>{true}, s_Calls);
    EXPECT_FALSE(node.IsLinked());
    EXPECT_EQ((std::vector<std::string>{"oneWay:OnDidModifyMotion", "user:OnDidModifyMotion"}), MotionUserMessages());
    EXPECT_EQ(0, user->m_Users.GetCount());
    EXPECT_FALSE(oneWay->m_Link.IsLinked());
}

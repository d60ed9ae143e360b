/*
 * Tests the legacy Animation component through its observable effects: list membership, state
 * flags and weights, log text and notes left by scripts. Clips become states, playing or stopping
 * changes those states, and the component's enabled, active and visible status decides whether it
 * sits in one of the shared lists that UpdateLegacyAnimations walks. Time moves either by handing
 * UpdateAnimation an absolute time or by stepping the time manager and then running the list
 * update. The later tests destroy or change clips, renderers and components while others still
 * refer to them.
 */
#include "Runtime/Animation/Tests/LegacyAnimationTestSupport.h"

#include "Runtime/Animation/Tests/ClipTransferSupport.h"
#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/ObjectModel/ComponentRequirements.h"
#include "Runtime/ObjectModel/Transform.h"

namespace
{
using AnimationComponentTest = LegacyAnimationTest;

// The components of a list in list order.
std::vector<Animation*> Members(BehaviourListLink& list)
{
    // The list is circular and its head is a bare link without an owner, so the walk starts behind
    // the head and ends on reaching it again. An empty list points to itself and gives an empty
    // vector.
    std::vector<Animation*> members;
    for (BehaviourListLink* link = list.next; link != &list; link = link->next)
        members.push_back(static_cast<Animation*>(static_cast<BehaviourListNode*>(link)->owner));
    return members;
}

Renderer* AddRenderer(GameObject& gameObject)
{
    // The expectation is non-fatal: a failed add is reported with the error text and null still
    // goes back to the caller.
    std::string error;
    auto* renderer = static_cast<Renderer*>(AddComponent(gameObject, kMeshRendererClassID, nullptr, &error));
    EXPECT_NE(nullptr, renderer) << error;
    return renderer;
}

// Puts name and enabled flag into one string, so a single comparison checks which states exist,
// their order and whether they run: a stopped "once" reads "once-", a running one "once+".
std::vector<std::string> StateNames(const Animation& animation)
{
    std::vector<std::string> names;
    for (const AnimationState* state : animation.GetStates())
        names.push_back(state->GetName() + (state->IsEnabled() ? "+" : "-"));
    return names;
}
} // namespace

TEST_F(AnimationComponentTest, StatesAreBuiltForLegacyClipsOnly)
{
    AnimationClip* walk = MakeLegacyClip("walk", 1.0f, 2);
    // The last argument leaves this clip without the legacy mark, so it must yield an error and no
    // state.
    AnimationClip* modern = MakeLegacyClip("modern", 1.0f, 0, false);
    Animation* animation = MakeAnimation({walk, modern});
    AnimationClip* gone = MakeClip("gone");
    // The ID is read while the clip still exists. After the destruction it makes a reference that
    // no longer resolves, which the build must pass over without a log message.
    const InstanceID goneID = gone->GetInstanceID();
    DestroySingleObject(gone);
    animation->GetClips().push_back(PPtr<AnimationClip>(goneID));
    // Differs from the 2 given to the walk clip, so the wrap mode checked below shows which of the
    // two values was taken.
    animation->SetWrapMode(4);
    LogCapture log;
    animation->BuildAnimationStates();
    ASSERT_EQ(1u, animation->GetStates().size());
    EXPECT_EQ("walk", animation->GetStates()[0]->GetName());
    // The clip's own wrap mode wins over the component's.
    EXPECT_EQ(2, animation->GetStates()[0]->GetWrapMode());
    EXPECT_NE(std::string::npos, log.Text().find("The AnimationClip 'modern' used by the Animation component 'animated' must be marked as Legacy."))
        << log.Text();
    EXPECT_EQ(std::string::npos, log.Text().find("gone"));
}

TEST_F(AnimationComponentTest, EnabledComponentsWithStatesLinkInTheOrderTheyLinked)
{
    LegacyAnimationLists& lists = *GetLegacyAnimationLists();
    AnimationClip* clip = MakeLegacyClip("walk", 1.0f, 2);
    // Being enabled is not enough to be linked: this component is built too, but has no clips and
    // so no states, and must stay out of the lists.
    Animation* empty = MakeAnimation({});
    empty->BuildAnimationStates();
    Animation* first = MakeAnimation({clip}, "first");
    Animation* second = MakeAnimation({clip}, "second");
    second->SetAnimatePhysics(true);
    EXPECT_FALSE(first->IsLinked());
    // Building the states is what links the components here. The physics setting chosen beforehand
    // sends the second one to the other list.
    second->BuildAnimationStates();
    first->BuildAnimationStates();
    EXPECT_FALSE(empty->IsLinked());
    EXPECT_EQ(std::vector<Animation*>{first}, Members(lists.update));
    EXPECT_EQ(std::vector<Animation*>{second}, Members(lists.animatePhysics));
    // Changing the setting moves a linked component at once, to the end of its new list, so it
    // lands behind the first.
    second->SetAnimatePhysics(false);
    EXPECT_EQ((std::vector<Animation*>{first, second}), Members(lists.update));
    first->SetEnabled(false);
    EXPECT_EQ(std::vector<Animation*>{second}, Members(lists.update));
    // Enabling again appends instead of restoring the old place, which turns first, second into
    // second, first.
    first->SetEnabled(true);
    EXPECT_EQ((std::vector<Animation*>{second, first}), Members(lists.update));
    // Deactivating the object unlinks the component just as disabling it does, although the
    // component itself stays enabled.
    first->GetGameObject().SetActive(false);
    EXPECT_EQ(std::vector<Animation*>{second}, Members(lists.update));
}

TEST_F(AnimationComponentTest, TheUpdateStepWalksTheListTheTimeManagerIsIn)
{
    LegacyAnimationLists& lists = *GetLegacyAnimationLists();
    AnimationClip* clip = MakeLegacyClip("walk", 1.0f, 2);
    AddTimedEvents(*clip, {0.0f});
    Animation* animation = MakeAnimation({clip});
    animation->Play(*animation->GetState(clip), kStopAll);
    // Empties the notes gathered so far, so that the check after the update sees only what the
    // update itself fires.
    Drain();
    ASSERT_TRUE(animation->IsLinked());
    // Runs without a preceding time manager update, so the clock stands still between the play and
    // this step.
    UpdateLegacyAnimations(lists);
    // Played at time 0: the event at 0 fires when the time first moves, and a state without a
    // moved clock fires nothing.
    EXPECT_EQ("", FiredTimes());
    EXPECT_EQ(std::vector<Animation*>{animation}, Members(lists.update));
}

TEST_F(AnimationComponentTest, RenderersDecideWhetherACulledComponentIsUpdated)
{
    LegacyAnimationLists& lists = *GetLegacyAnimationLists();
    AnimationClip* clip = MakeLegacyClip("walk", 1.0f, 2);
    Animation* animation = MakeAnimation({clip});
    GameObject& root = animation->GetGameObject();
    GameObject* child = MakeGameObject("child");
    // The child must be attached before the culling type is set and the renderers are read, as its
    // renderer counts only by being below the component's object.
    child->GetTransform()->SetParent(root.GetTransform(), kWorldPositionStays);
    Renderer* own = AddRenderer(root);
    Renderer* below = AddRenderer(*child);
    animation->SetCullingType(Animation::kBasedOnRenderers);
    animation->Play(*animation->GetState(clip), kStopAll);
    EXPECT_EQ((std::vector<Renderer*>{own, below}), animation->GetCullingRenderers());
    // Playing alone does not link a component that culls by renderers while none of them is
    // visible.
    EXPECT_FALSE(animation->IsLinked());

    // Coming into view links and samples in the same call.
    AnimationState& state = *animation->GetStates()[0];
    state.SetTime(0.25f);
    below->RendererBecameVisible();
    EXPECT_TRUE(animation->IsVisible());
    EXPECT_EQ(std::vector<Animation*>{animation}, Members(lists.update));
    // One visible renderer is enough. The number in view goes from 1 to 2, back to 1 with the
    // component still linked, then to 0, and only that last step unlinks it.
    own->RendererBecameVisible();
    below->RendererBecameInvisible();
    EXPECT_TRUE(animation->IsLinked());
    own->RendererBecameInvisible();
    EXPECT_FALSE(animation->IsLinked());
    // A destroyed renderer drops out.
    DestroyObjectImmediately(below, false);
    EXPECT_EQ(std::vector<Renderer*>{own}, animation->GetCullingRenderers());
}

// Writes a component with the stored culling type, builds the type tree that describes the bytes,
// and reads them back by both routes: the native reader, which assumes the current layout, and the
// checked reader, which follows the tree. Stored types 2 and 3 must come back as 1, while 0 stays
// 0.
TEST_F(AnimationComponentTest, StoredCullingTypesOfOlderLayoutsReadAsCullingByRenderers)
{
    Animation* stored = MakeAnimation({});
    struct Case
    {
        const char* what;
        int storedType;
        int version;
        int expected;
    };
    const Case cases[] = {{"type 2", 2, 3, 1}, {"type 3", 3, 3, 1}, {"type 0", 0, 3, 0}, {"version 2, only if visible", 1, 2, 1}};
    for (const Case& c : cases)
    {
        stored->SetCullingType(c.storedType);
        std::vector<uint8_t> bytes;
        {
            BlockMemoryCacheWriter memory(kMemSerialization);
            NativeStreamWriter writer(0);
            writer.GetCacheWriter().InitWrite(memory);
            stored->TransferWrite(writer);
            // Writing has to be completed before the length and the blocks are taken from the
            // memory cache.
            writer.GetCacheWriter().CompleteWriting();
            bytes.resize(memory.GetFileLength());
            // Only the first cache block is copied, so the serialized component has to fit into
            // one block.
            std::memcpy(bytes.data(), memory.GetCacheBlocks()[0], bytes.size());
        }
        // Built anew for each case, because the version 2 case edits its nodes in place.
        TypeTree tree;
        {
            TypeTreeBuilder builder(0, tree, stored, sizeof(Animation));
            builder.BeginTransfer("Base", "Animation", stored, 0);
            stored->TransferTypeTree(builder);
            builder.EndTransfer();
        }
        if (c.version == 2)
        {
            // Version 2 stored one byte in the culling type's place, aligned after.
            tree.GetNode(tree.Root()).m_Version = 2;
            // Only the description changes, not the bytes. A little-endian int 1 starts with the
            // byte 1, which reads as a true bool, and the align flag makes the reader skip the
            // rest of the int, so later fields keep their positions.
            const TypeTreeIterator culling = blobtest::Child(tree.Root(), "m_CullingType");
            tree.SetNodeName(culling, "m_AnimateOnlyIfVisible");
            tree.SetNodeTypeName(culling, "bool");
            tree.GetNode(culling).m_ByteSize = 1;
            tree.GetNode(culling).m_MetaFlag |= TransferMetaFlags::AlignAfter;
        }
        Animation* read = MakeAnimation({}, "read");
        for (blobtest::Pass pass : {blobtest::Pass::kNative, blobtest::Pass::kChecked})
        {
            // The native reader gets no type tree and so cannot know that the data is to be taken
            // as version 2; only the checked pass can convert it.
            if (c.version == 2 && pass == blobtest::Pass::kNative)
                continue;
            std::vector<uint8_t> padded = bytes;
            // The true length is kept before the zero padding is added. The padding gives room
            // behind the last field for a reader that fetches beyond it, while the size still
            // marks where the data ends.
            const size_t size = padded.size();
            padded.resize(size + 16, 0);
            uint8_t* blocks[] = {padded.data()};
            MemoryCacherReadBlocks cacher(blocks, size, padded.size());
            if (pass == blobtest::Pass::kNative)
            {
                NativeStreamReader reader(0, kMemAnimation);
                reader.GetCacheReader().InitRead(cacher, 0, size);
                read->TransferRead(reader);
            }
            else
            {
                CheckedReader reader(tree.Root(), 0, size, 0, kMemAnimation);
                reader.GetCacheReader().InitRead(cacher, 0, size);
                reader.BeginTransfer("Base", "Animation", nullptr, true);
                read->TransferChecked(reader);
                reader.EndTransfer();
            }
            EXPECT_EQ(c.expected, read->GetCullingType()) << c.what << " " << blobtest::PassName(pass);
        }
    }
}

TEST_F(AnimationComponentTest, PlaysStopTheirLayerOrEveryLayer)
{
    AnimationClip* walk = MakeLegacyClip("walk", 1.0f, 2);
    AnimationClip* wave = MakeLegacyClip("wave", 1.0f, 2);
    AnimationClip* run = MakeLegacyClip("run", 1.0f, 2);
    Animation* animation = MakeAnimation({walk, wave, run});
    AnimationState& walkState = *animation->GetState(walk);
    AnimationState& waveState = *animation->GetState(wave);
    AnimationState& runState = *animation->GetState(run);
    // Walk and run stay together on the default layer; wave alone moves to layer 1, which lets the
    // next plays tell the two stop modes apart.
    waveState.SetLayer(1);
    animation->Play(walkState, kStopSameLayer);
    animation->Play(waveState, kStopSameLayer);
    EXPECT_TRUE(walkState.IsEnabled());
    EXPECT_TRUE(waveState.IsEnabled());
    animation->Play(runState, kStopSameLayer);
    EXPECT_FALSE(walkState.IsEnabled());
    EXPECT_TRUE(waveState.IsEnabled());
    EXPECT_EQ(1.0f, runState.GetWeight());
    // Walk is on another layer than wave, so only stopping all layers can end wave here. Run is
    // stopped as well and loses its weight of 1.
    animation->Play(walkState, kStopAll);
    EXPECT_FALSE(waveState.IsEnabled());
    EXPECT_FALSE(runState.IsEnabled());
    EXPECT_EQ(0.0f, runState.GetWeight());

    // A cross-fade fades the others out and stops them when faded.
    animation->CrossFade(runState, kStopSameLayer, true, 0.5f);
    EXPECT_TRUE(runState.HasFlag(AnimationState::kFading));
    EXPECT_TRUE(walkState.HasFlag(AnimationState::kStopWhenFaded));
    // Times are absolute, so the step is added to the state's last time. At 0.6 seconds the fade
    // of 0.5 is over: walk has been stopped and run has reached full weight.
    animation->UpdateAnimation(walkState.GetLastGlobalTime() + 0.6);
    EXPECT_FALSE(walkState.IsEnabled());
    EXPECT_EQ(1.0f, runState.GetWeight());
}

TEST_F(AnimationComponentTest, QueuedPlaysWaitForTheStatesTheyReplace)
{
    AnimationClip* once = MakeLegacyClip("once", 1.0f, 1);
    AnimationClip* loop = MakeLegacyClip("loop", 1.0f, 2);
    AnimationClip* next = MakeLegacyClip("next", 1.0f, 2);
    Animation* animation = MakeAnimation({once, loop, next});
    AnimationState& nextState = *animation->GetState(next);

    animation->Play(*animation->GetState(once), kStopSameLayer);
    // Both calls queue the same state, yet each returns a separate clone. The clones share one
    // name, so only their pointers tell them apart.
    AnimationState* first = animation->QueueCrossFade(nextState, kCompleteOthers, kStopSameLayer, 0.0f);
    AnimationState* second = animation->QueueCrossFade(nextState, kCompleteOthers, kStopSameLayer, 0.0f);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ("next - Queued Clone", first->GetName());
    EXPECT_EQ(first->GetName(), second->GetName());
    EXPECT_EQ(2u, animation->GetQueue().size());
    // Base for the absolute times below. The once clip is 1 second long: at 0.5 it still plays and
    // holds back the queue, at 1.01 it has ended.
    const double start = first->GetLastGlobalTime();
    animation->UpdateAnimation(start + 0.5);
    EXPECT_FALSE(first->IsEnabled());
    // The once state reaches its end: the first clone starts, the second waits behind it.
    animation->UpdateAnimation(start + 1.01);
    EXPECT_TRUE(first->IsEnabled());
    EXPECT_FALSE(second->IsEnabled());
    ASSERT_EQ(1u, animation->GetQueue().size());
    EXPECT_EQ(second, animation->GetQueue()[0].state);

    // Behind a loop a queued play waits until the loop is stopped.
    // Stopping everything deletes the clones that were still waiting or had played.
    animation->StopAll();
    // The clones are gone after this step, so the pointers to them must not be used any more. The
    // names are compared in the component's current state order, which here differs from the clip
    // order once, loop, next.
    animation->UpdateAnimation(start + 1.02);
    EXPECT_EQ((std::vector<std::string>{"once-", "next-", "loop-"}), StateNames(*animation));
    AnimationState& loopState = *animation->GetState(loop);
    animation->Play(loopState, kStopSameLayer);
    AnimationState* behindLoop = animation->QueueCrossFade(nextState, kCompleteOthers, kStopSameLayer, 0.0f);
    // Ten lengths of the looping clip have passed, yet a loop has no end to wait for, so the entry
    // stays in the queue.
    animation->UpdateAnimation(start + 10.0);
    EXPECT_FALSE(behindLoop->IsEnabled());
    EXPECT_EQ(1u, animation->GetQueue().size());
}

TEST_F(AnimationComponentTest, PlayingAStateOfAnotherComponentIsAnError)
{
    AnimationClip* clip = MakeLegacyClip("walk", 1.0f, 2);
    Animation* animation = MakeAnimation({clip});
    // Both components use the same clip, so the two states agree in name and clip. Only the owning
    // component can show that the state is foreign.
    Animation* other = MakeAnimation({clip}, "other");
    AnimationState& foreign = *other->GetState(clip);
    const std::string message = "The animation state walk could not be played because it is not attached to the animation component!\n"
                                "You have to provide an animation state that is attached to the same animation component.";
    {
        LogCapture log;
        animation->Play(foreign, kStopSameLayer);
        EXPECT_NE(std::string::npos, log.Text().find(message)) << log.Text();
    }
    {
        // A fresh capture, so the message of the direct play above cannot satisfy this check. The
        // refused call must return null and leave no queue entry behind.
        LogCapture log;
        EXPECT_EQ(nullptr, animation->QueueCrossFade(foreign, kCompleteOthers, kStopSameLayer, 0.0f));
        EXPECT_NE(std::string::npos, log.Text().find(message)) << log.Text();
        EXPECT_TRUE(animation->GetQueue().empty());
    }
}

TEST_F(AnimationComponentTest, AQueuedCloneKeepsItsOwnCurvesWhenItsParentGoes)
{
    AnimationClip* clip = MakeLegacyClip("walk", 1.0f, 1);
    Animation* animation = MakeAnimation({clip});
    AnimationState& parent = *animation->GetState(clip);
    // Gives the parent a curve array to copy. The clone must have the same count of 3 in an array
    // of its own: with a shared pointer, freeing the parent's curves would leave the clone reading
    // released memory.
    parent.AllocateCurves(3);
    AnimationState* clone = animation->CreateQueuedClone(parent);
    ASSERT_NE(nullptr, clone);
    EXPECT_EQ(3, clone->GetCurveCount());
    EXPECT_NE(parent.GetCurves(), clone->GetCurves());
    EXPECT_TRUE(clone->HasFlag(AnimationState::kOwnsCurves));
}

TEST_F(AnimationComponentTest, AClipGoingAwayLeavesItsStatesWithoutAClip)
{
    AnimationClip* clip = MakeLegacyClip("walk", 1.0f, 2);
    AddTimedEvents(*clip, {0.5f});
    Animation* animation = MakeAnimation({clip});
    AnimationState& state = *animation->GetState(clip);
    EXPECT_TRUE(state.HasFlag(AnimationState::kClipHasEvents));
    // The state keeps a flag about the clip's events instead of looking at the list each time.
    // Waking the clip after the edit is what must bring the flag up to date.
    clip->GetEvents().clear();
    clip->AwakeAfterLoad(kDefaultAwakeFromLoad);
    EXPECT_FALSE(state.HasFlag(AnimationState::kClipHasEvents));
    // The state outlives its clip: it stays valid, but its clip pointer becomes null and its node
    // leaves the clip's users, so neither side keeps a pointer to the other.
    DestroySingleObject(clip);
    EXPECT_EQ(nullptr, state.GetClip());
    EXPECT_FALSE(state.GetClipUserNode().IsLinked());
}

// A legacy animation event's handler may switch off, destroy or change any animated object, its
// own among them: the update walks on over the components still linked, and every script of an
// active object it reaches still gets the event. Immediate destruction is refused there.
TEST_F(AnimationComponentTest, AnEventHandlerMayWreckAnyAnimatedObjectAndTheOthersAreStillServed)
{
    // The expected notes come in two parts: those of the first update, in which the action
    // happens, and those of the two updates after it. Refusals counts the log messages about
    // forbidden immediate destruction in the first update.
    struct Case
    {
        const char* action;
        const char* target;
        const char* heard;
        const char* again;
        int refusals;
    };
    const char* const all = "beat A0;beat A1;beat A2;";
    // The first receiver reached, A0, carries out the action, so "self" means A0. It has noted its
    // beat by then, which is why deactivating itself silences it only in the later updates, while
    // deactivating A1 or A2 takes effect before their turn. A script added to an object is served
    // by the same event, hence the doubled beat.
    const Case cases[] = {
        {"deactivate", "self", all, "beat A1;beat A2;", 0},
        {"deactivate", "A1", "beat A0;beat A2;", "beat A0;beat A2;", 0},
        {"deactivate", "A2", "beat A0;beat A1;", "beat A0;beat A1;", 0},
        // Destroying disables the object's behaviours at once: its animation leaves the list.
        {"destroy", "A1", "beat A0;beat A2;", "beat A0;beat A2;", 0},
        {"destroyImmediate", "self", all, all, 1},
        {"destroyImmediate", "A1", all, all, 1},
        {"removeScript", "A1", all, all, 1},
        {"disable", "self", all, all, 0},
        {"addScript", "self", "beat A0;beat A0;beat A1;beat A2;", "beat A0;beat A0;beat A1;beat A2;", 0},
        {"addScript", "A1", "beat A0;beat A1;beat A1;beat A2;", "beat A0;beat A1;beat A1;beat A2;", 0},
    };
    ScriptingClass* hostile = GetScriptingClassByName("", "AnimationTests", "HostileEventReceiver");
    ASSERT_NE(nullptr, hostile);
    ScriptingMethod* arm = ScriptingClassFindMethod(hostile, "Arm", 3);
    ASSERT_NE(nullptr, arm);
    // The hostile receivers' notes, in order, each ended by ';'.
    const auto heard = [] {
        const std::string notes = Drain();
        const std::string script = "HostileEventReceiver:";
        std::string kept;
        // Cuts the notes at each ';' and keeps those with the script's prefix, without it. In
        // "HostileEventReceiver:beat A0;" the prefix has 21 characters and the ';' is at 28, so 8
        // characters are kept: "beat A0;". Notes of other scripts are dropped.
        for (size_t start = 0, end; (end = notes.find(';', start)) != std::string::npos; start = end + 1)
            if (notes.compare(start, script.size(), script) == 0)
                kept += notes.substr(start + script.size(), end + 1 - start - script.size());
        return kept;
    };
    LegacyAnimationLists& lists = *GetLegacyAnimationLists();
    TimeManager& time = *GetTimeManager();
    // The time manager is shared with other tests, so its setting is remembered here and put back
    // after the last case.
    const int captureFramerate = time.GetCaptureFramerate();
    // Every update a tenth of a second on.
    time.SetCaptureFramerate(10);
    for (const Case& c : cases)
    {
        const std::string name = std::string(c.action) + " " + c.target;
        // A fifth of a second in a loop, with the event a twentieth into it.
        AnimationClip* clip = MakeLegacyClip("beats", 0.2f, kWrapModeLoop);
        clip->GetEvents().push_back(MakeEvent(0.05f, "Wreck"));
        clip->AwakeAfterLoad(kDefaultAwakeFromLoad);
        for (int i = 0; i < 3; ++i)
        {
            Animation* animation = MakeAnimation({clip}, ("A" + std::to_string(i)).c_str());
            AddBehaviour(animation->GetGameObject(), "HostileEventReceiver");
            animation->Play(*animation->GetState(clip), kStopAll);
        }
        // Throws away notes left by the setup, so the comparison below starts from nothing.
        heard();
        void* arguments[] = {ScriptingStringNew(c.action), ScriptingStringNew(c.target), nullptr};
        int once = 1;
        // Strings are passed as objects but the int by its address, so it needs a variable that
        // lives until the call is over. Arm is invoked without an instance.
        arguments[2] = &once;
        ScriptingException* exception = nullptr;
        ScriptingMethodInvoke(arm, nullptr, arguments, &exception);
        ASSERT_EQ(nullptr, exception) << name;

        LogCapture log;
        // Moves the clips from 0 to 0.1, past the event at 0.05, so each receiver still served
        // hears it once.
        time.Update();
        UpdateLegacyAnimations(lists);
        EXPECT_EQ(c.heard, heard()) << name;
        size_t refusals = 0;
        // Each search resumes one character after the last hit, so repeated messages are counted
        // one by one.
        for (size_t at = log.Text().find("immediately is not permitted"); at != std::string::npos;
             at = log.Text().find("immediately is not permitted", at + 1))
            ++refusals;
        EXPECT_EQ(size_t(c.refusals), refusals) << name << ": " << log.Text();
        // The survivors go on: the event again in the clip's next loop.
        time.Update();
        // This step covers 0.1 to 0.2 and meets no event. The next one covers 0.2 to 0.3 and
        // passes 0.25, the event's place in the second loop, so the two updates together give one
        // beat.
        UpdateLegacyAnimations(lists);
        time.Update();
        UpdateLegacyAnimations(lists);
        EXPECT_EQ(c.again, heard()) << name;
        // Clears this case's objects before the next one reuses the names A0 to A2; leftovers
        // would be heard or hit as targets. The test framework calls it again at the end, so it
        // has to bear repeated calls.
        TearDown();
    }
    time.SetCaptureFramerate(captureFramerate);
}

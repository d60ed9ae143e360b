/*
 * Checks the order and the error handling of the registry that rebuilds queued elements once a
 * frame. Recording elements write their name and stage to a shared event log as they are rebuilt;
 * a test queues elements, steps a frame and compares the whole log. The layout queue goes through
 * its three stages before the graphic queue goes through its two. Reading the log also empties it,
 * and an empty log reads as "-", so a second frame shows whether anything stayed queued.
 */
#include <gtest/gtest.h>

#include <map>

#include "Managed/UITests/UILibraryTestSupport.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"

using namespace UITest;

namespace
{
// Listed in running order: the first three stages belong to the layout queue, the last two to the
// graphic queue. Tests pass a stage to managed code by the address of an int.
enum Stage
{
    kStagePreLayout = 0,
    kStageLayout = 1,
    kStagePostLayout = 2,
    kStagePreRender = 3,
    kStageLatePreRender = 4
};

// The registry runs from the canvas will-render call of each frame; every scenario steps frames.
class CanvasUpdateRegistryTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Lets rebuilds that are still queued run, then drops their log entries, so that the test
        // starts from an empty log.
        StepFrames(1);
        Take();
    }

    // A recording element on a new game object of that name; its managed instance.
    ScriptingObject* Element(const char* name, ScriptingObject* parent = nullptr)
    {
        GameObject* holder = m_Scene.Make(name);
        if (parent != nullptr)
            holder->GetTransform()->SetParent(TransformOf(parent), kLocalPositionStays);
        MonoBehaviour* behaviour = m_Scene.AddScript(*holder, "RecordingElement");
        // Remembered here so that a later element can be parented to this one, and a log entry's
        // context compared with its transform.
        m_Transforms[behaviour->GetInstance()] = holder->GetTransform();
        return behaviour->GetInstance();
    }

    // Only for instances made by Element; at() throws for others.
    Transform* TransformOf(ScriptingObject* element) { return m_Transforms.at(element); }

    static void Do(const char* scenario, std::vector<void*> arguments) { CallOk("CanvasUpdateRegistryScenarios", scenario, std::move(arguments)); }
    static void RegisterLayout(ScriptingObject* element) { Do("RegisterLayout", {element}); }
    static void RegisterGraphic(ScriptingObject* element) { Do("RegisterGraphic", {element}); }
    static std::string Take() { return CallText("EventLog", "Take"); }

    // One frame and the rebuilds it ran.
    static std::string Frame()
    {
        StepFrames(1);
        return Take();
    }

    SceneFixture m_Scene;
    std::map<ScriptingObject*, Transform*> m_Transforms;
};

// Logged text may go on after the message. Without a line break find gives npos, and substr then
// returns the whole text.
std::string FirstLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}
} // namespace

TEST_F(CanvasUpdateRegistryTest, EachQueuedElementIsRebuiltOncePerStageParentsFirstLayoutBeforeGraphics)
{
    ScriptingObject* parent = Element("parent");
    ScriptingObject* child = Element("child", parent);
    ScriptingObject* graphic = Element("graphic");
    // Registered out of order and twice each: the graphic before the layouts and the child before
    // its parent. The log must come out sorted and without repeats, with 2 x 3 layout entries and
    // 1 x 2 graphic ones, and each stage finishes for both layout elements before the next begins.
    RegisterGraphic(graphic);
    RegisterLayout(child);
    RegisterLayout(parent);
    RegisterLayout(child);
    RegisterGraphic(graphic);
    RegisterLayout(parent);

    EXPECT_EQ(Frame(), "parent.PreLayout child.PreLayout parent.Layout child.Layout parent.PostLayout child.PostLayout "
                       "graphic.PreRender graphic.LatePreRender");
    // Both queues are empty after the pass.
    EXPECT_EQ(Frame(), "-");
}

TEST_F(CanvasUpdateRegistryTest, TheFlagsTellWhichPassRuns)
{
    ScriptingObject* layout = Element("layout");
    ScriptingObject* graphic = Element("graphic");
    // From here on each rebuild of the element is followed in the log by the two flags as they
    // stood at that moment.
    Do("LogFlags", {layout});
    Do("LogFlags", {graphic});
    RegisterLayout(layout);
    RegisterGraphic(graphic);
    EXPECT_EQ(Frame(), "layout.PreLayout layout=True,graphics=False layout.Layout layout=True,graphics=False "
                       "layout.PostLayout layout=True,graphics=False graphic.PreRender layout=False,graphics=True "
                       "graphic.LatePreRender layout=False,graphics=True");
    // Once the pass is over both flags must be down again, or later registrations would be taken
    // for ones made during a rebuild.
    EXPECT_EQ(CallText("CanvasUpdateRegistryScenarios", "Flags"), "layout=False,graphics=False");
}

// Destroyed without leaving the queues (its hash is no longer what the queues stored): the purge
// still drops it and the others are rebuilt.
TEST_F(CanvasUpdateRegistryTest, ADestroyedElementIsPurgedAndNeverRebuilt)
{
    ScriptingObject* doomed = Element("doomed");
    ScriptingObject* kept = Element("kept");
    RegisterLayout(doomed);
    RegisterGraphic(doomed);
    RegisterLayout(kept);
    RegisterGraphic(kept);
    // Comes after all registrations, so both queues still hold the destroyed element when the
    // frame starts.
    Do("Destroy", {doomed});

    LogRecorder recorder;
    EXPECT_EQ(Frame(), "kept.PreLayout kept.Layout kept.PostLayout kept.PreRender kept.LatePreRender");
    EXPECT_TRUE(recorder.entries.empty());
    EXPECT_EQ(Frame(), "-");
}

TEST_F(CanvasUpdateRegistryTest, AGraphicRegistrationDuringTheGraphicStagesIsRefusedWithAnError)
{
    ScriptingObject* graphic = Element("graphic");
    ScriptingObject* other = Element("other");
    int stage = kStagePreRender;
    // During that stage the element asks for a graphic rebuild for itself and then for the other
    // one, which is why two errors are expected in that order.
    Do("QueueGraphicDuring", {graphic, &stage, other});
    RegisterGraphic(graphic);

    LogRecorder recorder;
    EXPECT_EQ(Frame(), "graphic.PreRender graphic.LatePreRender");
    ASSERT_EQ(recorder.entries.size(), 2u);
    // Errors without a context object.
    for (const auto& entry : recorder.entries)
        EXPECT_EQ(entry.instanceID, kInstanceIDNone);
    EXPECT_EQ(FirstLine(recorder.entries[0].text),
              "graphic (UITests.RecordingElement) asked for a graphic rebuild while the graphic rebuild stages run; it is not queued.");
    EXPECT_NE(recorder.entries[1].text.find("other (UITests.RecordingElement)"), std::string::npos);
    // Neither was queued for the next frame.
    EXPECT_EQ(Frame(), "-");
}

TEST_F(CanvasUpdateRegistryTest, ALayoutElementQueuedDuringLayoutGetsTheRemainingStages)
{
    ScriptingObject* first = Element("first");
    ScriptingObject* late = Element("late");
    int stage = kStageLayout;
    Do("QueueLayoutDuring", {first, &stage, late});
    RegisterLayout(first);

    // The late element misses PreLayout, which is already over, but still gets the Layout stage it
    // was queued in. It is not carried over to the next frame.
    EXPECT_EQ(Frame(), "first.PreLayout first.Layout late.Layout first.PostLayout late.PostLayout");
    EXPECT_EQ(Frame(), "-");
}

TEST_F(CanvasUpdateRegistryTest, AnElementThatThrowsIsLoggedWithItsTransformAndStillGetsTheLaterStages)
{
    ScriptingObject* failing = Element("failing");
    ScriptingObject* next = Element("next");
    int stage = kStagePreLayout;
    // The element records the stage before it throws, so the failed stage appears in the event log
    // as well as in the error.
    Do("FailAt", {failing, &stage});
    RegisterLayout(failing);
    RegisterLayout(next);

    LogRecorder recorder;
    const std::string frame = Frame();
    // Elements at one depth run in no defined order; each gets every stage.
    for (const char* expected : {"failing.PreLayout", "failing.Layout", "failing.PostLayout", "next.PreLayout", "next.PostLayout"})
        EXPECT_NE(frame.find(expected), std::string::npos) << expected << " in " << frame;
    // The exception costs one error and ends only that one call: the same element's later stages
    // and the other element's still run.
    ASSERT_EQ(recorder.entries.size(), 1u);
    EXPECT_NE(recorder.entries[0].text.find("failing failed at PreLayout"), std::string::npos) << recorder.entries[0].text;
    EXPECT_EQ(recorder.entries[0].instanceID, TransformOf(failing)->GetInstanceID());
}

// An element that destroys itself in its rebuild and then throws is logged without a context, and
// the pass ends as usual: the next registration is taken.
TEST_F(CanvasUpdateRegistryTest, AnElementThatDestroysItselfAndThrowsLeavesTheRegistryWorking)
{
    ScriptingObject* doomed = Element("doomed");
    ScriptingObject* next = Element("next");
    int stage = kStagePreRender;
    Do("DestroyAndFailAt", {doomed, &stage});
    RegisterGraphic(doomed);

    LogRecorder recorder;
    // LatePreRender is missing because the element no longer exists when that stage comes.
    EXPECT_EQ(Frame(), "doomed.PreRender");
    ASSERT_EQ(recorder.entries.size(), 1u);
    EXPECT_EQ(recorder.entries[0].instanceID, 0);
    // The exception must not leave a flag set. The registration that follows then has to be
    // accepted and rebuilt in both graphic stages.
    EXPECT_EQ(CallText("CanvasUpdateRegistryScenarios", "Flags"), "layout=False,graphics=False");
    RegisterGraphic(next);
    EXPECT_EQ(Frame(), "next.PreRender next.LatePreRender");
}

TEST_F(CanvasUpdateRegistryTest, ARemovalDuringLayoutIsRefusedForTheLayoutQueueButDoneForTheGraphicQueue)
{
    ScriptingObject* remover = Element("remover");
    // As a child of the remover, the target comes second in each stage. That fixes the order of
    // the log, and the removal request is made before the target has had any stage.
    ScriptingObject* target = Element("target", remover);
    int stage = kStagePreLayout;
    Do("UnregisterDuring", {remover, &stage, target});
    RegisterLayout(remover);
    RegisterLayout(target);
    RegisterGraphic(target);

    LogRecorder recorder;
    // The target still gets all three layout stages, so its place in that queue was kept, while
    // the absent graphic stages show that the other half of the request took effect.
    EXPECT_EQ(Frame(), "remover.PreLayout target.PreLayout remover.Layout target.Layout remover.PostLayout target.PostLayout");
    ASSERT_EQ(recorder.entries.size(), 1u);
    EXPECT_EQ(FirstLine(recorder.entries[0].text),
              "target (UITests.RecordingElement) asked to leave a rebuild queue while that queue's stages run; it stays queued.");

    // Outside the pass both halves are removed quietly.
    RegisterLayout(target);
    RegisterGraphic(target);
    Do("Unregister", {target});
    EXPECT_EQ(Frame(), "-");
    // The recorder is still listening, so an unchanged count means that the removal outside the
    // pass logged nothing.
    EXPECT_EQ(recorder.entries.size(), 1u);
}

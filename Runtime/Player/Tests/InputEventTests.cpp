/*
 * Exercises the input event record and the queue that carries it to the GUI. An event is a plain
 * value except for its command name, a text that every copy must own separately. The queue filters
 * by type on entry and hands events out oldest first, by copying into a record of the caller. It
 * is one shared instance, so tests that use it run in a fixture that empties it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "Runtime/Player/InputEvent.h"

namespace
{
// Clearing on both sides keeps events of other tests out of the counts and leaves none behind,
// even when a fatal assertion ends a test early.
struct GUIEventQueueTest : ::testing::Test
{
    void SetUp() override { GUIEventManager::Get().ClearEvents(); }
    void TearDown() override { GUIEventManager::Get().ClearEvents(); }

    // The x position doubles as a tag that tells events apart after queueing.
    static InputEvent Event(int64_t type, float x = 0.0f)
    {
        InputEvent event;
        event.type = type;
        event.mousePosition = Vector2f(x, 0.0f);
        return event;
    }
};
} // namespace

TEST(InputEventTest, DefaultIsAnIgnoredEventWithNothingSet)
{
    const InputEvent event;
    EXPECT_EQ(InputEvent::kIgnore, event.type);
    EXPECT_EQ(0.0f, event.mousePosition.x);
    EXPECT_EQ(0.0f, event.delta.y);
    EXPECT_EQ(0, event.button);
    EXPECT_EQ(0, event.clickCount);
    EXPECT_EQ(0, event.character);
    EXPECT_EQ(0, event.keyCode);
    // No name is null, not an empty text, so callers must test before reading it.
    EXPECT_EQ(nullptr, event.GetCommandName());
}

TEST(InputEventTest, CopiesOwnTheirCommandName)
{
    auto source = std::make_unique<InputEvent>();
    source->type = InputEvent::kCommandKind13;
    source->modifiers = InputEvent::kShiftModifier;
    source->SetCommandName("Copy");
    const InputEvent copy(*source);
    InputEvent assigned;
    // The target already has a name, so the assignment must replace one and not merely fill an
    // empty field.
    assigned.SetCommandName("Paste");
    assigned = *source;
    // These compare pointers: equal addresses would mean that two events share one buffer.
    EXPECT_NE(source->GetCommandName(), copy.GetCommandName());
    EXPECT_NE(source->GetCommandName(), assigned.GetCommandName());

    // Once the source is gone, only names held by the copies themselves can still be read.
    source.reset();
    EXPECT_STREQ("Copy", copy.GetCommandName());
    EXPECT_STREQ("Copy", assigned.GetCommandName());
    EXPECT_EQ(InputEvent::kCommandKind13, assigned.type);
    EXPECT_EQ(InputEvent::kShiftModifier, assigned.modifiers);

    // Assigning an event without a name must also drop the old one.
    assigned = InputEvent();
    EXPECT_EQ(nullptr, assigned.GetCommandName());
}

TEST_F(GUIEventQueueTest, IgnoredAndType16EventsAreNotQueued)
{
    GUIEventManager& queue = GUIEventManager::Get();
    for (int64_t type = 0; type <= 16; ++type)
        queue.QueueEvent(Event(type));
    // Types 0 to 16 make 17 attempts; two are refused, which leaves 15.
    ASSERT_EQ(15u, queue.GetEventCount());
    for (size_t i = 0; i < queue.GetEventCount(); ++i)
    {
        EXPECT_NE(InputEvent::kIgnore, queue.GetEventAt(i).type);
        EXPECT_NE(InputEvent::kPointerKind16, queue.GetEventAt(i).type);
    }
}

TEST_F(GUIEventQueueTest, PopsOldestFirstAndRemovesByPosition)
{
    GUIEventManager& queue = GUIEventManager::Get();
    InputEvent named = Event(InputEvent::kCommandKind14, 1.0f);
    named.SetCommandName("SelectAll");
    queue.QueueEvent(named);
    queue.QueueEvent(Event(InputEvent::kMouseDown, 2.0f));
    queue.QueueEvent(Event(InputEvent::kMouseUp, 3.0f));
    // Position 1 is the mouse-down event, so the events tagged 1 and 3 remain, in that order.
    queue.RemoveEventAt(1);
    ASSERT_EQ(2u, queue.GetEventCount());

    InputEvent popped;
    ASSERT_TRUE(queue.PopEvent(popped));
    EXPECT_EQ(InputEvent::kCommandKind14, popped.type);
    EXPECT_STREQ("SelectAll", popped.GetCommandName());
    ASSERT_TRUE(queue.PopEvent(popped));
    EXPECT_EQ(InputEvent::kMouseUp, popped.type);
    // The same record received "SelectAll" in the first pop, so null shows that a pop overwrites
    // the name too.
    EXPECT_EQ(nullptr, popped.GetCommandName());
    EXPECT_FLOAT_EQ(3.0f, popped.mousePosition.x);
}

TEST_F(GUIEventQueueTest, PoppingAnEmptyQueueAnswersFalseAndLeavesTheRecord)
{
    GUIEventManager& queue = GUIEventManager::Get();
    queue.QueueEvent(Event(InputEvent::kMouseDown));
    queue.ClearEvents();
    // Values that differ from a default event, so a reset of the record would show.
    InputEvent record = Event(InputEvent::kKeyDown, 7.0f);
    EXPECT_FALSE(queue.PopEvent(record));
    EXPECT_EQ(InputEvent::kKeyDown, record.type);
    EXPECT_FLOAT_EQ(7.0f, record.mousePosition.x);
}

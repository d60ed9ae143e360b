/*
 * Tests the lists that let objects find their dependents, using MotionUser objects that each own a
 * link record and a list. A one-way entry points to a record, and a two-way entry points to
 * another list that holds the matching entry. Both sides store indices, so each removal that moves
 * an entry must also correct the index kept on the other side. The tests change links and then
 * check those indices, and the last one does so while a message is being sent.
 */
#include <gtest/gtest.h>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/ObjectBackLinks.h"
#include "Runtime/Animation/Tests/MotionUser.h"
#include "Runtime/ObjectModel/EngineMessages.h"

namespace
{
// Each linked record's list holds it at its index, and each two-way entry names its twin.
void ExpectConsistent(const ObjectBackLinkList& list)
{
    for (int i = 0; i < list.GetCount(); ++i)
    {
        const ObjectBackLinkList::Entry& entry = list.GetEntry(i);
        // An index of -1 marks a one-way entry, whose record is an ObjectBackLink. In other
        // entries the record is a list and the index is the position of the twin in it, so the
        // casts depend on this test.
        if (entry.index == -1)
        {
            const auto* link = static_cast<const ObjectBackLink*>(entry.record);
            EXPECT_EQ(&list, link->list) << i;
            EXPECT_EQ(i, link->index) << i;
        }
        else
        {
            const auto* other = static_cast<const ObjectBackLinkList*>(entry.record);
            // Stops here on a bad index, because the lines below would read past the end of the
            // other list.
            ASSERT_LT(entry.index, other->GetCount()) << i;
            EXPECT_EQ(&list, other->GetEntry(entry.index).record) << i;
            EXPECT_EQ(i, other->GetEntry(entry.index).index) << i;
        }
    }
}

// Owns the users it makes through raw pointers, so a test must not destroy one itself. Users may
// still be linked at the end: their cleanup unlinks the record and clears the list.
class ObjectBackLinkTest : public testing::Test
{
protected:
    void SetUp() override { MotionUserMessages().clear(); }
    void TearDown() override
    {
        for (MotionUser* user : m_Users)
            DestroySingleObject(user);
        MotionUserMessages().clear();
    }

    MotionUser* MakeUser(const char* name)
    {
        auto* user = static_cast<MotionUser*>(Object::Produce(kMotionUserClassID, 0, kMemBaseObject, kCreateObjectDefault));
        user->SetName(name);
        m_Users.push_back(user);
        return user;
    }

    std::vector<MotionUser*> m_Users;
};
} // namespace

TEST_F(ObjectBackLinkTest, OneWayAndTwoWayLinksKeepTheirIndicesThroughEveryChange)
{
    MotionUser* owner = MakeUser("owner");
    MotionUser* other = MakeUser("other");
    MotionUser* a = MakeUser("a");
    MotionUser* b = MakeUser("b");
    MotionUser* c = MakeUser("c");
    MotionUser* d = MakeUser("d");
    ObjectBackLinkList& list = owner->m_Users;

    // One change and the records the owner's list should hold after it, in order. The steps build
    // on each other, so their order matters.
    struct Step
    {
        const char* what;
        std::function<void()> change;
        std::vector<const void*> expected;
    };
    // Removal fills the gap with the last entry: a, b, c without a becomes c, b. When c is linked
    // to another list it first leaves this one, and d moves from index 2 to 0. In the last step
    // other's list moves from index 2 to 1, so its twin must be changed to name 1.
    const std::vector<Step> steps = {
        {"three links", [&] { list.Link(a->m_Link); list.Link(b->m_Link); list.Link(c->m_Link); }, {&a->m_Link, &b->m_Link, &c->m_Link}},
        {"the first removed: the third takes its place", [&] { a->m_Link.Unlink(); }, {&c->m_Link, &b->m_Link}},
        {"linked both ways with a second list", [&] { ObjectBackLinkList::LinkBoth(list, d->m_Users); }, {&c->m_Link, &b->m_Link, &d->m_Users}},
        {"relinked to another list", [&] { other->m_Users.Link(c->m_Link); }, {&d->m_Users, &b->m_Link}},
        {"a second two-way link", [&] { ObjectBackLinkList::LinkBoth(other->m_Users, list); }, {&d->m_Users, &b->m_Link, &other->m_Users}},
        {"the middle removed", [&] { b->m_Link.Unlink(); }, {&d->m_Users, &other->m_Users}},
    };
    for (const Step& step : steps)
    {
        step.change();
        // A wrong count ends the test before the loop reads past the expected records.
        ASSERT_EQ(int(step.expected.size()), list.GetCount()) << step.what;
        for (int i = 0; i < list.GetCount(); ++i)
            EXPECT_EQ(step.expected[size_t(i)], list.GetEntry(i).record) << step.what << " " << i;
        ExpectConsistent(list);
        ExpectConsistent(other->m_Users);
        ExpectConsistent(d->m_Users);
    }
    // c stayed in the list it was relinked to, while a, removed in the second step, is back to the
    // unlinked state.
    EXPECT_EQ(&other->m_Users, c->m_Link.list);
    EXPECT_EQ(nullptr, a->m_Link.list);
    EXPECT_EQ(-1, a->m_Link.index);
}

TEST_F(ObjectBackLinkTest, ClearAllLeavesNoRecordOrListReferringToTheClearedList)
{
    MotionUser* a = MakeUser("a");
    MotionUser* b = MakeUser("b");
    MotionUser* c = MakeUser("c");
    MotionUser* one = MakeUser("one");
    // b's list is linked with a's twice and holds an entry of c's after them, so that each removal
    // on b's side moves an entry that names a later entry of a's.
    ObjectBackLinkList::LinkBoth(b->m_Users, c->m_Users);
    ObjectBackLinkList::LinkBoth(a->m_Users, b->m_Users);
    a->m_Users.Link(one->m_Link);
    ObjectBackLinkList::LinkBoth(a->m_Users, b->m_Users);
    ObjectBackLinkList::LinkBoth(b->m_Users, c->m_Users);
    ExpectConsistent(b->m_Users);

    // At this point a's list holds b, one, b; b's list holds c, a, a, c; and c's list holds b
    // twice. Clearing a's list must take both of its entries out of b's list and leave the two for
    // c.
    a->m_Users.ClearAll();
    EXPECT_EQ(0, a->m_Users.GetCount());
    EXPECT_FALSE(one->m_Link.IsLinked());
    ASSERT_EQ(2, b->m_Users.GetCount());
    for (int i = 0; i < b->m_Users.GetCount(); ++i)
        EXPECT_EQ(&c->m_Users, b->m_Users.GetEntry(i).record);
    ExpectConsistent(b->m_Users);
    ExpectConsistent(c->m_Users);
}

TEST_F(ObjectBackLinkTest, UnlinkingARecordThatWasNeverLinkedChangesNothing)
{
    MotionUser* owner = MakeUser("owner");
    MotionUser* a = MakeUser("a");
    MotionUser* b = MakeUser("b");
    owner->m_Users.Link(b->m_Link);
    // Unlink returns the list the record was in, or null if it was in none.
    EXPECT_EQ(nullptr, a->m_Link.Unlink());
    EXPECT_EQ(-1, a->m_Link.index);
    EXPECT_EQ(1, owner->m_Users.GetCount());
    EXPECT_EQ(&owner->m_Users, b->m_Link.Unlink());
    EXPECT_EQ(nullptr, b->m_Link.Unlink());
}

TEST_F(ObjectBackLinkTest, AReceiverUnlinkingItselfIsNotMessagedTwiceAndTheOthersOnce)
{
    MotionUser* owner = MakeUser("owner");
    std::vector<MotionUser*> receivers = {MakeUser("r0"), MakeUser("r1"), MakeUser("r2"), MakeUser("r3")};
    for (MotionUser* receiver : receivers)
        owner->m_Users.Link(receiver->m_Link);
    // The last one unlinks itself; r1 unlinks itself too, which moves r2 into its place below the
    // walk's position.
    receivers[3]->m_Reaction = [&] { receivers[3]->m_Link.Unlink(); };
    receivers[1]->m_Reaction = [&] { receivers[1]->m_Link.Unlink(); };
    // The walk runs from the last index to the first. When r1 at index 1 unlinks itself, r2 moves
    // from index 2 to 1, but the walk goes on to index 0, so r2 is not messaged again. r0 and r2
    // remain linked.
    owner->m_Users.SendMessage(kDidModifyMotion);
    EXPECT_EQ((std::vector<std::string>{"r3:OnDidModifyMotion", "r2:OnDidModifyMotion", "r1:OnDidModifyMotion", "r0:OnDidModifyMotion"}),
              MotionUserMessages());
    EXPECT_EQ(2, owner->m_Users.GetCount());
    ExpectConsistent(owner->m_Users);
}

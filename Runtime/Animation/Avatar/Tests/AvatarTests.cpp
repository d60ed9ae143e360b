/*
 * Writes hand-built avatar records to stream bytes, reads them into real Avatar objects and checks
 * the blobs that come out, then covers the index repair and the messages to users. Store gives the
 * record its name and strings and writes it; Load makes a fresh avatar and reads the bytes into it
 * through a chosen pass. The records are built in m_Source, which lives as long as the fixture, so
 * a test can still compare them after the read. Objects made through the fixture are destroyed in
 * TearDown, so a test that destroys one itself must first take its ID out of m_Objects.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Animation/Avatar/Avatar.h"
#include "Runtime/Animation/Avatar/Tests/AvatarTestSupport.h"
#include "Runtime/Animation/Tests/MotionUser.h"
#include "Runtime/Animation/Torvane/Tests/BlobTestSupport.h"
#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"

using namespace torvane;
using avatartest::StoredAvatar;
using blobtest::Pass;

namespace
{
// The same bytes must give the same blob through each of these.
const Pass kAvatarReadPasses[] = {Pass::kNative, Pass::kSwapped, Pass::kChecked};

// An older root naming its first two pointers as earlier files did.
struct OlderAvatarConstant
{
    OffsetPtr<Skeleton> m_Skeleton;
    OffsetPtr<SkeletonPose> m_SkeletonPose;

    static const char* GetTypeString() { return "AvatarConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // With the current version and type name, the older form can be told only by its field
        // names, so reading it exercises the renaming and not a version step.
        transfer.SetVersion(AvatarConstant::kVersion);
        TransferOffsetPtr(transfer, "m_Skeleton", m_Skeleton);
        TransferOffsetPtr(transfer, "m_SkeletonPose", m_SkeletonPose);
    }
};

class AvatarTest : public testing::Test
{
protected:
    // The message list is shared by the tests, so what an earlier one left there would show up in
    // the next.
    void SetUp() override { MotionUserMessages().clear(); }
    void TearDown() override
    {
        // Newest first, so users made after an avatar go before it.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroySingleObject(Object::IDToPointer(*it, 1));
    }

    Avatar* MakeAvatar(const char* name = "Figure")
    {
        auto* avatar = static_cast<Avatar*>(Object::Produce(Avatar::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        avatar->SetName(name);
        // Recorded at once, so the object is destroyed even when a later ASSERT ends the test
        // early.
        m_Objects.push_back(avatar->GetInstanceID());
        return avatar;
    }
    MotionUser* MakeUser(const char* name)
    {
        auto* user = static_cast<MotionUser*>(Object::Produce(kMotionUserClassID, 0, kMemBaseObject, kCreateObjectDefault));
        user->SetName(name);
        m_Objects.push_back(user->GetInstanceID());
        return user;
    }

    // The stream bytes of an avatar named "Figure" around stored, with a table of strings.
    template<class Root>
    std::vector<uint8_t> Store(StoredAvatar<Root>& stored)
    {
        stored.m_Name = "Figure";
        stored.m_TOS = {{avatartest::NodeID(1), "Hips"}, {avatartest::NodeID(2), "Hips/Spine"}};
        return blobtest::Write(stored, m_Source);
    }

    // Reads bytes into a fresh avatar through pass; storedTree describes them.
    Avatar* Load(Pass pass, const std::vector<uint8_t>& bytes, const TypeTree& storedTree)
    {
        // The name differs from the stored "Figure", so a check of the name proves that the read
        // replaced it.
        Avatar* avatar = MakeAvatar("unread");
        // Avatar::Transfer puts its own context in place of this one while it reads the blob, and
        // its own allocator with it.
        BlobTransferContext unused;
        EXPECT_TRUE(blobtest::ReadWithTree(pass, bytes, *avatar, unused, storedTree)) << blobtest::PassName(pass);
        return avatar;
    }

    memory::ChainedAllocator m_Source{4096};
    std::vector<InstanceID> m_Objects;
};

// Compares only the height and the x scale, the components in which the sample's poses differ from
// node to node or from each other. The count is asserted first because the loop indexes both poses
// by a's count.
void ExpectPosesEqual(const SkeletonPose& a, const SkeletonPose& b)
{
    ASSERT_EQ(a.m_Count, b.m_Count);
    for (uint32_t i = 0; i < a.m_Count; ++i)
    {
        EXPECT_EQ(a.m_X[i].t.y, b.m_X[i].t.y) << i;
        EXPECT_EQ(a.m_X[i].s.x, b.m_X[i].s.x) << i;
    }
}

std::vector<int32_t> Entries(const OffsetPtr<int32_t>& array, uint32_t count)
{
    // A count of 0 gives an empty vector without touching the pointer, which may then be null.
    return count == 0 ? std::vector<int32_t>() : std::vector<int32_t>(array.Get(), array.Get() + count);
}
} // namespace

TEST_F(AvatarTest, EveryPassReadsBackTheBlobAndTheTableOfStrings)
{
    StoredAvatar<AvatarConstant> stored;
    avatartest::FillSample(stored.m_Avatar, m_Source);
    // Unlike kBlobChunkSize, which is 4096, so a first chunk of 2048 can only come from the stored
    // size.
    stored.m_AvatarSize = 2048;
    const std::vector<uint8_t> bytes = Store(stored);
    const TypeTree tree = blobtest::BuildTree<StoredAvatar<AvatarConstant>>();
    for (Pass pass : kAvatarReadPasses)
    {
        SCOPED_TRACE(blobtest::PassName(pass));
        Avatar* avatar = Load(pass, bytes, tree);
        EXPECT_STREQ(avatar->GetName(), "Figure");
        EXPECT_EQ(avatar->GetAvatarSize(), 2048u);
        // The stored size sized the first chunk.
        EXPECT_EQ(avatar->GetAllocator().GetHead()->capacity, 2048u);
        const AvatarConstant* read = avatar->GetAsset();
        ASSERT_NE(read, nullptr);
        EXPECT_TRUE(avatar->IsHuman());
        ASSERT_EQ(read->m_AvatarSkeleton->m_Count, 4u);
        EXPECT_EQ(read->m_AvatarSkeleton->m_ID[3], avatartest::NodeID(3));
        EXPECT_EQ(read->m_AvatarSkeleton->m_Node[2].m_AxesId, 0);
        EXPECT_EQ(read->m_AvatarSkeleton->m_AxesArray[0].m_Limit.m_Min.y, -0.6f);
        ExpectPosesEqual(*stored.m_Avatar.m_AvatarSkeletonPose, *read->m_AvatarSkeletonPose);
        ExpectPosesEqual(*stored.m_Avatar.m_DefaultPose, *read->m_DefaultPose);
        EXPECT_EQ(read->m_SkeletonNameIDArray[0], TorvaneCRC32("Figure"));
        const Human& human = *read->m_Human;
        EXPECT_EQ(human.m_Skeleton->m_Count, 3u);
        EXPECT_EQ(human.m_HumanBoneIndex[10], 2);
        // A slot the sample leaves alone keeps its default through the round trip.
        EXPECT_EQ(human.m_HumanBoneIndex[1], -1);
        EXPECT_EQ(human.m_LeftHand->m_HandBoneIndex[0], 2);
        // The sample sets no right hand, yet the read gives a default one, so its entries can be
        // looked up and are -1; the flag below still says there is none.
        EXPECT_EQ(human.m_RightHand->m_HandBoneIndex[0], -1);
        EXPECT_EQ(human.m_Handles[0].m_ParentHumanIndex, 10u);
        EXPECT_EQ(human.m_ColliderArray[0].m_MaxLimitZ, 30.0f);
        EXPECT_EQ(human.m_Scale, 1.25f);
        EXPECT_TRUE(human.m_HasLeftHand);
        EXPECT_FALSE(human.m_HasRightHand);
        // Human nodes 0 to 2 carry the IDs of avatar nodes 1 to 3. In the reverse array below,
        // avatar node 0 has no human node and gets -1, and node 3 gets 2.
        EXPECT_EQ(Entries(read->m_HumanSkeletonIndexArray, read->m_HumanSkeletonIndexCount), (std::vector<int32_t>{1, 2, 3}));
        EXPECT_EQ(Entries(read->m_HumanSkeletonReverseIndexArray, read->m_HumanSkeletonReverseIndexCount),
                  (std::vector<int32_t>{-1, 0, 1, 2}));
        EXPECT_EQ(read->m_RootMotionBoneIndex, 1);
        EXPECT_EQ(read->m_RootMotionBoneX.t.y, 1.0f);
        EXPECT_EQ(read->m_RootMotionSkeleton->m_Count, 2u);
        EXPECT_EQ(Entries(read->m_RootMotionSkeletonIndexArray, read->m_RootMotionSkeletonIndexCount), (std::vector<int32_t>{0, 1}));
        EXPECT_EQ(avatar->GetTOS().size(), 2u);
        EXPECT_EQ(avatar->GetTOS().at(avatartest::NodeID(2)), "Hips/Spine");
        // Written again, the avatar gives the bytes it was read from.
        EXPECT_EQ(blobtest::Write(*avatar, m_Source), bytes);
    }
}

TEST_F(AvatarTest, AnAvatarWithoutBlobWritesADefaultRoot)
{
    Avatar* avatar = MakeAvatar();
    EXPECT_EQ(avatar->GetAsset(), nullptr);
    EXPECT_FALSE(avatar->IsHuman());
    // Writing changes the avatar: with no blob to write, Transfer creates a default root and keeps
    // it, so GetAsset returns null before this line and a root after it.
    const std::vector<uint8_t> bytes = blobtest::Write(*avatar, m_Source);
    const AvatarConstant* written = avatar->GetAsset();
    ASSERT_NE(written, nullptr);
    // The pointers of a written default root lead to empty records rather than to null, which is
    // why they can be followed here.
    EXPECT_EQ(written->m_AvatarSkeleton->m_Count, 0u);
    EXPECT_EQ(written->m_AvatarSkeletonPose->m_Count, 0u);
    EXPECT_EQ(written->m_RootMotionBoneIndex, -1);
    ASSERT_NE(written->m_Human.Get(), nullptr);
    EXPECT_EQ(written->m_Human->m_Skeleton->m_Count, 0u);
    EXPECT_EQ(written->m_Human->m_HumanBoneIndex[0], -1);
    EXPECT_EQ(written->m_Human->m_ColliderIndex[23], -1);
    EXPECT_EQ(written->m_Human->m_LeftHand->m_HandBoneIndex[14], -1);
    // The masses divided by their single-precision sum.
    float sum = 0.0f;
    for (float mass : {12.0f, 10.0f, 10.0f, 4.0f, 4.0f, 0.8f, 0.8f, 2.5f, 24.0f, 1.0f, 4.0f, 0.5f, 0.5f, 2.0f, 2.0f, 1.5f, 1.5f, 0.5f,
                       0.5f, 0.2f, 0.2f, 0.0f, 0.0f, 0.0f})
        sum += mass;
    // In exact arithmetic the masses add up to 82.5, but 0.8 and 0.2 have no exact float form, so
    // the running sum ends slightly off. The rounding depends on the order of the additions, so
    // the list must keep its order for the exact comparisons below to hold.
    EXPECT_NE(sum, 82.5f);
    EXPECT_EQ(written->m_Human->m_HumanBoneMass[8], 24.0f / sum);
    EXPECT_EQ(written->m_Human->m_HumanBoneMass[23], 0.0f);
    EXPECT_EQ(written->m_Human->m_ArmStretch, 0.05f);
    // The default root does have a human record, but with an empty skeleton; having a blob is not
    // enough to be human.
    EXPECT_FALSE(avatar->IsHuman());

    // The default avatar reads back as a default root; a stored size of 0 reserves nothing.
    const TypeTree tree = blobtest::BuildTree<StoredAvatar<AvatarConstant>>();
    Avatar* read = Load(Pass::kNative, bytes, tree);
    ASSERT_NE(read->GetAsset(), nullptr);
    EXPECT_EQ(read->GetAvatarSize(), 0u);
    // CreateBlob asked for 0 bytes, so the root opened a chunk of the usual size.
    EXPECT_EQ(read->GetAllocator().GetHead()->capacity, uint64_t(Avatar::kBlobChunkSize));
    EXPECT_EQ(read->GetAsset()->m_Human->m_HumanBoneMass[8], 24.0f / sum);
}

TEST_F(AvatarTest, AStoredSizeBeyondReasonReservesNothing)
{
    StoredAvatar<AvatarConstant> stored;
    avatartest::FillSample(stored.m_Avatar, m_Source);
    // Nearly 4 GiB, above kMaxBlobReservation, so CreateBlob skips the reservation. The size only
    // guides the first chunk and is no part of the checks, so the blob itself is still read and
    // accepted.
    stored.m_AvatarSize = 0xFFFFFFF0u;
    const std::vector<uint8_t> bytes = Store(stored);
    Avatar* avatar = Load(Pass::kNative, bytes, blobtest::BuildTree<StoredAvatar<AvatarConstant>>());
    ASSERT_NE(avatar->GetAsset(), nullptr);
    EXPECT_EQ(avatar->GetAllocator().GetHead()->capacity, uint64_t(Avatar::kBlobChunkSize));
    EXPECT_EQ(avatar->GetAsset()->m_AvatarSkeleton->m_Count, 4u);
}

TEST_F(AvatarTest, OlderVersionsDeriveRootMotionAndTheReverseIndex)
{
    struct Case
    {
        int version;
        int32_t rootMotionBone;
        bool derivesRootMotion;
        bool buildsReverse;
    };
    // Version 1 derives the root-motion skeleton, but only when a root-motion bone is set, and
    // builds the reverse index. Version 2 builds only the reverse index. Version 3 does neither,
    // so the empty arrays stored here stay empty.
    const Case cases[] = {{1, 3, true, true}, {1, -1, false, true}, {2, 3, false, true}, {3, 3, false, false}};
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(testing::Message() << "version " << entry.version << " bone " << entry.rootMotionBone);
        StoredAvatar<AvatarConstant> stored;
        // Six avatar nodes; a human of two whose index array is (4, -1).
        Skeleton* skeleton = CreateSkeleton(6, 0, m_Source);
        for (int i = 0; i < 6; ++i)
        {
            // A chain with IDs 100 to 105, so a copied node shows where it came from: node 5 has
            // parent 4 and ID 105.
            skeleton->m_Node[i].m_ParentId = i - 1;
            skeleton->m_ID[i] = uint32_t(100 + i);
        }
        stored.m_Avatar.m_AvatarSkeleton.Set(skeleton);
        SkeletonPose* pose = CreateSkeletonPose(*skeleton, m_Source);
        // The one translation set in the pose; finding it at node 4 of the root-motion pose shows
        // that the values were copied and not just the count.
        pose->m_X[4].t.x = 4.0f;
        stored.m_Avatar.m_AvatarSkeletonPose.Set(pose);
        Human* human = new (m_Source.Allocate(sizeof(Human), 16)) Human();
        Skeleton* humanSkeleton = CreateSkeleton(2, 0, m_Source);
        humanSkeleton->m_Node[1].m_ParentId = 0;
        human->m_Skeleton.Set(humanSkeleton);
        human->m_SkeletonPose.Set(CreateSkeletonPose(*humanSkeleton, m_Source));
        stored.m_Avatar.m_Human.Set(human);
        int32_t* index = static_cast<int32_t*>(m_Source.Allocate(2 * sizeof(int32_t), 4));
        index[0] = 4;
        // Human node 1 has no avatar node, which the checks allow.
        index[1] = -1;
        stored.m_Avatar.m_HumanSkeletonIndexCount = 2;
        stored.m_Avatar.m_HumanSkeletonIndexArray.Set(index);
        stored.m_Avatar.m_RootMotionBoneIndex = entry.rootMotionBone;
        const std::vector<uint8_t> bytes = Store(stored);
        TypeTree tree = blobtest::BuildTree<StoredAvatar<AvatarConstant>>();
        // The bytes keep the current layout and only the version in the tree is lowered, so the
        // cases differ by version and bone alone.
        tree.GetNode(blobtest::Child(tree.Root(), "m_Avatar")).m_Version = uint16_t(entry.version);

        const AvatarConstant* read = Load(Pass::kChecked, bytes, tree)->GetAsset();
        ASSERT_NE(read, nullptr);
        if (entry.derivesRootMotion)
        {
            // The derived skeleton takes in the whole avatar skeleton, not just the nodes up to
            // bone 3, so its index array maps each of the six nodes to itself.
            ASSERT_EQ(read->m_RootMotionSkeleton->m_Count, 6u);
            EXPECT_EQ(read->m_RootMotionSkeleton->m_ID[5], 105u);
            EXPECT_EQ(read->m_RootMotionSkeleton->m_Node[5].m_ParentId, 4);
            EXPECT_EQ(read->m_RootMotionSkeletonPose->m_X[4].t.x, 4.0f);
            EXPECT_EQ(Entries(read->m_RootMotionSkeletonIndexArray, read->m_RootMotionSkeletonIndexCount),
                      (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
        }
        else
        {
            EXPECT_EQ(read->m_RootMotionSkeleton->m_Count, 0u);
            EXPECT_EQ(read->m_RootMotionSkeletonIndexCount, 0u);
        }
        // The reverse array has one entry per avatar node. Human node 0 maps to avatar node 4, so
        // entry 4 is 0; human node 1 maps to -1 and leaves no trace, and the other five entries
        // stay -1.
        if (entry.buildsReverse)
            EXPECT_EQ(Entries(read->m_HumanSkeletonReverseIndexArray, read->m_HumanSkeletonReverseIndexCount),
                      (std::vector<int32_t>{-1, -1, -1, -1, 0, -1}));
        else
            EXPECT_EQ(read->m_HumanSkeletonReverseIndexCount, 0u);
    }
}

TEST_F(AvatarTest, CheckConsistencyRebuildsOnlyAShortIndexArray)
{
    // A count of 2 disagrees with the three human nodes and causes a rebuild; a count of 3 agrees,
    // and the array is left as it is.
    for (uint32_t stored : {2u, 3u})
    {
        SCOPED_TRACE(stored);
        StoredAvatar<AvatarConstant> avatarFields;
        Skeleton* skeleton = CreateSkeleton(3, 0, m_Source);
        Skeleton* humanSkeleton = CreateSkeleton(3, 0, m_Source);
        // By ID, human node 0 (7) is avatar node 1, human node 1 (9) is avatar node 0, and human
        // node 2 (11) is not in the avatar, so a rebuild gives {1, 0, -1}.
        const uint32_t avatarIDs[] = {9, 7, 5};
        const uint32_t humanIDs[] = {7, 9, 11};
        for (int i = 0; i < 3; ++i)
        {
            skeleton->m_Node[i].m_ParentId = humanSkeleton->m_Node[i].m_ParentId = i - 1;
            skeleton->m_ID[i] = avatarIDs[i];
            humanSkeleton->m_ID[i] = humanIDs[i];
        }
        avatarFields.m_Avatar.m_AvatarSkeleton.Set(skeleton);
        avatarFields.m_Avatar.m_AvatarSkeletonPose.Set(CreateSkeletonPose(*skeleton, m_Source));
        Human* human = new (m_Source.Allocate(sizeof(Human), 16)) Human();
        human->m_Skeleton.Set(humanSkeleton);
        human->m_SkeletonPose.Set(CreateSkeletonPose(*humanSkeleton, m_Source));
        avatarFields.m_Avatar.m_Human.Set(human);
        int32_t* index = static_cast<int32_t*>(m_Source.Allocate(3 * sizeof(int32_t), 4));
        // Inside the avatar's three nodes, so the blob is accepted, yet unlike what the IDs give,
        // so a rebuild can be told from an untouched array.
        index[0] = index[1] = index[2] = 2;
        avatarFields.m_Avatar.m_HumanSkeletonIndexCount = stored;
        avatarFields.m_Avatar.m_HumanSkeletonIndexArray.Set(index);
        const std::vector<uint8_t> bytes = Store(avatarFields);
        Avatar* avatar = Load(Pass::kNative, bytes, blobtest::BuildTree<StoredAvatar<AvatarConstant>>());
        ASSERT_NE(avatar->GetAsset(), nullptr);
        // The read accepts a short array as stored; the repair happens only in this call.
        avatar->CheckConsistency();
        const AvatarConstant& read = *avatar->GetAsset();
        // With a count of 3 the entries stay {2, 2, 2}, although they do not follow the IDs: only
        // the count is compared, not the contents.
        const std::vector<int32_t> expected = stored == 2 ? std::vector<int32_t>{1, 0, -1} : std::vector<int32_t>{2, 2, 2};
        EXPECT_EQ(Entries(read.m_HumanSkeletonIndexArray, read.m_HumanSkeletonIndexCount), expected);
    }
}

TEST_F(AvatarTest, OlderPointerNamesAreReadIntoTheAvatarSkeleton)
{
    StoredAvatar<OlderAvatarConstant> stored;
    Skeleton* skeleton = CreateSkeleton(2, 0, m_Source);
    skeleton->m_Node[1].m_ParentId = 0;
    skeleton->m_ID[1] = 77;
    stored.m_Avatar.m_Skeleton.Set(skeleton);
    SkeletonPose* pose = CreateSkeletonPose(*skeleton, m_Source);
    pose->m_X[1].t.y = 0.5f;
    stored.m_Avatar.m_SkeletonPose.Set(pose);
    const std::vector<uint8_t> bytes = Store(stored);
    // The tree is built from the older record, so it describes the stream by the old pointer
    // names, and the read has to bring them to the current fields.
    const AvatarConstant* read = Load(Pass::kChecked, bytes, blobtest::BuildTree<StoredAvatar<OlderAvatarConstant>>())->GetAsset();
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->m_AvatarSkeleton->m_Count, 2u);
    EXPECT_EQ(read->m_AvatarSkeleton->m_ID[1], 77u);
    EXPECT_EQ(read->m_AvatarSkeletonPose->m_X[1].t.y, 0.5f);
    // The older record has no such field, so the default stands.
    EXPECT_EQ(read->m_RootMotionBoneIndex, -1);
}

TEST_F(AvatarTest, UsersAreToldLastFirstAndOneLeavingMidWalkIsToldOnce)
{
    Avatar* avatar = MakeAvatar();
    MotionUser* first = MakeUser("first");
    MotionUser* second = MakeUser("second");
    MotionUser* third = MakeUser("third");
    // The links are made in the order first, second, third, and the messages come back in reverse.
    for (MotionUser* user : {first, second, third})
        avatar->AddObjectUser(user->m_Users);
    // No load takes place here; the call itself sends the message.
    avatar->AwakeAfterLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(MotionUserMessages(), (std::vector<std::string>{"third:OnDidModifyAvatar", "second:OnDidModifyAvatar", "first:OnDidModifyAvatar"}));
    MotionUserMessages().clear();
    // The second user leaves while it is told: the walk goes on below it, telling nobody twice.
    second->m_Reaction = [&] { second->m_Users.ClearAll(); };
    avatar->NotifyUsers();
    EXPECT_EQ(MotionUserMessages(), (std::vector<std::string>{"third:OnDidModifyAvatar", "second:OnDidModifyAvatar", "first:OnDidModifyAvatar"}));
    // The second user cleared only its own list, but a link belongs to both ends, so the avatar's
    // list shrank from 3 to 2 as well.
    EXPECT_EQ(avatar->GetObjectUsers().GetCount(), 2);
    // The lambda refers to this test's local variable, and the user lives on until TearDown, so it
    // is removed here.
    second->m_Reaction = nullptr;
    MotionUserMessages().clear();
    // Destruction tells the remaining users and leaves their lists empty.
    m_Objects.erase(m_Objects.begin());
    // The avatar was made first, so its ID was at the front of m_Objects and is now gone; TearDown
    // will not look it up again. CleanupBeforeDestroy sends the message before the destructor cuts
    // the links.
    DestroySingleObject(avatar);
    EXPECT_EQ(MotionUserMessages(), (std::vector<std::string>{"third:OnDidModifyAvatar", "first:OnDidModifyAvatar"}));
    EXPECT_EQ(first->m_Users.GetCount(), 0);
    EXPECT_EQ(third->m_Users.GetCount(), 0);
}

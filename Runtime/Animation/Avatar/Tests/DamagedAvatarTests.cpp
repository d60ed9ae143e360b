/*
 * Breaks one rule at a time in the otherwise valid sample, reads the result into a fresh avatar
 * and expects the whole blob to be refused. Damage is done either to the records before they are
 * written or to the bytes afterwards. A refusal must leave no root and no memory, and log an error
 * with the avatar's name and the broken rule. The last test accepts the untouched sample, which
 * ties each refusal to its damage.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "Runtime/Animation/Avatar/Avatar.h"
#include "Runtime/Animation/Avatar/Tests/AvatarTestSupport.h"
#include "Runtime/Animation/Torvane/Tests/BlobTestSupport.h"
#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"

using namespace torvane;

namespace
{
// One broken rule: rule is a part of the expected error text, and whichever of the two functions
// is null is skipped.
struct Damage
{
    const char* rule;
    std::function<void(AvatarConstant&)> records;
    // Applied to the written bytes.
    std::function<void(std::vector<uint8_t>&)> bytes;
};

// The avatar skeleton's stored ID array begins with its count and the IDs of nodes 0 and 1.
void ShortenTheIDArray(std::vector<uint8_t>& bytes)
{
    // The count and two IDs together make a pattern that is unlikely to occur elsewhere. It is
    // compared in the machine's own byte order, so it finds nothing in a swapped stream.
    const uint32_t pattern[] = {4, avatartest::NodeID(0), avatartest::NodeID(1)};
    for (size_t at = 0; at + sizeof(pattern) <= bytes.size(); at += 4)
        if (memcmp(&bytes[at], pattern, sizeof(pattern)) == 0)
        {
            // The stored count drops from 4 to 3 while the skeleton still has four nodes.
            const uint32_t shorter = 3;
            memcpy(&bytes[at], &shorter, 4);
            return;
        }
    // Without a match the bytes would be undamaged, so the test fails here and says why.
    ADD_FAILURE() << "no ID array";
}
} // namespace

TEST(DamagedAvatarTests, EachBrokenRuleRefusesTheBlobAndNamesTheAvatar)
{
    // The values fall just outside the sample's sizes or further: 4 is past the last avatar node,
    // 3 past the last human node, and 1 past the only collider. A parent must be strictly lower,
    // so node 0 with parent 0 fails as well.
    const Damage damages[] = {
        {"nodes and IDs must have equal counts", nullptr, &ShortenTheIDArray},
        {"parent must come before it", [](AvatarConstant& a) { a.m_AvatarSkeleton->m_Node[2].m_ParentId = 3; }, nullptr},
        {"parent must come before it", [](AvatarConstant& a) { a.m_AvatarSkeleton->m_Node[0].m_ParentId = 0; }, nullptr},
        {"parent must come before it", [](AvatarConstant& a) { a.m_Human->m_Skeleton->m_Node[1].m_ParentId = 1; }, nullptr},
        {"axes must lie inside", [](AvatarConstant& a) { a.m_AvatarSkeleton->m_Node[1].m_AxesId = 5; }, nullptr},
        {"poses must have one transform per node", [](AvatarConstant& a) { a.m_AvatarSkeletonPose->m_Count = 3; }, nullptr},
        {"poses must have one transform per node", [](AvatarConstant& a) { a.m_DefaultPose->m_Count = 2; }, nullptr},
        {"root-motion bone must be a node", [](AvatarConstant& a) { a.m_RootMotionBoneIndex = 4; }, nullptr},
        {"root-motion skeleton's pose", [](AvatarConstant& a) { a.m_RootMotionSkeletonPose->m_Count = 1; }, nullptr},
        {"root-motion index array", [](AvatarConstant& a) { a.m_RootMotionSkeletonIndexArray[1] = 9; }, nullptr},
        {"root-motion index array", [](AvatarConstant& a) { a.m_RootMotionSkeletonIndexCount = 1; }, nullptr},
        {"human skeleton's pose", [](AvatarConstant& a) { a.m_Human->m_SkeletonPose->m_Count = 2; }, nullptr},
        {"every human bone must be a node", [](AvatarConstant& a) { a.m_Human->m_HumanBoneIndex[5] = 3; }, nullptr},
        {"every hand bone must be a node", [](AvatarConstant& a) { a.m_Human->m_LeftHand->m_HandBoneIndex[3] = 7; }, nullptr},
        {"collider must be in the collider array", [](AvatarConstant& a) { a.m_Human->m_ColliderIndex[2] = 1; }, nullptr},
        {"human index array must map into the avatar", [](AvatarConstant& a) { a.m_HumanSkeletonIndexArray[0] = 4; }, nullptr},
        {"reverse index array", [](AvatarConstant& a) { a.m_HumanSkeletonReverseIndexArray[3] = 3; }, nullptr},
        {"reverse index array", [](AvatarConstant& a) { a.m_HumanSkeletonReverseIndexCount = 2; }, nullptr},
    };
    const TypeTree tree = blobtest::BuildTree<avatartest::StoredAvatar<AvatarConstant>>();
    for (const Damage& damage : damages)
        for (blobtest::Pass pass : {blobtest::Pass::kNative, blobtest::Pass::kSwapped, blobtest::Pass::kChecked})
        {
            SCOPED_TRACE(testing::Message() << damage.rule << " " << blobtest::PassName(pass));
            // Built anew for each pass, since the damage changes the records in place.
            memory::ChainedAllocator source(4096);
            avatartest::StoredAvatar<AvatarConstant> stored;
            stored.m_Name = "Broken";
            avatartest::FillSample(stored.m_Avatar, source);
            if (damage.records)
                damage.records(stored.m_Avatar);
            std::vector<uint8_t> bytes = blobtest::Write(stored, source);
            if (damage.bytes)
            {
                // The swapped pass reads the damaged bytes as they are, big-endian.
                if (pass == blobtest::Pass::kSwapped)
                    continue;
                damage.bytes(bytes);
            }
            auto* avatar = static_cast<Avatar*>(Object::Produce(Avatar::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
            std::string log;
            {
                LogCapture capture;
                BlobTransferContext unused;
                blobtest::ReadWithTree(pass, bytes, *avatar, unused, tree);
                // Copied out while the capture is still alive.
                log = LogCapture::Text();
            }
            EXPECT_EQ(avatar->GetAsset(), nullptr);
            EXPECT_FALSE(avatar->IsHuman());
            // The refusal resets the allocator, so not even an empty chunk is left.
            EXPECT_EQ(avatar->GetAllocator().GetHead(), nullptr);
            // The avatar was never named here; "Broken" comes from the stream, because the check
            // runs after the name has been read.
            EXPECT_NE(log.find("Avatar 'Broken' is refused"), std::string::npos) << log;
            EXPECT_NE(log.find(damage.rule), std::string::npos) << log;
            // A refused avatar writes a default root.
            memory::ChainedAllocator scratch(4096);
            blobtest::Write(*avatar, scratch);
            ASSERT_NE(avatar->GetAsset(), nullptr);
            EXPECT_EQ(avatar->GetAsset()->m_AvatarSkeleton->m_Count, 0u);
            DestroySingleObject(avatar);
        }
}

TEST(DamagedAvatarTests, TheSampleItselfIsAccepted)
{
    memory::ChainedAllocator source(4096);
    AvatarConstant constant;
    avatartest::FillSample(constant, source);
    // Checked straight from memory, with no stream between, so a fault in the sample itself shows
    // here and not as a refusal above.
    EXPECT_EQ(ValidateAvatarConstant(constant, BlobTransferContext()), "");
    EXPECT_TRUE(IsHumanAvatarConstant(constant));
}

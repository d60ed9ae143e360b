/*
 * Turns the avatar blocks of a project into avatar assets in two phases. MakeProjectAvatar checks
 * one block, reads its bones through ReadHumanBone and queues an AvatarSource in m_Avatars.
 * BuildAvatars runs later, when the prefabs' transforms are filled, resolves the queued names and
 * paths and writes each blob into its avatar's own allocator. Nodes are numbered in pre-order, so
 * a parent has a lower index than its children, and the human skeleton depends on that. An error
 * is reported through FailAt with its source line and ends the phase with false.
 */
#include "Tools/BundleBuilder/Builder.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <new>

#include "Runtime/Animation/Avatar/Avatar.h"
#include "Runtime/Animation/Torvane/HumanNames.h"
#include "Runtime/Animation/Torvane/NameTables.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"

using namespace torvane;

namespace
{
// The human settings of an avatar source, in the order of AvatarSource::settings.
const char* const kAvatarSettingNames[] = {"scale", "armTwist", "foreArmTwist", "upperLegTwist", "legTwist", "armStretch", "legStretch", "feetSpacing"};
// Room for the blob while it is built; what it takes is stored as its size.
const size_t kAvatarBuildReservation = 1024 * 1024;
// Bone limits are written in degrees in the project and stored in radians: 90 becomes about
// 1.5708.
const float kDegreesToRadians = 3.14159265358979f / 180.0f;

// One transform of a prefab, pointing at a Transform it does not own. parent is an index into the
// same vector, -1 for the root, and path joins the names below the root with slashes.
struct AvatarNode
{
    const Transform* transform;
    int32_t parent;
    std::string path;
};

// The transforms below root in pre-order, node 0 the root with the empty path.
void CollectNodes(const Transform& transform, int32_t parent, const std::string& path, std::vector<AvatarNode>& nodes)
{
    // The size before the push is the index this node is about to get; the children receive it as
    // their parent.
    const int32_t index = int32_t(nodes.size());
    nodes.push_back({&transform, parent, path});
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
    {
        const Transform& child = transform.GetChild(i);
        const std::string name = child.GetGameObject().GetName();
        // A child of the root gets its bare name, such as "Hips", and deeper ones a joined path,
        // such as "Hips/Spine". The root's own name is in no path.
        CollectNodes(child, index, path.empty() ? name : path + "/" + name, nodes);
    }
}

xform LocalTransform(const Transform& transform)
{
    xform local;
    const Vector3f& position = transform.GetLocalPosition();
    const Quaternionf& rotation = transform.GetLocalRotation();
    const Vector3f& scale = transform.GetLocalScale();
    local.t = float4(position.x, position.y, position.z, 0.0f);
    local.q = float4(rotation.x, rotation.y, rotation.z, rotation.w);
    local.s = float4(scale.x, scale.y, scale.z, 1.0f);
    return local;
}

// The transform of node relative to its ancestor, composed down the avatar pose.
xform RelativeTransform(const std::vector<AvatarNode>& nodes, const SkeletonPose& pose, int32_t ancestor, int32_t node)
{
    std::vector<int32_t> chain;
    // The chain is gathered from the node upwards and leaves the ancestor out, then composed from
    // the top down. With parents 3 to 2 to 1, ancestor 1 and node 3 give the chain 3, 2 and the
    // result X[2] followed by X[3]. The walk also stops at node 0, and a node that is its own
    // ancestor gives a default xform.
    for (int32_t walk = node; walk != ancestor && walk > 0; walk = nodes[size_t(walk)].parent)
        chain.push_back(walk);
    xform result;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        result = Compose(result, pose.m_X[*it]);
    return result;
}

} // namespace

// An avatar names its prefab and may map body bones and give human settings and a root-motion
// bone; its blob is built once the prefab's transforms are filled.
bool Builder::MakeProjectAvatar(const SourceBlock& block, int classID)
{
    AvatarSource source;
    source.line = block.line;
    // Fields that are not about the skeleton are collected in this copy of the block and go to
    // TakeFields below as ordinary asset fields.
    SourceBlock rest = block;
    rest.fields.clear();
    for (const SourceField& field : block.fields)
    {
        // The position of the match doubles as the index into source.settings, so "armTwist" fills
        // settings[1]. The end pointer means the field is no setting.
        const auto setting = std::find_if(std::begin(kAvatarSettingNames), std::end(kAvatarSettingNames),
                                          [&](const char* name) { return field.name == name; });
        if (field.name == "skeleton")
        {
            // The reference must name the prefab alone; one that goes on to a member is refused.
            if (field.value.kind != SourceValue::kReference || !field.value.member.empty())
                return FailAt(m_ProjectPath, field.line, "'skeleton' names a prefab of the project: skeleton = @Name");
            source.prefabName = field.value.text;
            source.prefabLine = field.line;
        }
        else if (field.name == "rootMotionBone")
        {
            if (field.value.kind != SourceValue::kString)
                return FailAt(m_ProjectPath, field.line, "'rootMotionBone' is a transform path below the prefab's root");
            source.rootMotionPath = field.value.text;
            source.rootMotionLine = field.line;
        }
        else if (field.name == "human")
        {
            if (field.value.kind != SourceValue::kList)
                return FailAt(m_ProjectPath, field.line, "'human' is a list of bones: [{ bone = \"Hips\", path = \"Hips\" }]");
            for (const SourceValue& entry : field.value.items)
            {
                HumanBoneSource bone;
                // An entry without a line of its own is reported at the line of the whole 'human'
                // field.
                bone.line = entry.line > 0 ? entry.line : field.line;
                if (!ReadHumanBone(entry, bone))
                    return false;
                // A human bone has one slot in the blob's m_HumanBoneIndex, so a second mapping
                // would silently replace the first.
                for (const HumanBoneSource& other : source.bones)
                    if (other.bone == bone.bone)
                        return FailAt(m_ProjectPath, bone.line, std::string("the human bone ") + GetHumanBoneName(bone.bone) + " is mapped twice");
                source.bones.push_back(bone);
            }
        }
        else if (setting != std::end(kAvatarSettingNames))
        {
            if (!ReadNumbers(field, 1, &source.settings[setting - std::begin(kAvatarSettingNames)]))
                return false;
        }
        else
            rest.fields.push_back(field);
    }
    // Just the presence of a name is checked here. Whether such a prefab exists is decided in
    // BuildAvatars.
    if (source.prefabName.empty())
        return FailAt(m_ProjectPath, block.line, "an avatar names the prefab of its skeleton: skeleton = @Name");
    source.avatar = MakeNamedAsset(classID, block.name, block.line);
    if (!TakeFields(m_ProjectPath, rest, {"m_Name", "m_AvatarSize", "m_Avatar", "m_TOS"}, m_Objects[source.avatar]))
        return false;
    // The source is queued after the last check, so m_Avatars holds complete entries.
    m_Avatars.push_back(std::move(source));
    return true;
}

// Fills bone from one entry of the 'human' list, with its members in any order; members left out
// keep the values bone came with. The caller sets bone.line beforehand for the messages, and
// bone.bone must come in negative, as that marks a bone not yet named.
bool Builder::ReadHumanBone(const SourceValue& entry, HumanBoneSource& bone)
{
    if (entry.kind != SourceValue::kStruct)
        return FailAt(m_ProjectPath, bone.line, "a human bone is a structure: { bone = \"Hips\", path = \"Hips\" }");
    bool hasPath = false;
    for (const auto& member : entry.fields)
    {
        SourceField field;
        field.name = member.first;
        field.value = member.second;
        field.line = member.second.line > 0 ? member.second.line : bone.line;
        if (field.name == "bone" || field.name == "path")
        {
            if (field.value.kind != SourceValue::kString)
                return FailAt(m_ProjectPath, field.line, "'" + field.name + "' of a human bone is a string");
            if (field.name == "path")
            {
                bone.path = field.value.text;
                hasPath = true;
                continue;
            }
            // Names are compared exactly, case included. Without a match bone.bone stays negative,
            // which the test below reports.
            for (int index = 0; index < kHumanBoneCount; ++index)
                if (field.value.text == GetHumanBoneName(index))
                    bone.bone = index;
            if (bone.bone < 0)
                return FailAt(m_ProjectPath, field.line, "no human bone is named \"" + field.value.text + "\"");
        }
        else if (field.name == "min" || field.name == "max")
        {
            if (!ReadNumbers(field, 3, field.name == "min" ? bone.min : bone.max))
                return false;
        }
        else if (field.name == "preRotation" || field.name == "postRotation")
        {
            float* rotation = field.name == "preRotation" ? bone.preRotation : bone.postRotation;
            if (!ReadNumbers(field, 4, rotation))
                return false;
            // The flag is kept once set, so a postRotation read after a preRotation does not clear
            // it. BuildAvatars uses it to choose between the given rotation and the one from the
            // pose.
            bone.hasPreRotation = bone.hasPreRotation || field.name == "preRotation";
        }
        else if (field.name == "type")
        {
            float type = 0.0f;
            if (!ReadNumbers(field, 1, &type))
                return false;
            // Written as a negated condition so that NaN, which fails each comparison, is refused
            // too. The bound is 2 to the power 32, the first value a uint32_t cannot hold: 3
            // passes, while 2.5 and -1 do not.
            if (!(type >= 0.0f && type == std::floor(type) && type < 4294967296.0f))
                return FailAt(m_ProjectPath, field.line, "'type' of a human bone is a whole number from 0");
            bone.type = uint32_t(type);
        }
        else if (field.name == "length")
        {
            if (!ReadNumbers(field, 1, &bone.length))
                return false;
        }
        else
            return FailAt(m_ProjectPath, field.line,
                          "a human bone has no '" + field.name + "' (bone, path, min, max, preRotation, postRotation, type, length)");
    }
    // The path has its own flag so that an empty string counts as given. Such a path leads to the
    // root, and BuildAvatars refuses it there.
    if (bone.bone < 0 || !hasPath)
        return FailAt(m_ProjectPath, bone.line, "a human bone gives its bone and its path");
    return true;
}

// Each avatar's blob: its prefab's transforms in pre-order (path hashes as IDs, name hashes
// beside), both poses from the transforms (node 0 the identity), the human skeleton of the root
// and the mapped bones with their axes and reference pose, the index arrays, and the root-motion
// skeleton when a root-motion bone is given.
bool Builder::BuildAvatars()
{
    for (const AvatarSource& source : m_Avatars)
    {
        const Prefab* prefab = nullptr;
        for (const Prefab& candidate : m_Prefabs)
            if (candidate.name == source.prefabName)
                prefab = &candidate;
        if (prefab == nullptr)
            return FailAt(m_ProjectPath, source.prefabLine, "no prefab is named \"" + source.prefabName + "\"");
        const SceneGameObject& rootObject = prefab->objects.gameObjects.at(prefab->root);
        // The cast relies on the root game object's first component being its transform.
        const auto& rootTransform = *static_cast<const Transform*>(m_Objects[rootObject.components[0]].object);
        std::vector<AvatarNode> nodes;
        CollectNodes(rootTransform, -1, "", nodes);
        std::map<std::string, int32_t> byPath;
        // Siblings of the same name share a path, and emplace keeps the first entry, so a path
        // leads to its first transform in pre-order.
        for (size_t i = 0; i < nodes.size(); ++i)
            byPath.emplace(nodes[i].path, int32_t(i));
        std::vector<int32_t> boneNodes;
        for (const HumanBoneSource& bone : source.bones)
        {
            const auto found = byPath.find(bone.path);
            // Node 0 is refused because the root already is node 0 of the human skeleton and
            // cannot also be a mapped bone.
            if (found == byPath.end() || found->second == 0)
                return FailAt(m_ProjectPath, bone.line, "no transform of the prefab " + source.prefabName + " below its root has the path \"" + bone.path + "\"");
            // boneNodes runs parallel to source.bones: entry i is the node of bone i.
            boneNodes.push_back(found->second);
        }
        // Stays -1 when no path is given, which later leaves out the whole root-motion part.
        int32_t rootMotionNode = -1;
        if (!source.rootMotionPath.empty())
        {
            const auto found = byPath.find(source.rootMotionPath);
            if (found == byPath.end())
                return FailAt(m_ProjectPath, source.rootMotionLine,
                              "no transform of the prefab " + source.prefabName + " has the path \"" + source.rootMotionPath + "\"");
            rootMotionNode = found->second;
        }

        auto& avatar = *static_cast<Avatar*>(m_Objects[source.avatar].object);
        memory::ChainedAllocator& allocator = avatar.GetAllocator();
        // The parts of the blob come from the avatar's own allocator. It is reset first so that
        // the used size taken at the end counts this blob alone.
        allocator.Reset();
        allocator.Reserve(kAvatarBuildReservation);
        auto* root = memory::NewArray<AvatarConstant>(allocator, 1);
        const uint32_t count = uint32_t(nodes.size());
        Skeleton* skeleton = CreateSkeleton(count, 0, allocator);
        SkeletonPose* pose = CreateSkeletonPose(*skeleton, allocator);
        auto* nameIDs = memory::NewArray<uint32_t>(allocator, count);
        TOS names;
        for (uint32_t i = 0; i < count; ++i)
        {
            skeleton->m_Node[i].m_ParentId = nodes[i].parent;
            // The ID hashes the whole path and the name ID just the last name: for "Hips/Spine"
            // these are the hashes of "Hips/Spine" and of "Spine".
            skeleton->m_ID[i] = TorvaneCRC32(nodes[i].path.c_str());
            nameIDs[i] = TorvaneCRC32(nodes[i].transform->GetGameObject().GetName());
            // Node 0 keeps the pose CreateSkeletonPose gave it, so where the root stands in the
            // prefab does not enter the avatar. Its empty path is left out of the name table as
            // well.
            if (i > 0)
            {
                pose->m_X[i] = LocalTransform(*nodes[i].transform);
                names.emplace(skeleton->m_ID[i], nodes[i].path);
            }
        }
        root->m_AvatarSkeleton.Set(skeleton);
        root->m_AvatarSkeletonPose.Set(pose);
        SkeletonPose* defaultPose = CreateSkeletonPose(*skeleton, allocator);
        CopySkeletonPose(*pose, *defaultPose);
        root->m_DefaultPose.Set(defaultPose);
        root->m_SkeletonNameIDCount = count;
        root->m_SkeletonNameIDArray.Set(nameIDs);

        // The human skeleton: the root, then the mapped bones in the avatar skeleton's order. An
        // avatar that maps no bone is generic and has no Human.
        if (!source.bones.empty())
        {
            std::vector<size_t> order(source.bones.size());
            for (size_t i = 0; i < order.size(); ++i)
                order[i] = i;
            // Indices are sorted rather than the bones, which keeps source.bones and boneNodes
            // parallel: nodes 5, 1, 3 give the order 1, 2, 0. As pre-order puts parents first, a
            // mapped ancestor is handled before the bones below it.
            std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return boneNodes[a] < boneNodes[b]; });
            // Maps avatar nodes to human nodes. The entry for the root makes sure that the search
            // for an ancestor below ends, at node 0 at the latest.
            std::map<int32_t, int32_t> humanOf = {{0, 0}};
            auto* human = memory::NewArray<Human>(allocator, 1);
            // One node more than there are mapped bones, for the root. Axes are made for the bones
            // alone.
            const uint32_t humanCount = uint32_t(order.size()) + 1;
            Skeleton* humanSkeleton = CreateSkeleton(humanCount, uint32_t(order.size()), allocator);
            SkeletonPose* humanPose = CreateSkeletonPose(*humanSkeleton, allocator);
            humanSkeleton->m_ID[0] = skeleton->m_ID[0];
            for (size_t k = 0; k < order.size(); ++k)
            {
                const HumanBoneSource& bone = source.bones[order[k]];
                const int32_t node = boneNodes[order[k]];
                const int32_t humanIndex = int32_t(k) + 1;
                int32_t ancestor = nodes[size_t(node)].parent;
                // Climbs past transforms that no human bone uses. If nodes 1 and 3 are mapped and
                // 2 between them is not, node 3 gets node 1 as its ancestor, and RelativeTransform
                // folds node 2 into the pose of 3.
                while (humanOf.count(ancestor) == 0)
                    ancestor = nodes[size_t(ancestor)].parent;
                humanOf[node] = humanIndex;
                // Parent first, then the index of the axes. The root takes no axes, so human node
                // 1 uses axes 0, node 2 axes 1, and so on.
                humanSkeleton->m_Node[humanIndex] = {humanOf[ancestor], int32_t(k)};
                humanSkeleton->m_ID[humanIndex] = skeleton->m_ID[node];
                humanPose->m_X[humanIndex] = RelativeTransform(nodes, *pose, ancestor, node);
                Axes& axes = humanSkeleton->m_AxesArray[k];
                // Without a preRotation of its own, a bone takes its rotation in the reference
                // pose, so the pose entry has to be written before this line.
                axes.m_PreQ = bone.hasPreRotation ? float4(bone.preRotation[0], bone.preRotation[1], bone.preRotation[2], bone.preRotation[3])
                                                  : humanPose->m_X[humanIndex].q;
                axes.m_PostQ = float4(bone.postRotation[0], bone.postRotation[1], bone.postRotation[2], bone.postRotation[3]);
                axes.m_Limit.m_Min = float4(bone.min[0] * kDegreesToRadians, bone.min[1] * kDegreesToRadians, bone.min[2] * kDegreesToRadians, 0.0f);
                axes.m_Limit.m_Max = float4(bone.max[0] * kDegreesToRadians, bone.max[1] * kDegreesToRadians, bone.max[2] * kDegreesToRadians, 0.0f);
                axes.m_Length = bone.length;
                axes.m_Type = bone.type;
                // Indexed by human bone number, with the node in the human skeleton as the value;
                // a mapped bone's value is therefore at least 1.
                human->m_HumanBoneIndex[bone.bone] = humanIndex;
            }
            human->m_Skeleton.Set(humanSkeleton);
            human->m_SkeletonPose.Set(humanPose);
            human->m_LeftHand.Set(memory::NewArray<Hand>(allocator, 1));
            human->m_RightHand.Set(memory::NewArray<Hand>(allocator, 1));
            // These pointers must stay in the order of kAvatarSettingNames, since the two are
            // matched by position alone, from scale at 0 to feetSpacing at 7.
            float* settings[] = {&human->m_Scale, &human->m_ArmTwist, &human->m_ForeArmTwist, &human->m_UpperLegTwist,
                                 &human->m_LegTwist, &human->m_ArmStretch, &human->m_LegStretch, &human->m_FeetSpacing};
            for (size_t i = 0; i < std::size(settings); ++i)
                *settings[i] = source.settings[i];
            root->m_Human.Set(human);
            // One entry per human node. The reverse array has one per avatar node and is built
            // from this one, so this one must be filled first.
            int32_t* index = memory::NewArray<int32_t>(allocator, humanCount);
            BuildSkeletonIndexArray(index, *humanSkeleton, *skeleton);
            root->m_HumanSkeletonIndexCount = humanCount;
            root->m_HumanSkeletonIndexArray.Set(index);
            int32_t* reverse = memory::NewArray<int32_t>(allocator, count);
            BuildSkeletonReverseIndexArray(reverse, index, *humanSkeleton, *skeleton);
            root->m_HumanSkeletonReverseIndexCount = count;
            root->m_HumanSkeletonReverseIndexArray.Set(reverse);
        }

        if (rootMotionNode >= 0)
        {
            root->m_RootMotionBoneIndex = rootMotionNode;
            // Composed from the root down to the bone, so the transforms between them are
            // included.
            root->m_RootMotionBoneX = RelativeTransform(nodes, *pose, 0, rootMotionNode);
            Skeleton* rootMotion = CreateSkeleton(count, 0, allocator);
            // The root-motion skeleton is a full copy of the avatar skeleton, which is why its
            // index array maps each node i to i.
            CopySkeleton(*skeleton, *rootMotion);
            SkeletonPose* rootMotionPose = CreateSkeletonPose(*rootMotion, allocator);
            CopySkeletonPose(*pose, *rootMotionPose);
            int32_t* identity = memory::NewArray<int32_t>(allocator, count);
            for (uint32_t i = 0; i < count; ++i)
                identity[i] = int32_t(i);
            root->m_RootMotionSkeleton.Set(rootMotion);
            root->m_RootMotionSkeletonPose.Set(rootMotionPose);
            root->m_RootMotionSkeletonIndexCount = count;
            root->m_RootMotionSkeletonIndexArray.Set(identity);
        }
        avatar.SetTOS(std::move(names));
        // The size is read after the last allocation, so a part allocated later would not be
        // counted. A refusal stops the loop, and the avatars after this one stay unbuilt.
        if (!avatar.SetAsset(root, uint32_t(allocator.GetUsedSize())))
            return FailAt(m_ProjectPath, source.line, "the engine refused the avatar's blob");
    }
    return true;
}

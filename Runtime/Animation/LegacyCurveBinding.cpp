/*
 * Resolves an animation curve's class, object and attribute name to a binding: a type word plus,
 * for most kinds, an address to write to. BindLegacyCurve tries the special cases first (active
 * flag, transform members, materials, blend shapes) and otherwise looks the attribute up in the
 * object's type tree to find a field's offset. Those trees are cached per class between runtime
 * start-up and clean-up. Separately, CurveIDLookup is an open-addressing hash table that gives
 * each distinct curve a running index, using the hash CurveID calculates from path and attribute.
 */
#include "Runtime/Animation/LegacyCurveBinding.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/Meshes/BlendShapes.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/ObjectModel/ClassIDs.h"
#include "Runtime/ObjectModel/ComponentRequirements.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Shaders/FastPropertyName.h"

namespace
{
constexpr int kMaterialClassID = 21;
// A bool stored as a byte carries this flag in its type-tree node.
constexpr uint32_t kBoolByteMetaFlag = 0x100;
// The binding word keeps a material property ID in bits 4 to 27.
constexpr uint32_t kPropertyIDLimit = 1u << 24;

// A shift-and-fold string hash whose result always fits in 28 bits. For "ab", 0x61 is shifted to
// 0x610 and 0x62 is added, giving 0x672.
uint32_t ElfHash(const char* text)
{
    uint32_t h = 0;
    for (const char* c = text; *c != 0; ++c)
    {
        // Characters count as signed on every platform: a byte of 0xFF adds -1, not 255. Changing
        // this would change the hash of non-ASCII names.
        h = (h << 4) + uint32_t(int32_t(static_cast<signed char>(*c)));
        const uint32_t g = h & 0xF0000000u;
        // The top four bits are folded into bits 4 to 7 and then cleared, so the next shift loses
        // nothing.
        if (g != 0)
            h ^= g >> 24;
        h &= ~g;
    }
    return h;
}

// Type trees of the classes generic curves bind into, once per class for the process.
using TypeTreeMap = std::map<int, TypeTree*, std::less<int>, stl_allocator<std::pair<const int, TypeTree*>, kMemAnimationId, 16>>;
// The map owns its trees through raw pointers. While it is null, BindGeneric builds a tree for
// each call instead.
TypeTreeMap* s_TypeTreeCache = nullptr;

void CreateTypeTreeCache(void*)
{
    s_TypeTreeCache = ZOLVA_NEW(TypeTreeMap, kMemAnimation)();
}

void DestroyTypeTreeCache(void*)
{
    if (s_TypeTreeCache == nullptr)
        return;
    for (auto& [classID, tree] : *s_TypeTreeCache)
        ZOLVA_DELETE(tree, kMemAnimation);
    ZOLVA_DELETE(s_TypeTreeCache, kMemAnimation);
    s_TypeTreeCache = nullptr;
}

RuntimeInitCallbacks::Registration s_TypeTreeCacheRegistration(&CreateTypeTreeCache, &DestroyTypeTreeCache, 0);

bool BindGenericField(const TypeTree& tree, Object& target, const char* attribute, LegacyBinding& binding)
{
    const TypeTreeIterator node = tree.Root().FindChildByPath(attribute);
    // The -1 test must come before the test of the top bit below, since 0xFFFFFFFF has that bit
    // set too and would pass for a field of the managed instance.
    if (node.IsNull() || node.GetByteOffset() == -1)
        return false;
    const char* typeName = node.GetTypeName();
    uint32_t type = kUnbound;
    if (TypeTreeNameEquals(typeName, "float"))
        type = kBindFloat;
    else if (TypeTreeNameEquals(typeName, "bool") ||
             (TypeTreeNameEquals(typeName, "UInt8") && (node.GetNode()->m_MetaFlag & kBoolByteMetaFlag) != 0))
        type = kBindBool;
    else if (TypeTreeNameEquals(typeName, "PPtr<Material>"))
        type = kBindMaterialReference;
    else if (TypeTreeNameEquals(typeName, "PPtr<Sprite>"))
        type = kBindSpriteReference;
    else
        return false;
    const uint32_t offset = uint32_t(node.GetByteOffset());
    char* base = reinterpret_cast<char*>(&target);
    if ((offset & 0x80000000u) != 0)
    {
        // A script's field lives in its managed instance; without one there is nothing to write.
        base = reinterpret_cast<char*>(target.GetCachedScriptingObject());
        if (base == nullptr)
            return false;
    }
    // The top bit only selects the base and is masked off: 0x80000010 means 0x10 bytes into the
    // managed instance, 0x10 the same distance into the native object.
    binding.address = base + (offset & 0x7FFFFFFFu);
    binding.type = type;
    return true;
}

bool BindGeneric(int classID, Object& target, const char* attribute, LegacyBinding& binding)
{
    // Script trees depend on the instance's managed class: made for this binding only.
    if (classID == kMonoBehaviourClassID || s_TypeTreeCache == nullptr)
    {
        TypeTree tree;
        GenerateTypeTreeForObject(target, tree, 0);
        return BindGenericField(tree, target, attribute, binding);
    }
    // Keyed by the object's own class, not by the classID passed in. The reference points at the
    // map's slot, so the tree made below is stored by the assignment, and later objects of the
    // class reuse the offsets found with this first one.
    TypeTree*& cached = (*s_TypeTreeCache)[target.GetClassID()];
    if (cached == nullptr)
    {
        cached = ZOLVA_NEW(TypeTree, kMemAnimation)();
        GenerateTypeTreeForObject(target, *cached, 0);
    }
    return BindGenericField(*cached, target, attribute, binding);
}

// "[index].property.suffix" or "property.suffix" on a renderer's materials.
bool BindMaterial(const char* attribute, LegacyBinding& binding)
{
    long materialIndex = 0;
    const char* path = attribute;
    if (attribute[0] == '[')
    {
        // The number ends at the first non-digit, so "[2]._Color.g" gives material 2 and the path
        // "_Color.g". Without a bracket the index stays 0.
        materialIndex = std::strtol(attribute + 1, nullptr, 10);
        const char* dot = std::strchr(attribute, '.');
        if (dot == nullptr || materialIndex < 0)
            return false;
        path = dot + 1;
    }
    const char* dot = std::strchr(path, '.');
    const std::string property = dot != nullptr ? std::string(path, size_t(dot - path)) : std::string(path);
    uint32_t type = kBindMaterialFloat;
    uint32_t component = 0;
    if (dot != nullptr)
    {
        const char* suffix = dot + 1;
        const char last = path[std::strlen(path) - 1];
        type = kBindMaterialColor;
        // The first letter of the suffix picks the kind and component. Scale and offset share one
        // four-part value, scale in 0 and 1, offset in 2 and 3, with the last letter choosing the
        // axis: "_MainTex.offset.y" gives component 3.
        switch (suffix[0])
        {
            case 'a':
            case 'w':
                component = 3;
                break;
            case 'b':
            case 'z':
                component = 2;
                break;
            case 'g':
            case 'y':
                component = 1;
                break;
            case 'x':
                component = 0;
                break;
            case 'r':
                if (suffix[1] != 0)
                    return false;
                component = 0;
                break;
            case 's':
                type = kBindMaterialScaleOffset;
                component = last == 'x' ? 0 : 1;
                break;
            case 'o':
                type = kBindMaterialScaleOffset;
                component = last == 'x' ? 2 : 3;
                break;
            default:
                return false;
        }
    }
    // Built-in properties and names beyond the word's room would write another property.
    const int32_t propertyID = FastPropertyName::Find(property.c_str());
    if (propertyID < 0 || uint32_t(propertyID) >= kPropertyIDLimit)
        return false;
    // For materials the address field carries the material's index and must not be dereferenced.
    // With "[2]._Color.g" and property ID 5, the address is 2 and the type is kBindMaterialColor |
    // 0x50 | 0x10000000.
    binding.address = reinterpret_cast<void*>(intptr_t(materialIndex));
    binding.type = type | uint32_t(propertyID) << 4 | component << 28;
    return true;
}
} // namespace

bool CurveID::operator==(const CurveID& other) const
{
    // The hash goes first so that most differing curves are rejected without comparing strings.
    return hash == other.hash && classID == other.classID && std::strcmp(path, other.path) == 0 &&
           std::strcmp(attribute, other.attribute) == 0 && script == other.script;
}

// Class and script are left out, so curves that differ only there share a hash and are told apart
// by operator==. Results of 0 and 1 are raised to 2. Equal path and attribute cancel out and give
// 4.
uint32_t CurveID::CalculateHash(const char* path, const char* attribute)
{
    const uint32_t hash = ElfHash(path) ^ 4u ^ ElfHash(attribute);
    return hash < 2 ? 2 : hash;
}

CurveIDLookup::CurveIDLookup(size_t expectedCount)
{
    // Ends with a power of two above twice the expected count: 15 curves get 32 buckets, 16 get
    // 64.
    size_t buckets = 32;
    while (expectedCount * 2 >= buckets)
        buckets *= 2;
    Rehash(buckets);
}

// Returns the bucket holding the id, or the empty one where it would go. The steps grow by one,
// reaching offsets 0, 1, 3, 6 and so on, which covers every bucket when the size is a power of
// two. At least one bucket must be empty, or a search for an absent id would not end.
size_t CurveIDLookup::FindBucket(const CurveID& id) const
{
    const size_t mask = m_Buckets.size() - 1;
    size_t bucket = id.hash & mask;
    for (size_t step = 1; m_Buckets[bucket].index != -1 && !(m_Buckets[bucket].id == id); ++step)
        bucket = (bucket + step) & mask;
    return bucket;
}

int CurveIDLookup::Find(const CurveID& id) const
{
    // An empty bucket has index -1, so that is the answer for an unknown curve.
    return m_Buckets[FindBucket(id)].index;
}

int CurveIDLookup::Insert(const CurveID& id)
{
    const size_t found = FindBucket(id);
    // A curve already present keeps its index, and nothing is added.
    if (m_Buckets[found].index != -1)
        return m_Buckets[found].index;
    // Keeps the table at most half full. With 32 buckets the 17th curve triggers growth to 64.
    if (m_Count + 1 > m_Buckets.size() / 2)
    {
        size_t buckets = 32;
        while (m_Count + 1 >= buckets / 2)
            buckets *= 2;
        Rehash(buckets);
    }
    // Searched again because a rehash moves the entries, which makes the earlier bucket number
    // stale.
    Entry& entry = m_Buckets[FindBucket(id)];
    entry.id = id;
    entry.index = int32_t(m_Count++);
    return entry.index;
}

void CurveIDLookup::Rehash(size_t bucketCount)
{
    // After the swap the table is the new, empty one and the old entries are placed again under
    // the new mask. Their indices are copied unchanged, so those already handed out stay valid.
    std::vector<Entry, stl_allocator<Entry, kMemTempAllocId, 16>> old(bucketCount);
    old.swap(m_Buckets);
    for (const Entry& entry : old)
    {
        if (entry.index != -1)
            m_Buckets[FindBucket(entry.id)] = entry;
    }
}

bool BindLegacyCurve(int classID, Object& target, const char* attribute, LegacyBinding& binding)
{
    // Reset first, because the transform branch recognizes a miss by the type still being
    // kUnbound. Other transform attributes then go on to the generic lookup.
    binding = LegacyBinding();
    if (classID == kGameObjectClassID && std::strcmp(attribute, "m_IsActive") == 0)
    {
        binding.type = kBindGameObjectActive;
        return true;
    }
    if (classID == kTransformClassID)
    {
        // The members are written in place; the transform is told after the blend.
        auto& transform = static_cast<Transform&>(target);
        if (std::strcmp(attribute, "m_LocalPosition") == 0)
            binding = {const_cast<Vector3f*>(&transform.GetLocalPosition()), kBindTransformPosition};
        else if (std::strcmp(attribute, "m_LocalRotation") == 0)
            binding = {const_cast<Quaternionf*>(&transform.GetLocalRotation()), kBindTransformRotation};
        else if (std::strcmp(attribute, "m_LocalScale") == 0)
            binding = {const_cast<Vector3f*>(&transform.GetLocalScale()), kBindTransformScale};
        if (binding.type != kUnbound)
            return true;
    }
    if (classID == kMaterialClassID)
        return BindMaterial(attribute, binding);
    if (classID == kSkinnedMeshRendererClassID && std::strncmp(attribute, "blendShape.", 11) == 0)
    {
        Mesh* mesh = static_cast<SkinnedMeshRenderer&>(target).GetMesh();
        // The 11 skips the prefix "blendShape.". An unknown channel or a missing mesh gives -1 and
        // falls through to the generic lookup.
        const int channel = mesh != nullptr ? FindBlendShapeChannelIndex(mesh->GetBlendShapes(), attribute + 11) : -1;
        if (channel >= 0)
        {
            // The channel sits above the low four bits, so channel 3 adds 0x30. No address is set
            // for this kind.
            binding.type = kBindBlendShape | uint32_t(channel) << 4;
            return true;
        }
    }
    return BindGeneric(classID, target, attribute, binding);
}

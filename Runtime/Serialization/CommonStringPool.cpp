/*
 * Answers whether a text is one of a fixed set of names packed into one constant buffer, and hands
 * out the buffer's own copy of it. The first lookup builds a hash map from each name to its
 * address in the buffer; later lookups only read that map. Keys and results both point into the
 * buffer, which lives as long as the program, so no text is copied and no result has to be freed.
 */
#include "Runtime/Serialization/CommonStringPool.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace
{
// Every name followed by its 0 byte; the literal's own terminator is the buffer's empty text.
constexpr char kCommonBuffer[] =
    "AABB\0AnimationClip\0AnimationCurve\0AnimationState\0Array\0Base\0BitField\0bitset\0bool\0char\0"
    "ColorRGBA\0Component\0data\0deque\0double\0dynamic_array\0FastPropertyName\0first\0float\0Font\0"
    "GameObject\0Generic Mono\0GradientNEW\0GUID\0GUIStyle\0int\0list\0long long\0map\0Matrix4x4f\0"
    "MdFour\0MonoBehaviour\0MonoScript\0m_ByteSize\0m_Curve\0m_EditorClassIdentifier\0m_EditorHideFlags\0"
    "m_Enabled\0m_ExtensionPtr\0m_GameObject\0m_Index\0m_IsArray\0m_IsStatic\0m_MetaFlag\0m_Name\0"
    "m_ObjectHideFlags\0m_PrefabInternal\0m_PrefabParentObject\0m_Script\0m_StaticEditorFlags\0m_Type\0"
    "m_Version\0Object\0pair\0PPtr<Component>\0PPtr<GameObject>\0PPtr<Material>\0PPtr<MonoBehaviour>\0"
    "PPtr<MonoScript>\0PPtr<Object>\0PPtr<Prefab>\0PPtr<Sprite>\0PPtr<TextAsset>\0PPtr<Texture>\0"
    "PPtr<Texture2D>\0PPtr<Transform>\0Prefab\0Quaternionf\0Rectf\0RectInt\0RectOffset\0second\0set\0"
    "short\0size\0SInt16\0SInt32\0SInt64\0SInt8\0staticvector\0string\0TextAsset\0TextMesh\0Texture\0"
    "Texture2D\0Transform\0TypelessData\0UInt16\0UInt32\0UInt64\0UInt8\0unsigned int\0"
    "unsigned long long\0unsigned short\0vector\0Vector2f\0Vector3f\0Vector4f\0m_ScriptingClassIdentifier\0";

static_assert(sizeof(kCommonBuffer) == CommonStringPool::kBufferSize, "the common buffer is a file-format constant");

using PoolMap = std::unordered_map<std::string_view, const char*>;

const PoolMap& GetPool()
{
    // Every name, and the empty text at the end, indexed once.
    static const PoolMap pool = [] {
        PoolMap map;
        // Each step jumps over one name and its 0 byte: "AABB" at 0 leads to 5, and
        // "AnimationClip" there leads to 19. The last step lands on the final byte, indexes the
        // empty text and ends the walk exactly at the buffer's size.
        for (size_t offset = 0; offset < sizeof(kCommonBuffer); offset += strlen(kCommonBuffer + offset) + 1)
            map.emplace(std::string_view(kCommonBuffer + offset), kCommonBuffer + offset);
        return map;
    }();
    return pool;
}
} // namespace

namespace CommonStringPool
{
const char* GetBuffer()
{
    return kCommonBuffer;
}

const char* Find(const char* text)
{
    if (text == nullptr)
        return nullptr;
    const PoolMap& pool = GetPool();
    auto found = pool.find(std::string_view(text));
    return found == pool.end() ? nullptr : found->second;
}

bool Contains(const char* ptr)
{
    // Compared as integers, because C++ leaves the order of pointers into different objects
    // unspecified.
    uintptr_t address = reinterpret_cast<uintptr_t>(ptr);
    uintptr_t begin = reinterpret_cast<uintptr_t>(kCommonBuffer);
    return address >= begin && address < begin + sizeof(kCommonBuffer);
}
} // namespace CommonStringPool

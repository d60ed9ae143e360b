/*
 * Stores the common type and field names in one constant blob and finds the pooled copy of a given
 * text. A start-up entry builds the CommonStringPool, whose constructor walks the blob and files
 * each entry in a bucket by its hash; Find hashes the text the same way and searches only that
 * bucket. The index holds pointers into the blob and no copies, so a pointer returned by Find
 * outlives the pool itself.
 */
#include "Runtime/ObjectModel/CommonStringPool.h"

#include <cstring>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"

// The order and the offsets of these entries are part of the serialized-file format: stored
// type trees refer to the names by offset. The literal's own terminator is the final, empty
// entry.
const char kCommonStringBlob[kCommonStringBlobSize] =
    "AABB\0"
    "AnimationClip\0"
    "AnimationCurve\0"
    "AnimationState\0"
    "Array\0"
    "Base\0"
    "BitField\0"
    "bitset\0"
    "bool\0"
    "char\0"
    "ColorRGBA\0"
    "Component\0"
    "data\0"
    "deque\0"
    "double\0"
    "dynamic_array\0"
    "FastPropertyName\0"
    "first\0"
    "float\0"
    "Font\0"
    "GameObject\0"
    "Generic Mono\0"
    "GradientNEW\0"
    "GUID\0"
    "GUIStyle\0"
    "int\0"
    "list\0"
    "long long\0"
    "map\0"
    "Matrix4x4f\0"
    "MdFour\0"
    "MonoBehaviour\0"
    "MonoScript\0"
    "m_ByteSize\0"
    "m_Curve\0"
    "m_EditorClassIdentifier\0"
    "m_EditorHideFlags\0"
    "m_Enabled\0"
    "m_ExtensionPtr\0"
    "m_GameObject\0"
    "m_Index\0"
    "m_IsArray\0"
    "m_IsStatic\0"
    "m_MetaFlag\0"
    "m_Name\0"
    "m_ObjectHideFlags\0"
    "m_PrefabInternal\0"
    "m_PrefabParentObject\0"
    "m_Script\0"
    "m_StaticEditorFlags\0"
    "m_Type\0"
    "m_Version\0"
    "Object\0"
    "pair\0"
    "PPtr<Component>\0"
    "PPtr<GameObject>\0"
    "PPtr<Material>\0"
    "PPtr<MonoBehaviour>\0"
    "PPtr<MonoScript>\0"
    "PPtr<Object>\0"
    "PPtr<Prefab>\0"
    "PPtr<Sprite>\0"
    "PPtr<TextAsset>\0"
    "PPtr<Texture>\0"
    "PPtr<Texture2D>\0"
    "PPtr<Transform>\0"
    "Prefab\0"
    "Quaternionf\0"
    "Rectf\0"
    "RectInt\0"
    "RectOffset\0"
    "second\0"
    "set\0"
    "short\0"
    "size\0"
    "SInt16\0"
    "SInt32\0"
    "SInt64\0"
    "SInt8\0"
    "staticvector\0"
    "string\0"
    "TextAsset\0"
    "TextMesh\0"
    "Texture\0"
    "Texture2D\0"
    "Transform\0"
    "TypelessData\0"
    "UInt16\0"
    "UInt32\0"
    "UInt64\0"
    "UInt8\0"
    "unsigned int\0"
    "unsigned long long\0"
    "unsigned short\0"
    "vector\0"
    "Vector2f\0"
    "Vector3f\0"
    "Vector4f\0"
    "m_ScriptingClassIdentifier\0";

// Pins the constant that sizes the array. An equal total is not enough when editing the list,
// because moving an entry shifts the offsets: AABB is at 0, AnimationClip at 5 and AnimationCurve
// at 19.
static_assert(sizeof(kCommonStringBlob) == 1043, "the common-string blob is part of the file format");

namespace
{
CommonStringPool* s_CommonStringPool = nullptr;

void CreateCommonStringPool(void*)
{
    if (s_CommonStringPool == nullptr)
        s_CommonStringPool = ZOLVA_NEW(CommonStringPool, kCommonStringPoolLabel)();
}

void DestroyCommonStringPool(void*)
{
    ZOLVA_DELETE(s_CommonStringPool, kCommonStringPoolLabel);
    s_CommonStringPool = nullptr;
}

RuntimeInitCallbacks::Registration s_CommonStringPoolInit(CreateCommonStringPool, DestroyCommonStringPool, 0);
} // namespace

uint32_t CommonStringPool::Hash(const char* text)
{
    uint32_t hash = 0;
    for (const char* c = text; *c != '\0'; ++c)
    {
        // The signed cast makes bytes from 0x80 up count as negative on every platform, whatever
        // the sign of plain char.
        hash = (hash << 4) + uint32_t(int32_t(static_cast<signed char>(*c)));
        // Folds the top four bits back into the low byte and clears them, so the hash stays below
        // 2^28 and the next shift loses nothing. Short texts never get that far: "map" goes 0x6D,
        // 0x731, 0x7380, which is 29568 and lands in bucket 4 of 19.
        uint32_t high = hash & 0xF0000000u;
        hash ^= high >> 24;
        hash &= ~high;
    }
    return hash;
}

CommonStringPool::CommonStringPool()
{
    // Each step skips a name and its terminator. The final, empty entry advances by one byte,
    // which lands exactly on the end of the blob.
    for (const char* entry = kCommonStringBlob; entry < kCommonStringBlob + kCommonStringBlobSize; entry += strlen(entry) + 1)
    {
        uint32_t hash = Hash(entry);
        m_Buckets[hash % kBucketCount].push_back(Entry{hash, entry});
    }
    for (Bucket& bucket : m_Buckets)
        bucket.shrink_to_fit();
}

// Tests the address, not the text. A pointer into the middle of an entry counts too: the blob plus
// 9 reads "ationClip".
bool CommonStringPool::IsInBlob(const char* text)
{
    return text >= kCommonStringBlob && text < kCommonStringBlob + kCommonStringBlobSize;
}

const char* CommonStringPool::Find(const char* text) const
{
    if (text == nullptr)
        return nullptr;
    if (IsInBlob(text))
        return text;
    uint32_t hash = Hash(text);
    for (const Entry& entry : m_Buckets[hash % kBucketCount])
    {
        // Comparing the full hash first avoids most string compares, as different hashes can share
        // a bucket.
        if (entry.hash == hash && strcmp(entry.text, text) == 0)
            return entry.text;
    }
    return nullptr;
}

const CommonStringPool* GetCommonStringPool()
{
    return s_CommonStringPool;
}

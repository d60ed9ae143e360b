/*
 * A test fills a MixerDesc, lets MixerBytes turn it into a stream and passes that to ReadObject or
 * CheckedReadObject, which run the object's own transfer method over an in-memory block. The Bytes
 * writer appends to one vector and returns itself, so the order of the chained calls is the stream
 * layout. BuildTypeTree supplies the tree that the checked read needs. RegisterMixerClasses
 * registers the classes whose objects Produce then creates by class ID.
 */
#pragma once

// Mixers for the tests: a plain description of a mixer's stored fields, its stream bytes
// assembled by hand in either byte order (independent of the engine's writer), and the passes
// that read and write an object from and to bytes.

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Audio/Mixer/AudioMixer.h"
#include "Runtime/Audio/Mixer/AudioMixerGroup.h"
#include "Runtime/Serialization/ByteSwap.h"
#include "Runtime/Serialization/CheckedReader.h"
#include "Runtime/Serialization/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/NativeStreamReader.h"
#include "Runtime/Serialization/SwappedStreamReader.h"
#include "Runtime/Serialization/Tests/StreamWriteSupport.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

namespace mixertest
{
using Words = std::array<uint32_t, 4>;

// A parent of -1 marks the root; other values are positions in MixerDesc::groups. Volume and pitch
// are positions in a snapshot's values, not levels.
struct GroupDesc
{
    int32_t parent = -1;
    uint32_t volume = 0;
    uint32_t pitch = 0;
    bool mute = false;
    bool solo = false;
    bool bypassEffects = false;
};

// The links default to kMixerNoIndex, meaning no target, while group defaults to 0, the first
// group.
struct EffectDesc
{
    int32_t type = -1;
    uint32_t group = 0;
    uint32_t sendTarget = kMixerNoIndex;
    uint32_t wet = kMixerNoIndex;
    uint32_t prev = kMixerNoIndex;
    bool bypass = false;
    std::vector<uint32_t> parameters;
};

struct SnapshotDesc
{
    uint32_t hash = 0;
    std::vector<float> values;
    std::vector<uint32_t> transitionTypes;
    std::vector<uint32_t> transitionIndices;
};

// Groups and groupGUIDs run in parallel, entry by entry. Each vector is written with its own count
// and the lengths are not compared, so a test can describe a mixer whose parts disagree. The three
// name strings hold whole NUL-separated buffers, as NameBuffer makes them.
struct MixerDesc
{
    std::string name = "Mixer";
    int32_t outputGroup = 0;
    int32_t masterGroup = 0;
    std::vector<int32_t> snapshotRefs;
    int32_t startSnapshot = 0;
    float suspendThreshold = -80.0f;
    bool enableSuspend = true;
    std::vector<GroupDesc> groups;
    std::vector<Words> groupGUIDs;
    std::vector<EffectDesc> effects;
    std::vector<Words> effectGUIDs;
    uint32_t numSideChainBuffers = 0;
    std::vector<SnapshotDesc> snapshots;
    std::vector<Words> snapshotGUIDs;
    std::string groupNames;
    std::string snapshotNames;
    std::string pluginNames;
    std::vector<uint32_t> exposedNames;
    std::vector<uint32_t> exposedIndices;
};

class Bytes
{
public:
    explicit Bytes(bool bigEndian) : m_BigEndian(bigEndian) {}

    // The type of the argument decides how many bytes are written, which is why callers cast sizes
    // to int32_t: a size_t would take eight bytes on a 64-bit platform. The swap works on the
    // by-value copy.
    template<class T>
    Bytes& Put(T value)
    {
        if (m_BigEndian)
            value = SwapEndianBytes(value);
        const uint8_t* raw = reinterpret_cast<const uint8_t*>(&value);
        bytes.insert(bytes.end(), raw, raw + sizeof(T));
        return *this;
    }
    // Adds no padding, so that several flags can sit side by side; the caller ends such a run with
    // Align.
    Bytes& Byte(bool value)
    {
        bytes.push_back(value ? 1 : 0);
        return *this;
    }
    // Pads relative to the start of the stream: at size 5 it adds three zeros, at size 8 none.
    Bytes& Align()
    {
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
        return *this;
    }
    // "Mixer" becomes the count 5, five characters and three zeros, 12 bytes in all. The count
    // leaves out the padding.
    Bytes& Text(const std::string& text)
    {
        Put(int32_t(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
        return Align();
    }
    // Takes 12 bytes, with no gap before the 64-bit half.
    Bytes& Reference(int32_t instanceID)
    {
        return Put(instanceID).Put(int64_t(0));
    }
    // Writes no padding after the elements, which suits the four-byte types used here; one-byte
    // elements would need an Align.
    template<class T>
    Bytes& Array(const std::vector<T>& values)
    {
        Put(int32_t(values.size()));
        for (T value : values)
            Put(value);
        return *this;
    }
    // Each word is swapped on its own, so big-endian output keeps the order of the four words.
    Bytes& GUIDs(const std::vector<Words>& guids)
    {
        Put(int32_t(guids.size()));
        for (const Words& guid : guids)
            for (uint32_t word : guid)
                Put(word);
        return *this;
    }

    std::vector<uint8_t> bytes;

private:
    bool m_BigEndian;
};

// The stream bytes of an AudioMixer with these fields.
inline std::vector<uint8_t> MixerBytes(const MixerDesc& mixer, bool bigEndian)
{
    Bytes out(bigEndian);
    out.Text(mixer.name).Reference(mixer.outputGroup).Reference(mixer.masterGroup);
    out.Put(int32_t(mixer.snapshotRefs.size()));
    for (int32_t reference : mixer.snapshotRefs)
        out.Reference(reference);
    out.Reference(mixer.startSnapshot).Put(mixer.suspendThreshold).Byte(mixer.enableSuspend).Align();

    out.Put(int32_t(mixer.groups.size()));
    // A group takes 16 bytes: three four-byte fields, three flags and one byte of padding.
    for (const GroupDesc& group : mixer.groups)
        out.Put(group.parent).Put(group.volume).Put(group.pitch).Byte(group.mute).Byte(group.solo).Byte(group.bypassEffects).Align();
    out.GUIDs(mixer.groupGUIDs);
    out.Put(int32_t(mixer.effects.size()));
    for (const EffectDesc& effect : mixer.effects)
    {
        // The fixed part is 24 bytes, five four-byte fields and a padded flag; the counted
        // parameters follow at once.
        out.Put(effect.type).Put(effect.group).Put(effect.sendTarget).Put(effect.wet).Put(effect.prev).Byte(effect.bypass).Align();
        out.Array(effect.parameters);
    }
    out.GUIDs(mixer.effectGUIDs);
    out.Put(mixer.numSideChainBuffers);
    out.Put(int32_t(mixer.snapshots.size()));
    for (const SnapshotDesc& snapshot : mixer.snapshots)
        out.Put(snapshot.hash).Array(snapshot.values).Array(snapshot.transitionTypes).Array(snapshot.transitionIndices);
    out.GUIDs(mixer.snapshotGUIDs);
    // The NULs count towards the size: "Master" and "Music" give 7 + 6 = 13 bytes, padded to 16.
    for (const std::string* buffer : {&mixer.groupNames, &mixer.snapshotNames, &mixer.pluginNames})
    {
        out.Put(int32_t(buffer->size()));
        out.bytes.insert(out.bytes.end(), buffer->begin(), buffer->end());
        out.Align();
    }
    out.Array(mixer.exposedNames).Array(mixer.exposedIndices);
    return out.bytes;
}

// Names joined into a NUL-separated buffer.
inline std::string NameBuffer(const std::vector<std::string>& names)
{
    std::string buffer;
    // The last name gets its NUL too, and the NUL has to be pushed by hand because appending a
    // std::string leaves out the terminator.
    for (const std::string& name : names)
    {
        buffer += name;
        buffer.push_back('\0');
    }
    return buffer;
}

inline Words GUIDWords(const GUID& guid)
{
    return Words{guid.data[0], guid.data[1], guid.data[2], guid.data[3]};
}

// Runs object's read pass (native, or swapped for big-endian bytes) over bytes.
template<class T>
void ReadObject(const std::vector<uint8_t>& bytes, T& object, bool bigEndian = false)
{
    std::vector<uint8_t> block(bytes);
    // Sixteen spare zero bytes keep a reader that fetches a little ahead inside the block. The
    // cacher is given the true length separately, so they do not count as stream data.
    block.resize(bytes.size() + 16, 0);
    uint8_t* blocks[] = {block.data()};
    MemoryCacherReadBlocks cacher(blocks, bytes.size(), block.size());
    if (bigEndian)
    {
        SwappedStreamReader reader(TransferFlags::SwapEndian, kMemBaseObject);
        reader.GetCacheReader().InitRead(cacher, 0, bytes.size());
        object.TransferReadSwapped(reader);
    }
    else
    {
        NativeStreamReader reader(0, kMemBaseObject);
        reader.GetCacheReader().InitRead(cacher, 0, bytes.size());
        object.TransferRead(reader);
    }
}

// The class layout of object as a type tree rooted at "Base".
template<class T>
void BuildTypeTree(T& object, TypeTree& tree)
{
    TypeTreeBuilder builder(0, tree, &object, sizeof(T));
    // The begin and end calls bracket the object's own transfer, which puts its fields below the
    // "Base" node.
    builder.BeginTransfer("Base", object.GetTypeString(), &object, 0);
    object.TransferTypeTree(builder);
    builder.EndTransfer();
}

// Reads bytes stored with the given tree into object through the checked reader.
template<class T>
void CheckedReadObject(const TypeTree& tree, const std::vector<uint8_t>& bytes, T& object)
{
    std::vector<uint8_t> block(bytes);
    block.resize(bytes.size() + 16, 0);
    uint8_t* blocks[] = {block.data()};
    MemoryCacherReadBlocks cacher(blocks, bytes.size(), block.size());
    CheckedReader reader(tree.Root(), 0, bytes.size(), 0, kMemBaseObject);
    reader.GetCacheReader().InitRead(cacher, 0, bytes.size());
    // Opens the root under the same name that BuildTypeTree gives it, before the object's fields
    // are transferred.
    reader.BeginTransfer("Base", object.GetTypeString(), nullptr, true);
    object.TransferChecked(reader);
    reader.EndTransfer();
}

// The cast is unchecked, so classID has to be the registered class of T. SetDefaults gives the
// fields defined values before a read pass fills them.
template<class T>
T* Produce(int classID)
{
    T* object = static_cast<T*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
    object->SetDefaults();
    return object;
}

inline void RegisterMixerClasses()
{
    AudioMixer::RegisterClass();
    AudioMixerGroup::RegisterClass();
    AudioMixerSnapshot::RegisterClass();
}
} // namespace mixertest

/*
 * Maps animation binding and plug names to CRC-32 hashes and hashes back to binding ids. The CRC
 * table and the plug hashes are built on first use, but the binding table is filled only by an
 * explicit Build, which has to come before lookups. Build composes every binding name into a fixed
 * slot whose index is the id, hashes the stored text and sorts the id and hash pairs. Find then
 * turns a hash into an id, and GetName turns an id into its text.
 */
#include "Runtime/Animation/Torvane/NameTables.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "Runtime/Animation/Torvane/HumanNames.h"

namespace torvane
{
namespace
{
// built is set after the last entry is written, so a value of 1 means that the table is complete.
struct CRCTable
{
    uint32_t entries[256];
    uint8_t built = 0;
};

uint32_t Reverse32(uint32_t value)
{
    uint32_t result = 0;
    for (int bit = 0; bit < 32; ++bit)
        if (value & (1u << bit))
            result |= 1u << (31 - bit);
    return result;
}

// Entry reverse8(i) is reverse32 of the MSB-first CRC of byte i with polynomial 0x04C11DB7: the
// usual reflected table.
const CRCTable& GetCRCTable()
{
    // A function-local static is initialised once, even when several threads arrive together, and
    // is ready for callers that run during static initialisation.
    static const CRCTable table = [] {
        CRCTable result;
        for (uint32_t byte = 0; byte < 256; ++byte)
        {
            uint32_t crc = byte << 24;
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
            // Byte 1 leaves the loop as 0x04C11DB7; its index reverses to 0x80 and its value to
            // 0xEDB88320, the reflected polynomial.
            result.entries[Reverse32(byte) >> 24] = Reverse32(crc);
        }
        result.built = 1;
        return result;
    }();
    return table;
}

// The id travels with its hash because sorting moves the pairs, while the names stay in id order.
struct BindingPair
{
    int32_t id;
    uint32_t hash;
};

// Cleared before Build: every pair (0, 0).
char g_BindingNames[TorvaneBindingIDTable::kCount][TorvaneBindingIDTable::kSlotSize];
BindingPair g_BindingPairs[TorvaneBindingIDTable::kCount];

void SetBindingName(int slot, const char* first, const char* second = "", const char* third = "", const char* fourth = "")
{
    // snprintf bounds every concatenation by the slot and always ends it with a zero byte.
    snprintf(g_BindingNames[slot], TorvaneBindingIDTable::kSlotSize, "%s%s%s%s", first, second, third, fourth);
}

// The order fixes the ids: these 14 names take ids 0 to 13, so inserting or moving one shifts
// every id that follows from the running slot.
const char* const kRootNames[] = {"MotionT.x", "MotionT.y", "MotionT.z", "MotionQ.x", "MotionQ.y", "MotionQ.z", "MotionQ.w",
                                  "RootT.x", "RootT.y", "RootT.z", "RootQ.x", "RootQ.y", "RootQ.z", "RootQ.w"};

// The IK goals with their limb chains (goal, upper, lower, end bone); only the goal bone names curves.
const int kGoalChains[4][4] = {{5, 1, 3, 5}, {6, 2, 4, 6}, {17, 13, 15, 17}, {18, 14, 16, 18}};

// The position is the plug index used by GetHash and GetName. The list must fill all kCount
// entries, since a missing one would be a null pointer that TorvaneCRC32 would read through.
const char* const kPlugNames[TorvanePlugNameTable::kCount] = {
    "T", "Q", "S", "A", "B", "C", "D", "E", "X", "Y", "Z", "W", "Result", "Min", "Max", "Value", "MinMin", "MinMax",
    "MaxMin", "MaxMax", "In", "Out", "RangeA", "RangeB", "RangeC", "RangeD", "RangeE", "WeightA", "WeightB", "WeightC",
    "WeightD", "WeightE", "OutA", "OutB", "OutC", "OutD", "OutE", "Num", "Den", "Rem", "DampTime", "DeltaTime",
    "PreviousValue", "GravityWeight", "SrcRefX", "DstRefX", "SrcPivotX", "DstPivotX", "RefWeight", "PivotWeight", "XI",
    "XO", "Condition", "StateTime", "StateSpeed", "StateExitTime", "DoTransition", "NextStateStartTime",
    "TransitionDuration", "TransitionOffset", "TransitionStartTime", "StateMachineWeight", "TransitionTime",
    "BlendWeight", "StateWeight", "StabilizeFeet", "RootX", "LeftFoot.WeightT", "LeftFoot.WeightR",
    "RightFoot.WeightT", "RightFoot.WeightR", "ComputeSource", "LookAt", "LeftFootX", "RightFootX", "LeftFootSpeedT",
    "LeftFootSpeedQ", "RightFootSpeedT", "RightFootSpeedQ", "LeftFootStableT", "LeftFootStableQ", "RightFootStableT",
    "RightFootStableQ", "RootSpeedT", "RootSpeedQ", "RootStableT", "RootStableQ", "LeftFootProjX", "RightFootProjX",
    "PlantFeet", "LeftFootSafeX", "RightFootSafeX", "PositionX", "PositionY", "PositionZ", "QuaternionX",
    "QuaternionY", "QuaternionZ", "QuaternionW", "ScaleX", "ScaleY", "ScaleZ", "DynamicCurve"};

struct PlugTable
{
    uint32_t hashes[TorvanePlugNameTable::kCount];
};

const PlugTable& GetPlugTable()
{
    static const PlugTable table = [] {
        PlugTable result;
        // Hashing builds the CRC table on demand, so no earlier call is needed.
        for (int i = 0; i < TorvanePlugNameTable::kCount; ++i)
            result.hashes[i] = TorvaneCRC32(kPlugNames[i]);
        return result;
    }();
    return table;
}
} // namespace

void BuildTorvaneCRCTable()
{
    // Calling this early moves the cost of building the table away from the first hash; later
    // calls find it ready.
    GetCRCTable();
}

bool IsTorvaneCRCTableBuilt()
{
    return GetCRCTable().built == 1;
}

// Starts from all ones and inverts at the end, as the common CRC-32 does, so a name without
// characters hashes to 0. The name must be non-null and end with a zero byte.
uint32_t TorvaneCRC32(const char* name)
{
    const CRCTable& table = GetCRCTable();
    uint32_t crc = 0xFFFFFFFFu;
    for (const unsigned char* byte = reinterpret_cast<const unsigned char*>(name); *byte != 0; ++byte)
        crc = table.entries[(crc ^ *byte) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void TorvaneBindingIDTable::Build()
{
    int slot = 0;
    for (const char* name : kRootNames)
        SetBindingName(slot++, name);
    const char* const components[] = {".x", ".y", ".z", ".w"};
    // Each goal takes seven slots, three for T and four for Q, so the four goals fill ids 14 to 41
    // and the muscles begin at 42.
    for (const auto& chain : kGoalChains)
    {
        const char* bone = GetHumanBoneName(chain[0]);
        for (int axis = 0; axis < 3; ++axis)
            SetBindingName(slot++, bone, "T", components[axis]);
        for (int axis = 0; axis < 4; ++axis)
            SetBindingName(slot++, bone, "Q", components[axis]);
    }
    for (int muscle = 0; muscle < kHumanMuscleCount; ++muscle)
        SetBindingName(slot++, GetHumanMuscleName(muscle));
    for (int finger = 0; finger < kHumanFingerCount; ++finger)
        for (int muscle = 0; muscle < kHumanFingerMuscleCount; ++muscle)
        {
            // Finger ids come from the table's constants and not from the running slot. With m
            // muscles per finger, finger 2 and muscle 1 land at offset 2 * m + 1 in both hands.
            const int offset = finger * kHumanFingerMuscleCount + muscle;
            const char* fingerName = GetHumanFingerName(finger);
            const char* muscleName = GetHumanFingerMuscleName(muscle);
            snprintf(g_BindingNames[kFirstLeftFinger + offset], kSlotSize, "LeftHand.%s.%s", fingerName, muscleName);
            snprintf(g_BindingNames[kFirstRightFinger + offset], kSlotSize, "RightHand.%s.%s", fingerName, muscleName);
        }
    // The hash is taken from the stored text, so a name cut off at the slot size is hashed in its
    // cut form.
    for (int id = 0; id < kCount; ++id)
        g_BindingPairs[id] = {id, TorvaneCRC32(g_BindingNames[id])};
    std::sort(std::begin(g_BindingPairs), std::end(g_BindingPairs),
              [](const BindingPair& a, const BindingPair& b) { return a.hash < b.hash; });
}

int32_t TorvaneBindingIDTable::Find(uint32_t hash)
{
    // Returns the first match, and -1 when the hash is unknown. That -1 must not be passed on to
    // GetName, which indexes without a range check.
    for (const BindingPair& pair : g_BindingPairs)
        if (pair.hash == hash)
            return pair.id;
    return -1;
}

const char* TorvaneBindingIDTable::GetName(int32_t id)
{
    return g_BindingNames[id];
}

uint32_t TorvanePlugNameTable::GetHash(int index)
{
    return GetPlugTable().hashes[index];
}

const char* TorvanePlugNameTable::GetName(int index)
{
    return kPlugNames[index];
}
} // namespace torvane

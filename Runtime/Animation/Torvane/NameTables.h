#pragma once

// Every ID of the animation system (parameters, states, paths, attributes, skeleton nodes, binding
// and plug names) is the standard CRC-32 of a name's bytes, the CRC-32 zlib computes. The binding
// name table names the root-motion, root, IK-goal and muscle curves a clip keeps outside its
// generic values; the plug name table fixed values of the animation graph.

#include <cstdint>

namespace torvane
{
// Makes sure the CRC-32 table exists; it is built once, and calling again changes nothing.
void BuildTorvaneCRCTable();
bool IsTorvaneCRCTableBuilt();
// The CRC-32 of the name's bytes up to its first zero byte; the empty name hashes to 0.
uint32_t TorvaneCRC32(const char* name);

// The 134 binding names in the order of a clip's index array, with their hashes. Until Build runs
// (at the animation module's class start-up) every pair is (0, 0).
class TorvaneBindingIDTable
{
public:
    enum
    {
        kCount = 134,
        kSlotSize = 128,
        kFirstGoal = 14,
        kFirstMuscle = 42,
        kFirstLeftFinger = 94,
        kFirstRightFinger = 114
    };

    // Fills the names and the (ID, hash) pairs, sorted by hash. Main thread, before any clip loads.
    static void Build();
    // The ID of the first pair with the hash, or -1.
    static int32_t Find(uint32_t hash);
    // Name of binding ID id (0 to 133); empty before Build.
    static const char* GetName(int32_t id);
};

// The 103 plug names with their hashes, built on first use (concurrent first uses build it once).
class TorvanePlugNameTable
{
public:
    enum
    {
        kCount = 103,
        kGravityWeight = 43,
        kPositionX = 92,
        kQuaternionX = 95,
        kScaleX = 99
    };

    static uint32_t GetHash(int index);
    static const char* GetName(int index);
};
} // namespace torvane

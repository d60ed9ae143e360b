#pragma once

// PhysicsKit filtering: the filter data shapes carry and the filter shader a scene asks about each
// new pair of shapes.

#include <cstdint>

namespace PhysicsKit
{
struct FilterData
{
    uint32_t word0 = 0, word1 = 0, word2 = 0, word3 = 0;
};

// A shape's filter object attributes; the trigger bit marks a trigger shape.
using FilterObjectAttributes = uint32_t;
constexpr FilterObjectAttributes kFilterObjectTrigger = 0x20;

enum FilterFlag : uint16_t
{
    kFilterDefault = 0,
    kFilterKill = 1,
    kFilterSuppress = 2
};

enum PairFlag : uint16_t
{
    kPairSolveContact = 0x1,
    kPairModifyContacts = 0x2,
    kPairNotifyTouchFound = 0x4,
    kPairNotifyTouchPersists = 0x8,
    kPairNotifyTouchLost = 0x10,
    kPairDetectDiscreteContact = 0x400,
    kPairDetectContinuousContact = 0x800
};

// Called for each new pair of shapes, on the stepping thread; answers the filter flags and sets
// the pair flags. A pair answered kill or suppress does not collide.
using FilterShader = uint16_t (*)(FilterObjectAttributes attributes0, FilterData data0,
                                  FilterObjectAttributes attributes1, FilterData data1, uint16_t& pairFlags);
} // namespace PhysicsKit

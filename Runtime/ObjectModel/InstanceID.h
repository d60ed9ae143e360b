#pragma once

#include <cstdint>

// Identity of a live object. 0 means none; run-time objects get negative even numbers,
// objects that belong to serialized files positive ones.
using InstanceID = int32_t;

enum : InstanceID
{
    kInstanceIDNone = 0
};

// Where a persistent object lives: the file as the file being read or written refers to it,
// and the object's path ID inside that file.
struct SerializedLocation
{
    int32_t fileID = 0;
    int64_t pathID = 0;
};

/*
 * Serves all humanoid names from one flat table, in which each group of names fills a consecutive
 * section. A getter adds its index to the start of its section and does not check the range, so an
 * index past the end of a section yields a name from the next one.
 */
#include "Runtime/Animation/Torvane/HumanNames.h"

namespace torvane
{
namespace
{
// Fingers, phalanges, finger muscles, body bones, body muscles.
const char* const kNames[] = {
    "Thumb",
    "Index",
    "Middle",
    "Ring",
    "Little",
    "Proximal",
    "Intermediate",
    "Distal",
    "1 Stretched",
    "Spread",
    "2 Stretched",
    "3 Stretched",
    "Hips",
    "LeftUpperLeg",
    "RightUpperLeg",
    "LeftLowerLeg",
    "RightLowerLeg",
    "LeftFoot",
    "RightFoot",
    "Spine",
    "Chest",
    "Neck",
    "Head",
    "LeftShoulder",
    "RightShoulder",
    "LeftUpperArm",
    "RightUpperArm",
    "LeftLowerArm",
    "RightLowerArm",
    "LeftHand",
    "RightHand",
    "LeftToes",
    "RightToes",
    "LeftEye",
    "RightEye",
    "Jaw",
    "Spine Front-Back",
    "Spine Left-Right",
    "Spine Twist Left-Right",
    "Chest Front-Back",
    "Chest Left-Right",
    "Chest Twist Left-Right",
    "Neck Nod Down-Up",
    "Neck Tilt Left-Right",
    "Neck Turn Left-Right",
    "Head Nod Down-Up",
    "Head Tilt Left-Right",
    "Head Turn Left-Right",
    "Left Eye Down-Up",
    "Left Eye In-Out",
    "Right Eye Down-Up",
    "Right Eye In-Out",
    "Jaw Close",
    "Jaw Left-Right",
    "Left Upper Leg Front-Back",
    "Left Upper Leg In-Out",
    "Left Upper Leg Twist In-Out",
    "Left Lower Leg Stretch",
    "Left Lower Leg Twist In-Out",
    "Left Foot Up-Down",
    "Left Foot Twist In-Out",
    "Left Toes Up-Down",
    "Right Upper Leg Front-Back",
    "Right Upper Leg In-Out",
    "Right Upper Leg Twist In-Out",
    "Right Lower Leg Stretch",
    "Right Lower Leg Twist In-Out",
    "Right Foot Up-Down",
    "Right Foot Twist In-Out",
    "Right Toes Up-Down",
    "Left Shoulder Down-Up",
    "Left Shoulder Front-Back",
    "Left Arm Down-Up",
    "Left Arm Front-Back",
    "Left Arm Twist In-Out",
    "Left Forearm Stretch",
    "Left Forearm Twist In-Out",
    "Left Hand Down-Up",
    "Left Hand In-Out",
    "Right Shoulder Down-Up",
    "Right Shoulder Front-Back",
    "Right Arm Down-Up",
    "Right Arm Front-Back",
    "Right Arm Twist In-Out",
    "Right Forearm Stretch",
    "Right Forearm Twist In-Out",
    "Right Hand Down-Up",
    "Right Hand In-Out",
};
// The sections add up as 5 + 3 + 4 + 24 + 52 = 88. This catches an added or dropped entry, but not
// a changed order.
static_assert(sizeof(kNames) / sizeof(kNames[0]) == 88, "one table of name pieces");

// Each start is the sum of the section sizes before it, for example 5 + 3 + 4 = 12 for the bones.
// A section that grows moves every later start.
enum
{
    kFingers = 0,
    kPhalanges = 5,
    kFingerMuscles = 8,
    kBones = 12,
    kMuscles = 36
};
} // namespace

const char* GetHumanFingerName(int finger)
{
    return kNames[kFingers + finger];
}

const char* GetHumanPhalanxName(int phalanx)
{
    return kNames[kPhalanges + phalanx];
}

// Spread is index 1, between the first and second stretch, so the stretches are 0, 2 and 3.
const char* GetHumanFingerMuscleName(int fingerMuscle)
{
    return kNames[kFingerMuscles + fingerMuscle];
}

// Bone 5 reads entry 17, LeftFoot, in agreement with kHumanBoneLeftFoot.
const char* GetHumanBoneName(int bone)
{
    return kNames[kBones + bone];
}

// Muscles 18 to 25 are the left leg, 26 to 33 the right, 34 to 42 the left arm and 43 to 51 the
// right. HumanPoseMirror swaps these same ranges.
const char* GetHumanMuscleName(int muscle)
{
    return kNames[kMuscles + muscle];
}
} // namespace torvane

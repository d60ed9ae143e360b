#pragma once

// The fixed orders of the humanoid runtime and their names: 24 body bones, 15 finger bones per
// hand (finger × 3 + phalanx), 52 body muscles and 20 finger muscles per hand (finger × 4 +
// finger muscle). Each getter returns a constant string; the index must lie inside its range.

namespace torvane
{
enum
{
    kHumanBoneCount = 24,
    kHumanFingerCount = 5,
    kHumanPhalanxCount = 3,
    kHumanFingerMuscleCount = 4,
    kHumanMuscleCount = 52,
    kHandBoneCount = kHumanFingerCount * kHumanPhalanxCount,
    kHandMuscleCount = kHumanFingerCount * kHumanFingerMuscleCount
};

// Body bones used by name elsewhere.
enum HumanBone
{
    kHumanBoneLeftFoot = 5,
    kHumanBoneRightFoot = 6,
    kHumanBoneLeftHand = 17,
    kHumanBoneRightHand = 18
};

const char* GetHumanFingerName(int finger);
const char* GetHumanPhalanxName(int phalanx);
const char* GetHumanFingerMuscleName(int fingerMuscle);
const char* GetHumanBoneName(int bone);
const char* GetHumanMuscleName(int muscle);
} // namespace torvane

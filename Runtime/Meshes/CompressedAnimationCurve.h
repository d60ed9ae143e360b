#pragma once

#include <cstdint>
#include <string>

#include "Runtime/CoreServices/Math/AnimationCurve.h"
#include "Runtime/Meshes/PackedBitVector.h"

// A rotation curve of a path packed into bit vectors: key times in hundredths of a second as
// differences, values as 32-bit quaternions, slopes in 6 bits each (out-slopes only when they
// differ from the in-slopes).
struct CompressedAnimationCurve
{
    std::string m_Path;
    PackedBitVector m_Times;
    PackedBitVectorQuaternion m_Values;
    PackedBitVectorFloat m_Slopes;
    int32_t m_PreInfinity = 0;
    int32_t m_PostInfinity = 0;

    void CompressQuaternionCurve(const std::string& path, const AnimationCurveQuat& curve);
    // Whether every packed vector holds the items it counts and every key time has its value, so
    // that nothing sized from the stored counts reads past the stored bytes.
    bool HoldsItsKeys() const;
    // Times come back relative to the earlier of 0 and the first key's time. A curve that does not
    // hold its keys comes back without keys (its path and wrap modes kept) and answers false.
    bool DecompressQuaternionCurve(std::string& path, AnimationCurveQuat& curve) const;

    static const char* GetTypeString() { return "CompressedAnimationCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Path, "m_Path");
        transfer.Transfer(m_Times, "m_Times");
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_Slopes, "m_Slopes");
        transfer.Transfer(m_PreInfinity, "m_PreInfinity");
        transfer.Transfer(m_PostInfinity, "m_PostInfinity");
    }
};

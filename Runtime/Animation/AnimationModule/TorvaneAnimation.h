#pragma once

#include "Runtime/ObjectModel/Modules/IAnimation.h"

// The animation module's IAnimation: no data of its own; one instance lives between the module's
// start-up and clean-up.
class TorvaneAnimation final : public IAnimation
{
public:
    void RegisterAnimationBinding(int classID, int bindingType, IAnimationBinding* binding) override;
    bool GetSkeletonBoneIndices(Object& animator, const uint32_t* hashes, int count, uint16_t* indices) override;
    JobFence* GetAnimatedPoseFence(Object& animator) override;
    JobFunction GetSkinningPoseJob() override;
};

// Fills a SkinningPoseJobData's matrices from its animator's global skeleton pose, relative to the
// root bone without its scale and times the mesh's bind poses; identity matrices and an error
// without a pose.
void SkinningPoseJob(void* userData);

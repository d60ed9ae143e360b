#pragma once

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/LegacyAnimationUpdate.h"
#include "Runtime/Animation/Tests/AnimationTestSupport.h"
#include "Runtime/ObjectModel/TimeManager.h"

// Legacy components on test game objects, driven with explicit global times from the time
// manager's current time on.
class LegacyAnimationTest : public AnimationTest
{
protected:
    void SetUp() override
    {
        AnimationTest::SetUp();
        m_Now = GetTimeManager()->GetCurTime();
    }

    // A legacy clip of the range [0, length] (an empty position curve keyed at both ends).
    AnimationClip* MakeLegacyClip(const char* name, float length, int wrapMode = 0, bool legacy = true)
    {
        AnimationClip* clip = MakeClip(name);
        clip->SetLegacy(legacy);
        clip->SetWrapMode(wrapMode);
        Vector3Curve& curve = clip->GetPositionCurves().emplace_back();
        curve.curve.GetKeys().push_back(KeyframeTpl<Vector3f>(0.0f, Vector3f(0, 0, 0)));
        curve.curve.GetKeys().push_back(KeyframeTpl<Vector3f>(length, Vector3f(1, 0, 0)));
        clip->AwakeAfterLoad(kDefaultAwakeFromLoad);
        return clip;
    }

    // Events calling TakesFloat with their own time.
    static void AddTimedEvents(AnimationClip& clip, std::initializer_list<float> times)
    {
        for (float time : times)
        {
            AnimationEvent event = MakeEvent(time, "TakesFloat");
            event.floatParameter = time;
            clip.GetEvents().push_back(event);
        }
        clip.AwakeAfterLoad(kDefaultAwakeFromLoad);
    }

    // A component with those clips on a new game object with an event receiver; not playing.
    Animation* MakeAnimation(std::initializer_list<AnimationClip*> clips, const char* name = "animated")
    {
        GameObject* gameObject = MakeGameObject(name);
        AddBehaviour(*gameObject);
        std::string error;
        auto* animation = static_cast<Animation*>(AddComponent(*gameObject, Animation::kClassID, nullptr, &error));
        EXPECT_NE(nullptr, animation) << error;
        animation->SetPlayAutomatically(false);
        for (AnimationClip* clip : clips)
            animation->GetClips().push_back(PPtr<AnimationClip>(clip));
        return animation;
    }

    // The events the receivers noted, as the times TakesFloat was called with.
    static std::string FiredTimes()
    {
        std::string times;
        const std::string notes = Drain();
        const std::string prefix = "EventReceiver:float=";
        for (size_t at = notes.find(prefix); at != std::string::npos; at = notes.find(prefix, at + 1))
        {
            const size_t end = notes.find(';', at);
            times += (times.empty() ? "" : " ") + notes.substr(at + prefix.size(), end - at - prefix.size());
        }
        return times;
    }

    double m_Now = 0.0;
};

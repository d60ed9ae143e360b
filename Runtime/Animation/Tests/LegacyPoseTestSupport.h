/*
 * Builds clips from a few keys and plays them on small hierarchies. A test fills a clip through
 * the Add functions, gives it to MakeAnimation, adds the children and components that the curve
 * paths name, enables the clip's state and then calls Update. Update passes a time relative to
 * m_Now, which the base fixture reads once in SetUp, so a result depends on the chosen offset and
 * not on when the test runs.
 */
#pragma once

#include "Runtime/Animation/LegacyCurveBinding.h"
#include "Runtime/Animation/Tests/AnimatedFields.h"
#include "Runtime/Animation/Tests/LegacyAnimationTestSupport.h"
#include "Runtime/ObjectModel/ComponentRequirements.h"
#include "Runtime/ObjectModel/Transform.h"

// Clips of keyed curves on a component's hierarchy, sampled at chosen state times. A curve returned
// by an Add function lives until the next curve of its kind is added.
class LegacyPoseTest : public LegacyAnimationTest
{
protected:
    // The clip starts without curves, so its range comes from what the test adds.
    AnimationClip* MakePoseClip(const char* name)
    {
        AnimationClip* clip = MakeClip(name);
        clip->SetLegacy(true);
        return clip;
    }

    // Replaces the curve's keys, appending them in the order given without sorting, so callers
    // list them by ascending time. The keys are edited directly, and the cache has to be
    // invalidated afterwards or sampling could use data from the old keys.
    template<class T>
    static void SetKeys(AnimationCurveTpl<T>& curve, std::initializer_list<std::pair<float, T>> keys)
    {
        curve.GetKeys().clear();
        for (const auto& [time, value] : keys)
            curve.GetKeys().push_back(KeyframeTpl<T>(time, value));
        curve.InvalidateCache();
    }

    static AnimationCurveVec3& AddPosition(AnimationClip& clip, const char* path, std::initializer_list<std::pair<float, Vector3f>> keys)
    {
        Vector3Curve& record = clip.GetPositionCurves().emplace_back();
        record.path = path;
        SetKeys(record.curve, keys);
        return record.curve;
    }

    static AnimationCurveQuat& AddRotation(AnimationClip& clip, const char* path, const Quaternionf& value)
    {
        QuaternionCurve& record = clip.GetRotationCurves().emplace_back();
        record.path = path;
        // One key at time 0 is enough for tests that need a constant value.
        SetKeys(record.curve, {{0.0f, value}});
        return record.curve;
    }

    static AnimationCurveVec3& AddScale(AnimationClip& clip, const char* path, const Vector3f& value)
    {
        Vector3Curve& record = clip.GetScaleCurves().emplace_back();
        record.path = path;
        SetKeys(record.curve, {{0.0f, value}});
        return record.curve;
    }

    static AnimationCurve& AddFloat(AnimationClip& clip, const char* path, int classID, const char* attribute, float value,
                                    MonoScript* script = nullptr)
    {
        FloatCurve& record = clip.GetFloatCurves().emplace_back();
        record.path = path;
        record.classID = classID;
        record.attribute = attribute;
        // The script is needed for curves on MonoBehaviour fields, where the class ID alone does
        // not say which script class is meant; other curves leave it null.
        record.script = PPtr<MonoScript>(script);
        SetKeys(record.curve, {{0.0f, value}});
        return record.curve;
    }

    GameObject* AddChild(GameObject& parent, const char* name)
    {
        // The child is recorded for TearDown like the root.
        GameObject* child = MakeGameObject(name);
        child->GetTransform()->SetParent(parent.GetTransform());
        return child;
    }

    static Component* Add(GameObject& gameObject, int classID)
    {
        std::string error;
        Component* component = AddComponent(gameObject, classID, nullptr, &error);
        // The engine's own error text is shown if the component can't be added.
        EXPECT_NE(nullptr, component) << error;
        return component;
    }

    // Enables the state with that weight and layer (before the component's first update, which sorts).
    static AnimationState& Enable(Animation& animation, AnimationClip* clip, float weight, int layer = 0)
    {
        // The component must already have a state for this clip, because the pointer is
        // dereferenced directly.
        AnimationState& state = *animation.GetState(clip);
        state.SetEnabled(true);
        state.SetWeight(weight);
        state.SetLayer(layer);
        return state;
    }

    // One update of the component at the current time plus the seconds.
    void Update(Animation& animation, double seconds = 0.0) { animation.UpdateAnimation(m_Now + seconds); }

    static Transform& TransformOf(Animation& animation) { return *animation.GetGameObject().GetTransform(); }
};

// Compares axis by axis with an absolute tolerance, so a failure names the axis that differs.
inline void ExpectNear(const Vector3f& expected, const Vector3f& actual, float tolerance = 1e-5f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

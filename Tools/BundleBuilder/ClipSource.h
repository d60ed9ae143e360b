#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Tools/BundleBuilder/BundleSource.h"

class AnimationClip;

// An animation clip's curves and events as its clip script gives them (see SourceFormat.md),
// checked when read; asset references are resolved when the clip is filled.
struct ClipSource
{
    enum CurveKind
    {
        kPosition,
        kRotation,
        kScale,
        kFloat,
        kObject
    };

    struct Key
    {
        float time = 0.0f;
        float value[4] = {};
        float inSlope[4] = {};
        float outSlope[4] = {};
        // An object curve's value.
        SourceValue object;
    };

    struct Curve
    {
        CurveKind kind = kPosition;
        int line = 0;
        std::string path;
        std::string attribute;
        int classID = 0;
        // A reference to the script asset, or null.
        SourceValue script;
        std::vector<Key> keys;
    };

    struct Event
    {
        int line = 0;
        float time = 0.0f;
        std::string function;
        std::string data;
        float floatParameter = 0.0f;
        int32_t intParameter = 0;
        // A reference to the object argument, or null.
        SourceValue object;
    };

    // The clip's object index in the build.
    size_t clip = 0;
    // A muscle clip keeps its changing values as rows at the clip's sample rate, not as segments.
    bool dense = false;
    // A looping humanoid clip closes its cycle on its start pose.
    bool loopPose = false;
    // A humanoid clip played left for right.
    bool mirror = false;
    std::string path;
    std::vector<Curve> curves;
    std::vector<Event> events;
};

// Reads a clip script; false with "path:line: message" in error.
bool ReadClipScript(const SourceDocument& script, ClipSource& source, std::string& error);

// Answers the instance ID of the asset a reference names; false with a message when it names none.
using ClipReferenceResolver = std::function<bool(const SourceValue& reference, int32_t& instanceID, std::string& message)>;

// Gives the clip the source's curves and events, and a clip that is not legacy its muscle clip;
// false with "path:line: message" in error.
bool ApplyClipSource(const ClipSource& source, AnimationClip& clip, const ClipReferenceResolver& resolve, std::string& error);

// The muscle clip of the source's curves, their bindings and object references (MuscleClipSource.cpp).
bool BuildMuscleClip(const ClipSource& source, AnimationClip& clip, const ClipReferenceResolver& resolve, std::string& error);

/*
 * Reads a clip script into a ClipSource and turns that into the curves and events of an animation
 * clip. ReadClipScript works on the parsed blocks alone and checks keywords, key order and value
 * widths; references stay as written. ApplyClipSource then looks them up through the caller's
 * resolver, so only this second step needs the referenced assets to have instance IDs. Both stop
 * at the first error, which names path and line, and leave in place what they had added until
 * then. A clip that is not legacy also goes through BuildMuscleClip at the end.
 */
#include "Tools/BundleBuilder/ClipSource.h"

#include <cmath>
#include <limits>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/ObjectModel/Object.h"
#include "Tools/BundleBuilder/SourceNumbers.h"

namespace
{
enum class Tangents
{
    kLinear,
    kFlat,
    kConstant
};

// One row per curve keyword. ReadClipScript picks the row, and its width then sets how many
// numbers ReadKeys demands and how many components FillTangents fills.
struct CurveShape
{
    const char* keyword;
    ClipSource::CurveKind kind;
    // Numbers of a key's value.
    size_t width;
};

const CurveShape kCurveShapes[] = {{"position", ClipSource::kPosition, 3}, {"rotation", ClipSource::kRotation, 4}, {"scale", ClipSource::kScale, 3}, {"float", ClipSource::kFloat, 1}, {"object", ClipSource::kObject, 0}};

// A rotation key further than this from unit length is a mistake, not rounding.
const float kUnitTolerance = 0.001f;

bool Fail(const SourceDocument& script, int line, const std::string& message, std::string& error)
{
    error = SourceError(script.path, line, message);
    return false;
}

// The numbers of one value as if it were a field of that name.
size_t ReadNumbers(const SourceValue& value, const std::string& name, int line, size_t minCount, size_t maxCount, float* out,
                   std::string& message)
{
    // ReadSourceNumbers takes a whole field, but the parts of a key tuple are bare values, so each
    // is wrapped in a temporary one. The result is the count of numbers read, which the callers
    // check.
    SourceField field;
    field.name = name;
    field.value = value;
    field.line = line;
    return ReadSourceNumbers(field, minCount, maxCount, out, message);
}

// The slopes of keys without their own: each segment's straight line, none, or a step.
void FillTangents(std::vector<ClipSource::Key>& keys, size_t width, Tangents tangents)
{
    // An infinite slope is how the engine's curves mark a step: the value holds until the next
    // key.
    const float step = std::numeric_limits<float>::infinity();
    for (size_t i = 0; i < keys.size(); ++i)
    {
        for (size_t c = 0; c < width; ++c)
        {
            float in = 0.0f;
            float out = 0.0f;
            if (tangents == Tangents::kConstant)
                in = out = step;
            else if (tangents == Tangents::kLinear)
            {
                // The division relies on strictly rising times, which ReadKeys enforces. Keys (0,
                // 0), (1, 2), (3, 0) give the first key slope 2, the second 2 in and -1 out, and
                // the last -1.
                if (i > 0)
                    in = (keys[i].value[c] - keys[i - 1].value[c]) / (keys[i].time - keys[i - 1].time);
                if (i + 1 < keys.size())
                    out = (keys[i + 1].value[c] - keys[i].value[c]) / (keys[i + 1].time - keys[i].time);
                // The end keys have a neighbour on one side only and use that slope for both. A
                // lone key has none and stays at 0.
                if (i == 0)
                    in = out;
                if (i + 1 == keys.size() && i > 0)
                    out = in;
            }
            keys[i].inSlope[c] = in;
            keys[i].outSlope[c] = out;
        }
    }
}

// Appends the checked keys and reports through explicitSlopes whether at least one key brought its
// own slopes; ReadCurve uses that to decide on FillTangents.
bool ReadKeys(const SourceDocument& script, const SourceField& field, const CurveShape& shape, bool& explicitSlopes,
              std::vector<ClipSource::Key>& keys, std::string& error)
{
    if (field.value.kind != SourceValue::kList)
        return Fail(script, field.line, "'keys' takes a list of (time, value) tuples", error);
    explicitSlopes = false;
    for (const SourceValue& item : field.value.items)
    {
        const int line = item.line != 0 ? item.line : field.line;
        // Four parts mean (time, value, in, out). Three parts are refused, so one slope cannot be
        // given without the other.
        const bool withSlopes = item.kind == SourceValue::kTuple && item.items.size() == 4 && shape.kind != ClipSource::kObject;
        if (item.kind != SourceValue::kTuple || (item.items.size() != 2 && !withSlopes))
            return Fail(script, line,
                        shape.kind == ClipSource::kObject ? "a key of an object curve is (time, @Asset)"
                                                          : "a key is (time, value) or (time, value, in, out)",
                        error);
        ClipSource::Key key;
        std::string message;
        if (ReadNumbers(item.items[0], "time", line, 1, 1, &key.time, message) == 0)
            return Fail(script, line, "a key's time is a number", error);
        if (shape.kind == ClipSource::kObject)
        {
            if (item.items[1].kind != SourceValue::kReference)
                return Fail(script, line, "a key of an object curve is (time, @Asset)", error);
            key.object = item.items[1];
        }
        else
        {
            // The tuple's items 1 to 3 go to these arrays in turn; a key without slopes stops
            // after the value. Each part must have exactly width numbers, so a slope of a position
            // key is a triple, too.
            float* parts[] = {key.value, key.inSlope, key.outSlope};
            const char* names[] = {"value", "in", "out"};
            for (size_t part = 0; part < (withSlopes ? 3u : 1u); ++part)
            {
                if (ReadNumbers(item.items[part + 1], names[part], line, shape.width, shape.width, parts[part], message) !=
                    shape.width)
                    return Fail(script, line, message, error);
            }
        }
        // Equal times are refused as well, since FillTangents divides by the time between
        // neighbours.
        if (!keys.empty() && key.time <= keys.back().time)
            return Fail(script, line, "keys out of time order: each key comes after the one before it", error);
        if (shape.kind == ClipSource::kRotation)
        {
            const float* q = key.value;
            const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
            // (0, 0, 0.7071, 0.7071) has length 0.99999 and passes, while (0, 0, 0.7, 0.7) has
            // 0.98995 and is refused. The key is kept as written, not normalised.
            if (std::fabs(length - 1.0f) > kUnitTolerance)
                return Fail(script, line, "a rotation key is a unit quaternion (x, y, z, w)", error);
        }
        // One key with slopes counts for the whole curve: FillTangents is then skipped, and keys
        // without slopes keep what Key starts with.
        explicitSlopes = explicitSlopes || withSlopes;
        keys.push_back(key);
    }
    return true;
}

bool ReadCurve(const SourceDocument& script, const SourceBlock& block, const CurveShape& shape, ClipSource::Curve& curve,
               std::string& error)
{
    curve.kind = shape.kind;
    curve.line = block.line;
    Tangents tangents = Tangents::kLinear;
    // Only remembered in the loop and read after it, because fields come in any order and
    // 'tangents' may follow 'keys'. The pointer leads into block.fields; if 'keys' is repeated,
    // the last one counts.
    const SourceField* keysField = nullptr;
    // Float and object curves name the property they animate by class and attribute. For the other
    // kinds the keyword already says it, so these fields are unknown to them.
    const bool generic = shape.kind == ClipSource::kFloat || shape.kind == ClipSource::kObject;
    for (const SourceField& field : block.fields)
    {
        std::string message;
        if (field.name == "path")
        {
            if (!ReadSourceString(field, curve.path, message))
                return Fail(script, field.line, message, error);
        }
        else if (field.name == "keys")
            keysField = &field;
        else if (field.name == "tangents" && shape.kind != ClipSource::kObject)
        {
            std::string name;
            if (!ReadSourceString(field, name, message))
                return Fail(script, field.line, message, error);
            if (name == "linear")
                tangents = Tangents::kLinear;
            else if (name == "flat")
                tangents = Tangents::kFlat;
            else if (name == "constant")
                tangents = Tangents::kConstant;
            else
                return Fail(script, field.line, "'tangents' is \"linear\", \"flat\" or \"constant\"", error);
        }
        else if (generic && field.name == "attribute")
        {
            if (!ReadSourceString(field, curve.attribute, message))
                return Fail(script, field.line, message, error);
        }
        else if (generic && field.name == "class")
        {
            std::string name;
            if (!ReadSourceString(field, name, message))
                return Fail(script, field.line, message, error);
            // A negative ID means the name is no known class. 0 is left to mean that no class was
            // given, which the check after the loop relies on.
            curve.classID = Object::StringToClassID(name.c_str());
            if (curve.classID < 0)
                return Fail(script, field.line, "unknown class '" + name + "'", error);
        }
        else if (generic && field.name == "script")
        {
            if (field.value.kind != SourceValue::kReference)
                return Fail(script, field.line, "'script' takes a reference to a script asset: @Name", error);
            // Kept unresolved; ApplyClipSource turns it into an instance ID. A curve without this
            // field holds a null value, which resolves to 0.
            curve.script = field.value;
        }
        else
            return Fail(script, field.line, "unknown field '" + field.name + "' of a " + shape.keyword + " curve", error);
    }
    if (keysField == nullptr)
        return Fail(script, block.line, std::string("a ") + shape.keyword + " curve gives its keys", error);
    if (generic && (curve.attribute.empty() || curve.classID == 0))
        return Fail(script, block.line, std::string("a ") + shape.keyword + " curve gives its class and attribute", error);
    bool explicitSlopes = false;
    if (!ReadKeys(script, *keysField, shape, explicitSlopes, curve.keys, error))
        return false;
    if (!explicitSlopes && shape.kind != ClipSource::kObject)
        FillTangents(curve.keys, shape.width, tangents);
    return true;
}

bool ReadEvent(const SourceDocument& script, const SourceBlock& block, ClipSource::Event& event, std::string& error)
{
    event.line = block.line;
    // Needed as a flag of its own because 0 is a valid time, so the value cannot show whether it
    // was given.
    bool timed = false;
    int arguments = 0;
    for (const SourceField& field : block.fields)
    {
        std::string message;
        if (field.name == "time")
        {
            if (ReadSourceNumbers(field, 1, 1, &event.time, message) == 0)
                return Fail(script, field.line, message, error);
            timed = true;
            continue;
        }
        if (field.name == "function")
        {
            if (!ReadSourceString(field, event.function, message))
                return Fail(script, field.line, message, error);
            continue;
        }
        if (field.name == "float")
        {
            if (ReadSourceNumbers(field, 1, 1, &event.floatParameter, message) == 0)
                return Fail(script, field.line, message, error);
        }
        else if (field.name == "int")
        {
            float number = 0.0f;
            // -3 passes and 2.5 does not. The limit of 2.0e9 lies below the int32_t maximum of
            // 2147483647, so the cast below cannot overflow.
            if (ReadSourceNumbers(field, 1, 1, &number, message) == 0 || number != std::floor(number) || std::fabs(number) > 2.0e9f)
                return Fail(script, field.line, "'int' takes a whole number", error);
            event.intParameter = int32_t(number);
        }
        else if (field.name == "string")
        {
            if (!ReadSourceString(field, event.data, message))
                return Fail(script, field.line, message, error);
        }
        else if (field.name == "object")
        {
            if (field.value.kind != SourceValue::kReference)
                return Fail(script, field.line, "'object' takes a reference to an asset: @Name", error);
            event.object = field.value;
        }
        else
            return Fail(script, field.line, "unknown field '" + field.name + "' of an event", error);
        // Counts fields, not kinds: 'float' with 'int' fails, and so does 'float' given twice.
        // 'time' and 'function' never get here, and an event without an argument is accepted.
        if (++arguments > 1)
            return Fail(script, field.line, "an event passes at most one argument", error);
    }
    if (!timed || event.function.empty())
        return Fail(script, block.line, "an event gives its time and function", error);
    return true;
}

template<class T>
T VectorOf(const float* values);
template<>
Vector3f VectorOf<Vector3f>(const float* values)
{
    return Vector3f(values[0], values[1], values[2]);
}
template<>
Quaternionf VectorOf<Quaternionf>(const float* values)
{
    return Quaternionf(values[0], values[1], values[2], values[3]);
}

template<class T>
void FillKeys(const ClipSource::Curve& source, AnimationCurveTpl<T>& curve)
{
    for (const ClipSource::Key& key : source.keys)
    {
        KeyframeTpl<T> keyframe(key.time, VectorOf<T>(key.value));
        keyframe.inSlope = VectorOf<T>(key.inSlope);
        keyframe.outSlope = VectorOf<T>(key.outSlope);
        curve.GetKeys().push_back(keyframe);
    }
    // The keys were added directly through GetKeys, so whatever the curve cached from its earlier
    // keys has to go.
    curve.InvalidateCache();
}

// A null value is an allowed absence and gives ID 0 without asking the resolver. Other values go
// to resolve, whose message gets the reference's line, or that of the owning curve or event when
// the reference has none.
bool Resolve(const ClipSource& source, const SourceValue& reference, int line, const ClipReferenceResolver& resolve, int32_t& instanceID,
             std::string& error)
{
    instanceID = 0;
    if (reference.kind == SourceValue::kNull)
        return true;
    std::string message;
    if (resolve(reference, instanceID, message))
        return true;
    error = SourceError(source.path, reference.line != 0 ? reference.line : line, message);
    return false;
}
} // namespace

bool ReadClipScript(const SourceDocument& script, ClipSource& source, std::string& error)
{
    source.path = script.path;
    for (const SourceBlock& block : script.blocks)
    {
        const CurveShape* shape = nullptr;
        for (const CurveShape& candidate : kCurveShapes)
        {
            if (block.keyword == candidate.keyword)
                shape = &candidate;
        }
        if (shape != nullptr)
        {
            ClipSource::Curve curve;
            if (!ReadCurve(script, block, *shape, curve, error))
                return false;
            source.curves.push_back(std::move(curve));
        }
        else if (block.keyword == "event")
        {
            ClipSource::Event event;
            if (!ReadEvent(script, block, event, error))
                return false;
            // Unlike keys, two events may share a time; they then stay in the order written.
            if (!source.events.empty() && event.time < source.events.back().time)
                return Fail(script, block.line, "events out of time order: each event comes at or after the one before it", error);
            source.events.push_back(std::move(event));
        }
        else
            return Fail(script, block.line,
                        "unknown block '" + block.keyword + "' (a clip script holds position, rotation, scale, float, object and event blocks)",
                        error);
    }
    return true;
}

// Adds to whatever the clip already holds, so applying a source twice would double its curves and
// events.
bool ApplyClipSource(const ClipSource& source, AnimationClip& clip, const ClipReferenceResolver& resolve, std::string& error)
{
    for (const ClipSource::Curve& curve : source.curves)
    {
        int32_t script = 0;
        // Done before the switch for all kinds. Position, rotation and scale curves cannot be
        // given a script, so theirs is null and yields 0.
        if (!Resolve(source, curve.script, curve.line, resolve, script, error))
            return false;
        switch (curve.kind)
        {
            case ClipSource::kPosition:
            case ClipSource::kScale:
            {
                auto& curves = curve.kind == ClipSource::kPosition ? clip.GetPositionCurves() : clip.GetScaleCurves();
                // The reference stays valid because nothing more is added to this list until the
                // next curve is handled.
                Vector3Curve& made = curves.emplace_back();
                made.path = curve.path;
                FillKeys(curve, made.curve);
                break;
            }
            case ClipSource::kRotation:
            {
                QuaternionCurve& made = clip.GetRotationCurves().emplace_back();
                made.path = curve.path;
                FillKeys(curve, made.curve);
                break;
            }
            case ClipSource::kFloat:
            {
                FloatCurve& made = clip.GetFloatCurves().emplace_back();
                made.path = curve.path;
                made.attribute = curve.attribute;
                made.classID = curve.classID;
                made.script.SetInstanceID(script);
                for (const ClipSource::Key& key : curve.keys)
                {
                    // Written out instead of using FillKeys, since VectorOf has no version for a
                    // single float.
                    Keyframe keyframe(key.time, key.value[0]);
                    keyframe.inSlope = key.inSlope[0];
                    keyframe.outSlope = key.outSlope[0];
                    made.curve.GetKeys().push_back(keyframe);
                }
                made.curve.InvalidateCache();
                break;
            }
            case ClipSource::kObject:
            {
                PPtrCurve& made = clip.GetPPtrCurves().emplace_back();
                made.path = curve.path;
                made.attribute = curve.attribute;
                made.classID = curve.classID;
                made.script.SetInstanceID(script);
                for (const ClipSource::Key& key : curve.keys)
                {
                    // Each key refers to an asset of its own, so there is one lookup per key. A
                    // failure leaves the curve in the clip with the keys before it.
                    int32_t target = 0;
                    if (!Resolve(source, key.object, curve.line, resolve, target, error))
                        return false;
                    made.curve.push_back(PPtrKeyframe{key.time, PPtr<Object>(target)});
                }
                break;
            }
        }
    }
    for (const ClipSource::Event& event : source.events)
    {
        AnimationEvent made;
        made.time = event.time;
        made.functionName = event.function;
        made.data = event.data;
        made.floatParameter = event.floatParameter;
        made.intParameter = event.intParameter;
        int32_t object = 0;
        if (!Resolve(source, event.object, event.line, resolve, object, error))
            return false;
        made.objectReferenceParameter.SetInstanceID(object);
        clip.GetEvents().push_back(made);
    }
    // A legacy clip is done with its curves and events. Others still need BuildMuscleClip, which
    // runs last, when both are already in the clip.
    return clip.IsLegacy() || BuildMuscleClip(source, clip, resolve, error);
}

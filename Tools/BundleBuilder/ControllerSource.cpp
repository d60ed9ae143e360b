/*
 * Turns controller blocks of a project source into the binary constants an AnimatorController runs
 * on. Work comes in three passes over the builder's list of controllers: one makes the controller
 * object, one makes the behaviour objects its states name, and one compiles the block and hands
 * the result to the engine. The compile step walks parameters, then layers, then states with their
 * clips or blend trees and transitions, allocating records straight from the controller's own
 * allocator. Names become CRC32 hashes, with a table of the texts kept beside them. Clips and
 * behaviours gather in flat lists that states address by position, so the source order must be the
 * same in all passes. The first error ends the build with a message and a source line.
 */
#include "Tools/BundleBuilder/Builder.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Controller/AnimatorController.h"
#include "Runtime/Animation/Torvane/HumanNames.h"
#include "Runtime/Animation/Torvane/NameTables.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"

using namespace torvane;

namespace
{
// Room for the blob while it is built; what it takes is stored as its size.
const size_t kControllerBuildReservation = 1024 * 1024;

// The members of one structure value of a controller source, read with the line of the value.
class Members
{
public:
    // Keeps references to the value and to the caller's error slots, so all three must outlive
    // this reader. A value without a line of its own (0 or less) borrows the enclosing line, so
    // that an error still points near the right place.
    Members(const SourceValue& value, int line, std::string& error, int& errorLine)
        : m_Value(value),
          m_Line(value.line > 0 ? value.line : line),
          m_Error(error),
          m_ErrorLine(errorLine)
    {
    }

    // The structure has only these members.
    bool Only(std::initializer_list<const char*> names, const char* what)
    {
        // The shape test comes first, so a caller that starts with Only gets one clear message for
        // a number or list where { ... } was expected, instead of a complaint about a missing
        // member.
        if (m_Value.kind != SourceValue::kStruct)
            return Fail(m_Line, std::string("a ") + what + " is a structure { ... }");
        // An unknown member is an error, not ignored: a misspelt "treshold" would otherwise leave
        // the default in force without a word. The error carries the line of the member itself,
        // not of the structure.
        for (const auto& member : m_Value.fields)
            if (std::none_of(names.begin(), names.end(), [&](const char* name) { return member.first == name; }))
                return Fail(LineOf(member.second), std::string("a ") + what + " has no '" + member.first + "'");
        return true;
    }
    // Returns the first member of that name, or null. The pointer leads into the source value, not
    // into this reader, so it stays good after a temporary reader is gone.
    const SourceValue* Find(const char* name) const
    {
        for (const auto& member : m_Value.fields)
            if (member.first == name)
                return &member.second;
        return nullptr;
    }
    // An absent optional string leaves out as it was and succeeds. A given one must be of the
    // string kind, though it may be empty; callers that care test for that themselves.
    bool String(const char* name, std::string& out, bool required)
    {
        const SourceValue* value = Find(name);
        if (value == nullptr)
            return !required || Fail(m_Line, std::string("'") + name + "' must be given");
        if (value->kind != SourceValue::kString)
            return Fail(LineOf(*value), std::string("'") + name + "' is a string");
        out = value->text;
        return true;
    }
    // Leaves out untouched when the member is absent or bad, so the caller sets the default
    // beforehand and needs no separate presence test.
    bool Number(const char* name, float& out)
    {
        const SourceValue* value = Find(name);
        if (value == nullptr)
            return true;
        char* end = nullptr;
        // A value of another kind never reaches strtof, so end stays null and the next test
        // refuses it. That test also refuses trailing characters, as in "1.5x", and text that
        // overflows to infinity or reads as NaN.
        const float number = value->kind == SourceValue::kNumber ? strtof(value->text.c_str(), &end) : NAN;
        if (end == nullptr || *end != '\0' || !std::isfinite(number))
            return Fail(LineOf(*value), std::string("'") + name + "' is a number");
        out = number;
        return true;
    }
    bool Bool(const char* name, bool& out)
    {
        const SourceValue* value = Find(name);
        if (value == nullptr)
            return true;
        if (value->kind != SourceValue::kBool)
            return Fail(LineOf(*value), std::string("'") + name + "' is true or false");
        // The kind has been checked, so any text other than "true" stands for false.
        out = value->text == "true";
        return true;
    }
    // A list member; absent gives none.
    const std::vector<SourceValue>* List(const char* name)
    {
        const SourceValue* value = Find(name);
        // One shared empty list serves every absent member. Callers can therefore loop over the
        // result without a presence test, and a null result means only one thing: the member was
        // there but was no list, and the error is already recorded.
        static const std::vector<SourceValue> none;
        if (value == nullptr)
            return &none;
        if (value->kind != SourceValue::kList)
        {
            Fail(LineOf(*value), std::string("'") + name + "' is a list [ ... ]");
            return nullptr;
        }
        return &value->items;
    }
    // One of the names, as its position; absent keeps out.
    bool Choice(const char* name, std::initializer_list<const char*> choices, int& out)
    {
        std::string text;
        // Absence succeeds with out unchanged, so a caller that must have the member has to test
        // Find itself, as ReadParameters does for "type".
        if (Find(name) == nullptr)
            return true;
        if (!String(name, text, true))
            return false;
        // The result is the position in the caller's list: with {"Float", "Int", "Bool",
        // "Trigger"}, "Bool" gives 2. Callers index parallel tables with it, so the order of names
        // and table must change together.
        int index = 0;
        for (const char* choice : choices)
        {
            if (text == choice)
            {
                out = index;
                return true;
            }
            ++index;
        }
        return Fail(LineOf(*Find(name)), std::string("'") + name + "' is not \"" + text + "\"");
    }
    int Line() const { return m_Line; }
    int LineOf(const SourceValue& value) const { return value.line > 0 ? value.line : m_Line; }
    // Returns false so that a check can end with "return Fail(...)". It writes through to the
    // compiler's own error and errorLine, which the builder reports once Compile has failed.
    bool Fail(int line, const std::string& message)
    {
        m_Error = message;
        m_ErrorLine = line;
        return false;
    }

private:
    const SourceValue& m_Value;
    int m_Line;
    std::string& m_Error;
    int& m_ErrorLine;
};

// The script of a state's behaviour entry { script = @StateScript, field = value, ... }; null
// when the entry has no such shape.
const SourceValue* BehaviourScript(const SourceValue& entry)
{
    if (entry.kind != SourceValue::kStruct)
        return nullptr;
    // The first member called "script" decides: if it is not a reference the entry counts as
    // malformed, even when a later member would fit. Both the pass that makes behaviours and
    // ReadBehaviours ask this function, so they agree on which entries count.
    for (const auto& member : entry.fields)
        if (member.first == "script")
            return member.second.kind == SourceValue::kReference ? &member.second : nullptr;
    return nullptr;
}

// Each behaviour entry of each state of each layer, in source order.
template<class Visit>
void ForEachBehaviourEntry(const SourceBlock& block, Visit visit)
{
    // Gives null for a wrong shape instead of an error. This walk runs before the controller is
    // compiled, so the block is still unchecked here; the compiler reports bad shapes later with
    // their lines.
    const auto listOf = [](const SourceValue& value, const char* name) -> const std::vector<SourceValue>* {
        if (value.kind != SourceValue::kStruct)
            return nullptr;
        for (const auto& member : value.fields)
            if (member.first == name)
                return member.second.kind == SourceValue::kList ? &member.second.items : nullptr;
        return nullptr;
    };
    const SourceField* layers = block.FindField("layers");
    if (layers == nullptr || layers->value.kind != SourceValue::kList)
        return;
    // The nesting of layer, state and entry matches the order in which ReadLayer and ReadState
    // reach ReadBehaviours. The behaviour objects are matched to entries by position alone, so
    // changing either walk would pair states with the wrong objects.
    for (const SourceValue& layer : layers->value.items)
        if (const std::vector<SourceValue>* states = listOf(layer, "states"))
            for (const SourceValue& state : *states)
                if (const std::vector<SourceValue>* behaviours = listOf(state, "behaviours"))
                    for (const SourceValue& entry : *behaviours)
                        visit(entry);
}

// A declared parameter as the compiler remembers it, for checking the names that states, blend
// trees and conditions use. The type is one of the engine's type constants, not the position in
// the source's list of type names.
struct Parameter
{
    std::string name;
    uint32_t type;
};

// Compiles one controller source into a blob in allocator.
class ControllerCompiler
{
public:
    // behaviourObjects: the behaviours made for the block's behaviour entries, in source order.
    ControllerCompiler(memory::Allocator& allocator, std::function<bool(const SourceValue&, InstanceID&, std::string&)> clipOf,
                       const std::vector<InstanceID>& behaviourObjects)
        : m_Allocator(allocator),
          m_ClipOf(std::move(clipOf)),
          m_BehaviourObjects(behaviourObjects)
    {
    }

    // Meant for one call per compiler: the clip list, names, behaviours and parameters below only
    // ever grow, and nothing clears them between blocks. On false, error and errorLine are set and
    // root may point to a half-filled record that must not be used.
    bool Compile(const SourceBlock& block, ControllerConstant*& root);

    // Set together by Fail, here or through a Members reader, and meaningful only after a call has
    // returned false.
    std::string error;
    int errorLine = 0;
    // One entry per leaf, not per distinct clip: a clip played by two states appears twice. Each
    // state finds its own run through its leaf offset, so entries must not be merged or reordered.
    dynamic_array<PPtr<AnimationClip>> clips{kMemDynamicArray};
    // Hash to text for the names passed through Name, handed to the engine with the blob.
    TOS names;
    bool multiThreaded = true;
    // The indices and ranges here address the behaviours list below, so the two are filled
    // together and handed over together.
    StateMachineBehaviourVectorDescription behaviourDescription;
    dynamic_array<PPtr<MonoBehaviour>> behaviours{kMemDynamicArray};

private:
    // Hashes a text and records it in the table. An empty text is hashed but not recorded. The
    // first text stored under a hash stays. Code that calls TorvaneCRC32 directly does so for
    // names that also pass through here elsewhere.
    uint32_t Name(const std::string& text)
    {
        const uint32_t id = TorvaneCRC32(text.c_str());
        if (!text.empty())
            names.emplace(id, text);
        return id;
    }
    // Compares full texts, not hashes. A linear search, run for each name a state, tree or
    // condition uses.
    const Parameter* FindParameter(const std::string& name) const
    {
        for (const Parameter& parameter : m_Parameters)
            if (parameter.name == name)
                return &parameter;
        return nullptr;
    }
    bool Fail(int line, const std::string& message)
    {
        error = message;
        errorLine = line;
        return false;
    }
    bool ReadParameters(const std::vector<SourceValue>& list, int line, ControllerConstant& root);
    bool ReadLayer(const SourceValue& value, int line, uint32_t layerIndex, LayerConstant*& layer, StateMachineConstant*& machine);
    bool ReadBodyMask(Members& members, HumanPoseMask& mask);
    bool ReadState(const SourceValue& value, int line, const std::string& layerName, uint32_t layerIndex, StateConstant*& state);
    bool ReadBehaviours(Members& members, const StateKey& key);
    bool ReadBlendTree(const SourceValue& tree, int line, std::vector<BlendTreeNodeConstant*>& nodes, std::vector<uint32_t>& leafIDs);
    bool FloatParameter(Members& members, const char* field, uint32_t& id);
    void SetPairData(Blend2dDataConstant& data, const std::vector<Vector2f>& positions, bool directional);
    BlendTreeNodeConstant* NewNode(uint32_t clipID);
    bool AddLeaf(const SourceValue& clip, int line, std::vector<uint32_t>& leafIDs, BlendTreeNodeConstant*& leaf);
    bool ReadTransition(const SourceValue& value, int line, const std::string& layerName, const std::vector<std::string>& stateNames,
                        TransitionConstant*& transition);

    // Allocates a table of offset pointers in the blob and sets each slot in place to its record.
    // The vector passed in is only scaffolding and can go away afterwards, as the temporary one in
    // ReadState does; the records themselves must lie in the same allocator.
    template<class T>
    OffsetPtr<T>* Pointers(const std::vector<T*>& records)
    {
        auto* pointers = memory::NewArray<OffsetPtr<T>>(m_Allocator, records.size());
        for (size_t i = 0; i < records.size(); ++i)
            pointers[i].Set(records[i]);
        return pointers;
    }
    // Copies the values into the blob and sets count and pointer together, so the two cannot
    // disagree. An empty vector gives a count of 0.
    template<class T>
    void SetArray(uint32_t& count, OffsetPtr<T>& array, const std::vector<T>& values)
    {
        count = uint32_t(values.size());
        T* elements = memory::NewArray<T>(m_Allocator, values.size());
        std::copy(values.begin(), values.end(), elements);
        array.Set(elements);
    }

    memory::Allocator& m_Allocator;
    std::function<bool(const SourceValue&, InstanceID&, std::string&)> m_ClipOf;
    std::vector<Parameter> m_Parameters;
    // A reference, not a copy: the caller's vector must live as long as the compiler.
    const std::vector<InstanceID>& m_BehaviourObjects;
};

bool ControllerCompiler::Compile(const SourceBlock& block, ControllerConstant*& root)
{
    // The value tables are made even for a controller without parameters, and ReadParameters
    // writes through both pointers, so they have to be set before the field loop.
    root = memory::NewArray<ControllerConstant>(m_Allocator, 1);
    root->m_Values.Set(memory::NewArray<ValueArrayConstant>(m_Allocator, 1));
    root->m_DefaultValues.Set(memory::NewArray<ValueArray>(m_Allocator, 1));
    // Layers are looked up here but read only after the loop over all fields. Parameters are thus
    // known when states and transitions refer to them, even if the block gives "parameters" below
    // "layers".
    const SourceField* layers = block.FindField("layers");
    for (const SourceField& field : block.fields)
    {
        if (field.name == "parameters")
        {
            if (field.value.kind != SourceValue::kList)
                return Fail(field.line, "'parameters' is a list [{ name = \"Speed\", type = \"Float\" }]");
            if (!ReadParameters(field.value.items, field.line, *root))
                return false;
        }
        else if (field.name == "multiThreaded")
        {
            if (field.value.kind != SourceValue::kBool)
                return Fail(field.line, "'multiThreaded' is true or false");
            multiThreaded = field.value.text == "true";
        }
        else if (field.name != "layers")
            return Fail(field.line, "a controller gives parameters, layers and multiThreaded, not '" + field.name + "'");
    }
    // When the list is missing altogether there is no field to point at, so the error falls back
    // to the line of the block.
    if (layers == nullptr || layers->value.kind != SourceValue::kList || layers->value.items.empty())
        return Fail(layers != nullptr ? layers->line : block.line, "a controller has a list of layers: layers = [{ name = \"Base Layer\", ... }]");
    std::vector<LayerConstant*> layerRecords;
    std::vector<StateMachineConstant*> machines;
    for (const SourceValue& value : layers->value.items)
    {
        LayerConstant* layer = nullptr;
        StateMachineConstant* machine = nullptr;
        // The index passed is the number of layers already read. ReadLayer stores it as the
        // layer's state machine index, which holds because one machine is appended for each layer
        // below.
        if (!ReadLayer(value, layers->line, uint32_t(layerRecords.size()), layer, machine))
            return false;
        layerRecords.push_back(layer);
        machines.push_back(machine);
    }
    root->m_LayerCount = uint32_t(layerRecords.size());
    root->m_LayerArray.Set(Pointers(layerRecords));
    root->m_StateMachineCount = uint32_t(machines.size());
    root->m_StateMachineArray.Set(Pointers(machines));
    auto& ranges = behaviourDescription.m_StateMachineBehaviourRanges;
    // Ranges were added in source order, but their keys begin with a hash of the state's path, so
    // that order says nothing about the keys. Only the ranges move; the indices they point at stay
    // where they are.
    std::sort(ranges.begin(), ranges.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return true;
}

bool ControllerCompiler::ReadParameters(const std::vector<SourceValue>& list, int line, ControllerConstant& root)
{
    // Defaults are gathered in one array per storage type, and each parameter stores its position
    // within its own array. Float "Speed", Trigger "Jump", Float "Turn" get the indices 0, 0 and
    // 1: "Turn" is the second float, while "Jump" is the first bool.
    std::vector<ValueConstant> values;
    std::vector<bool> bools;
    std::vector<int32_t> ints;
    std::vector<float> floats;
    for (const SourceValue& value : list)
    {
        Members members(value, line, error, errorLine);
        std::string name;
        int kind = 0;
        float initial = 0.0f;
        bool flag = false;
        if (!members.Only({"name", "type", "default"}, "parameter") || !members.String("name", name, true) ||
            !members.Choice("type", {"Float", "Int", "Bool", "Trigger"}, kind))
            return false;
        // Choice accepts an absent member and would leave kind at 0, which is Float. This test
        // makes the type compulsory.
        if (members.Find("type") == nullptr)
            return Fail(members.Line(), "a parameter gives its type: \"Float\", \"Int\", \"Bool\" or \"Trigger\"");
        // Later lookups take the first parameter of a name, so a second one could never be
        // reached. The search sees only parameters already added, hence the push at the end of the
        // loop.
        if (FindParameter(name) != nullptr)
            return Fail(members.Line(), "a second parameter named \"" + name + "\"");
        const uint32_t types[] = {kFloatType, kInt32Type, kBoolType, kTriggerType};
        ValueConstant constant;
        constant.m_ID = Name(name);
        constant.m_Type = types[kind];
        // Float and Int (0 and 1) take a number as default, Bool and Trigger take true or false.
        // An absent default leaves 0 or false.
        if (kind <= 1 ? !members.Number("default", initial) : !members.Bool("default", flag))
            return false;
        if (kind == 0)
        {
            constant.m_Index = uint32_t(floats.size());
            floats.push_back(initial);
        }
        else if (kind == 1)
        {
            // Int defaults are read through the same float path, so a fraction has to be refused
            // here: 2.5 would otherwise be cut to 2 by the cast.
            if (initial != std::floor(initial))
                return Fail(members.Line(), "the default of an Int parameter is a whole number");
            constant.m_Index = uint32_t(ints.size());
            ints.push_back(int32_t(initial));
        }
        else
        {
            // Bool and Trigger share this array, so their indices count together.
            constant.m_Index = uint32_t(bools.size());
            bools.push_back(flag);
        }
        values.push_back(constant);
        m_Parameters.push_back({name, constant.m_Type});
    }
    SetArray(root.m_Values->m_Count, root.m_Values->m_ValueArray, values);
    ValueArray& defaults = *root.m_DefaultValues;
    defaults.m_BoolCount = uint32_t(bools.size());
    defaults.m_BoolValues.Set(memory::NewArray<bool>(m_Allocator, bools.size()));
    for (size_t i = 0; i < bools.size(); ++i)
        defaults.m_BoolValues[i] = bools[i];
    SetArray(defaults.m_IntCount, defaults.m_IntValues, ints);
    SetArray(defaults.m_FloatCount, defaults.m_FloatValues, floats);
    return true;
}

// A humanoid layer's body mask: every part when left out, else the parts listed by name.
bool ControllerCompiler::ReadBodyMask(Members& members, HumanPoseMask& mask)
{
    // Parts are numbered from 0 across two words: all 32 bits of the first and the low 27 of the
    // second, 59 in all. This full mask stays when the member is absent.
    mask.word0 = 0xFFFFFFFFu;
    mask.word1 = (1u << 27) - 1u;
    if (members.Find("bodyMask") == nullptr)
        return true;
    const std::vector<SourceValue>* parts = members.List("bodyMask");
    if (parts == nullptr)
        return false;
    // The order fixes the bits: these six follow the root and the muscles, so "Left Hand Goal", at
    // position 2, has bit 1 + kHumanMuscleCount + 2.
    static const char* const kGoalAndFingerParts[] = {"Left Foot Goal", "Right Foot Goal", "Left Hand Goal", "Right Hand Goal",
                                                      "Left Fingers", "Right Fingers"};
    // A given list starts again from a default mask, so the listed parts replace the full one
    // instead of adding to it.
    mask = HumanPoseMask();
    for (const SourceValue& part : *parts)
    {
        // Stays -1 until a name matches, and both loops stop at the first match. An entry that is
        // no string matches nothing and so fails with the same message as an unknown name.
        int bit = -1;
        if (part.kind == SourceValue::kString)
        {
            if (part.text == "Root")
                bit = 0;
            for (int muscle = 0; muscle < kHumanMuscleCount && bit < 0; ++muscle)
                if (part.text == GetHumanMuscleName(muscle))
                    bit = 1 + muscle;
            for (int k = 0; k < 6 && bit < 0; ++k)
                if (part.text == kGoalAndFingerParts[k])
                    bit = 1 + kHumanMuscleCount + k;
        }
        // Past this test bit is 0 or more. The lines below choose the word and the place in it:
        // bit 5 goes to word0 at 5, bit 40 to word1 at 40 % 32 = 8.
        if (bit < 0)
            return Fail(members.LineOf(part), "a body mask lists \"Root\", muscles by name, goals (\"Left Foot Goal\") or \"Left Fingers\" and \"Right Fingers\"");
        (bit < 32 ? mask.word0 : mask.word1) |= 1u << (bit % 32);
    }
    return true;
}

bool ControllerCompiler::ReadLayer(const SourceValue& value, int line, uint32_t layerIndex, LayerConstant*& layer,
                                   StateMachineConstant*& machine)
{
    Members members(value, line, error, errorLine);
    std::string name, defaultState;
    if (!members.Only({"name", "weight", "blending", "mask", "bodyMask", "ikPass", "defaultState", "states", "anyStateTransitions"}, "layer") ||
        !members.String("name", name, true) || !members.String("defaultState", defaultState, false))
        return false;
    layer = memory::NewArray<LayerConstant>(m_Allocator, 1);
    layer->m_StateMachineIndex = layerIndex;
    layer->m_Binding = Name(name);
    // The first layer counts fully unless told otherwise, while later layers stay without effect
    // until they are given a weight. This must precede the Number call, which keeps the value when
    // "weight" is absent.
    layer->m_DefaultWeight = layerIndex == 0 ? 1.0f : 0.0f;
    int blending = 0;
    if (!members.Number("weight", layer->m_DefaultWeight) || !members.Choice("blending", {"Override", "Additive"}, blending) ||
        !members.Bool("ikPass", layer->m_IKPass))
        return false;
    layer->m_LayerBlendingMode = blending == 1 ? kLayerBlendingAdditive : kLayerBlendingOverride;
    auto* mask = memory::NewArray<SkeletonMask>(m_Allocator, 1);
    const std::vector<SourceValue>* maskPaths = members.List("mask");
    if (maskPaths == nullptr)
        return false;
    std::vector<SkeletonMaskElement> elements;
    for (const SourceValue& path : *maskPaths)
    {
        if (path.kind != SourceValue::kString)
            return Fail(members.LineOf(path), "a mask lists transform paths below the animator");
        // Each listed path is stored as its hash with weight 1. Paths that are not listed get no
        // element at all, not one with weight 0.
        elements.push_back({Name(path.text), 1.0f});
    }
    SetArray(mask->m_Count, mask->m_Data, elements);
    layer->m_SkeletonMask.Set(mask);
    if (!ReadBodyMask(members, layer->m_BodyMask))
        return false;

    const std::vector<SourceValue>* states = members.List("states");
    const std::vector<SourceValue>* anyState = members.List("anyStateTransitions");
    if (states == nullptr || anyState == nullptr)
        return false;
    if (states->empty())
        return Fail(members.Line(), "a layer has a list of states: states = [{ name = \"Idle\", clip = @Idle }]");
    // All state names are collected before any state is compiled, so a transition can lead to a
    // state further down. A name's position here is also the state's index in the machine, which
    // is why duplicates are refused.
    std::vector<std::string> stateNames;
    for (const SourceValue& state : *states)
    {
        Members stateMembers(state, members.Line(), error, errorLine);
        std::string stateName;
        if (!stateMembers.String("name", stateName, true))
            return false;
        if (std::find(stateNames.begin(), stateNames.end(), stateName) != stateNames.end())
            return Fail(stateMembers.Line(), "a second state named \"" + stateName + "\" in the layer");
        stateNames.push_back(stateName);
    }
    machine = memory::NewArray<StateMachineConstant>(m_Allocator, 1);
    machine->m_MotionSetCount = 1;
    // An empty "defaultState" is treated like an absent one.
    if (!defaultState.empty())
    {
        const auto found = std::find(stateNames.begin(), stateNames.end(), defaultState);
        if (found == stateNames.end())
            return Fail(members.LineOf(*members.Find("defaultState")), "no state of the layer is named \"" + defaultState + "\"");
        machine->m_DefaultState = uint32_t(found - stateNames.begin());
    }
    std::vector<StateConstant*> stateRecords;
    for (const SourceValue& state : *states)
    {
        StateConstant* record = nullptr;
        if (!ReadState(state, members.Line(), name, layerIndex, record))
            return false;
        // The reader is a temporary, but the list it returns belongs to the source value or is the
        // shared empty one, so the pointer outlives it. ReadState has already refused unknown
        // members of this state.
        const std::vector<SourceValue>* transitions = Members(state, members.Line(), error, errorLine).List("transitions");
        if (transitions == nullptr)
            return false;
        std::vector<TransitionConstant*> transitionRecords;
        for (const SourceValue& transition : *transitions)
        {
            TransitionConstant* made = nullptr;
            if (!ReadTransition(transition, members.Line(), name, stateNames, made))
                return false;
            transitionRecords.push_back(made);
        }
        record->m_TransitionConstantCount = uint32_t(transitionRecords.size());
        record->m_TransitionConstantArray.Set(Pointers(transitionRecords));
        stateRecords.push_back(record);
    }
    // Any-state transitions use the same reader and state names as the others, but hang on the
    // machine instead of on one state.
    std::vector<TransitionConstant*> anyRecords;
    for (const SourceValue& transition : *anyState)
    {
        TransitionConstant* made = nullptr;
        if (!ReadTransition(transition, members.Line(), name, stateNames, made))
            return false;
        anyRecords.push_back(made);
    }
    machine->m_StateConstantCount = uint32_t(stateRecords.size());
    machine->m_StateConstantArray.Set(Pointers(stateRecords));
    machine->m_AnyStateTransitionConstantCount = uint32_t(anyRecords.size());
    machine->m_AnyStateTransitionConstantArray.Set(Pointers(anyRecords));
    return true;
}

// Each node gets all three data records whatever its type. ReadBlendTree can then write through
// the one that matches the type without making it first, and the others remain as allocated.
BlendTreeNodeConstant* ControllerCompiler::NewNode(uint32_t clipID)
{
    auto* node = memory::NewArray<BlendTreeNodeConstant>(m_Allocator, 1);
    node->m_Blend1dData.Set(memory::NewArray<Blend1dDataConstant>(m_Allocator, 1));
    node->m_Blend2dData.Set(memory::NewArray<Blend2dDataConstant>(m_Allocator, 1));
    node->m_BlendDirectData.Set(memory::NewArray<BlendDirectDataConstant>(m_Allocator, 1));
    node->m_ClipID = clipID;
    return node;
}

// A leaf playing the clip the reference names; the clip joins the clip list in leaf order.
bool ControllerCompiler::AddLeaf(const SourceValue& clip, int line, std::vector<uint32_t>& leafIDs, BlendTreeNodeConstant*& leaf)
{
    InstanceID instanceID = 0;
    std::string message;
    // The resolver gives a message but no line, so the line is added here: the reference's own, or
    // else the one of the enclosing structure.
    if (!m_ClipOf(clip, instanceID, message))
        return Fail(clip.line > 0 ? clip.line : line, message);
    const uint32_t clipID = Name(clip.text);
    leaf = NewNode(clipID);
    // A leaf plays its clip at its own speed and lasts the clip's length.
    leaf->m_Duration = 1.0f;
    // Both lists grow in the same step, and only after the clip was found. This keeps leaf k of a
    // state at its index offset plus k in the clip list.
    leafIDs.push_back(clipID);
    clips.push_back(PPtr<AnimationClip>(instanceID));
    return true;
}

bool ControllerCompiler::ReadState(const SourceValue& value, int line, const std::string& layerName, uint32_t layerIndex,
                                   StateConstant*& state)
{
    Members members(value, line, error, errorLine);
    std::string name, speedParameter, tag;
    if (!members.Only({"name", "clip", "blendTree", "speed", "speedParameter", "writeDefaults", "ikOnFeet", "mirror", "tag", "transitions",
                       "behaviours"},
                      "state") ||
        !members.String("name", name, true) || !members.String("speedParameter", speedParameter, false) ||
        !members.String("tag", tag, false))
        return false;
    state = memory::NewArray<StateConstant>(m_Allocator, 1);
    // A state is recorded under its short name and, below, under its path. State "Run" in layer
    // "Base" is hashed as "Run" and as "Base.Run".
    state->m_NameID = Name(name);
    // Scripts test a state's name against its full path first.
    state->m_PathID = state->m_FullPathID = Name(layerName + "." + name);
    state->m_TagID = tag.empty() ? 0 : Name(tag);
    state->m_IKOnFeet = false;
    // The path hash must be set before this chain, because ReadBehaviours at its end uses it in
    // the key. The layer index is part of that key too.
    if (!members.Number("speed", state->m_Speed) || !members.Bool("writeDefaults", state->m_WriteDefaultValues) ||
        !members.Bool("ikOnFeet", state->m_IKOnFeet) || !members.Bool("mirror", state->m_Mirror) ||
        !ReadBehaviours(members, StateKey{state->m_FullPathID, int32_t(layerIndex)}))
        return false;
    if (!speedParameter.empty())
    {
        // Parameters of other types are refused with the same message as unknown names. An empty
        // "speedParameter" means there is none and skips the check.
        const Parameter* parameter = FindParameter(speedParameter);
        if (parameter == nullptr || parameter->type != kFloatType)
            return Fail(members.LineOf(*members.Find("speedParameter")), "no Float parameter is named \"" + speedParameter + "\"");
        state->m_SpeedParamID = TorvaneCRC32(speedParameter.c_str());
    }
    const SourceValue* clip = members.Find("clip");
    const SourceValue* tree = members.Find("blendTree");
    // True when both are given or both are missing, so exactly one motion gets past this line.
    if ((clip == nullptr) == (tree == nullptr))
        return Fail(members.Line(), "a state plays a clip or a blend tree: clip = @Name or blendTree = { ... }");
    std::vector<BlendTreeNodeConstant*> nodes;
    std::vector<uint32_t> leafIDs;
    // Taken before any leaf is added, as AddLeaf lengthens the clip list. If earlier states added
    // 3 leaves, this state stores 3, and its second leaf is entry 4 of the list.
    const uint32_t indexOffset = uint32_t(clips.size());
    if (clip != nullptr)
    {
        if (clip->kind != SourceValue::kReference)
            return Fail(members.LineOf(*clip), "'clip' names an animation clip: clip = @Name");
        BlendTreeNodeConstant* leaf = nullptr;
        if (!AddLeaf(*clip, members.Line(), leafIDs, leaf))
            return false;
        nodes.push_back(leaf);
    }
    else if (!ReadBlendTree(*tree, members.Line(), nodes, leafIDs))
        return false;
    // A lone clip takes the same form as a blend tree: one tree whose only node is the leaf. The
    // state therefore has a single layout for both cases.
    auto* blendTree = memory::NewArray<BlendTreeConstant>(m_Allocator, 1);
    blendTree->m_NodeCount = uint32_t(nodes.size());
    blendTree->m_NodeArray.Set(Pointers(nodes));
    state->m_BlendTreeCount = 1;
    state->m_BlendTreeConstantArray.Set(Pointers(std::vector<BlendTreeConstant*>{blendTree}));
    state->m_MotionSetCount = 1;
    state->m_BlendTreeConstantIndexArray.Set(memory::NewArray<int32_t>(m_Allocator, 1));
    // The leaf hashes stay in the order in which AddLeaf appended them, the order the offset
    // relies on.
    auto* leaves = memory::NewArray<LeafInfoConstant>(m_Allocator, 1);
    SetArray(leaves->m_Count, leaves->m_IDArray, leafIDs);
    leaves->m_IndexOffset = indexOffset;
    state->m_LeafInfoArray.Set(leaves);
    return true;
}

// The Float parameter a field names, as its ID.
bool ControllerCompiler::FloatParameter(Members& members, const char* field, uint32_t& id)
{
    std::string name;
    if (!members.String(field, name, true))
        return false;
    const Parameter* parameter = FindParameter(name);
    if (parameter == nullptr || parameter->type != kFloatType)
        return Fail(members.LineOf(*members.Find(field)), "no Float parameter is named \"" + name + "\"");
    // Hashed without recording, since a parameter that was found here went through Name when it
    // was declared.
    id = TorvaneCRC32(name.c_str());
    return true;
}

// A blend tree's root over leaves of clips: one-dimensional over thresholds, two-dimensional over
// positions (simple directional, freeform cartesian or freeform directional), or direct, each
// child weighted by a parameter of its own.
bool ControllerCompiler::ReadBlendTree(const SourceValue& tree, int line, std::vector<BlendTreeNodeConstant*>& nodes,
                                       std::vector<uint32_t>& leafIDs)
{
    Members treeMembers(tree, line, error, errorLine);
    // An absent "type" leaves 0, a one-dimensional tree. The numbers below (3 for direct; 1, 2 and
    // 4 for two-dimensional) are positions in the Choice list.
    int type = 0;
    if (!treeMembers.Choice("type", {"1D", "SimpleDirectional2D", "FreeformCartesian2D", "Direct", "FreeformDirectional2D"}, type))
        return false;
    const bool direct = type == 3;
    const bool twoD = type == 1 || type == 2 || type == 4;
    // The root blends and plays nothing itself, so it has no clip ID. It is made before the member
    // checks because those read straight into its fields.
    BlendTreeNodeConstant* root = NewNode(kNoIndex);
    // The set of allowed members depends on the type. A direct tree has no blend parameter of its
    // own and may ask for normalized weights; the other types need "parameter".
    if (direct ? !treeMembers.Only({"type", "normalized", "children"}, "direct blend tree") ||
                     !treeMembers.Bool("normalized", root->m_BlendDirectData->m_NormalizedBlendValues)
               : !treeMembers.Only({"type", "parameter", "parameterY", "children"}, "blend tree") ||
                     !FloatParameter(treeMembers, "parameter", root->m_BlendEventID))
        return false;
    if (twoD && !FloatParameter(treeMembers, "parameterY", root->m_BlendEventYID))
        return false;
    // A direct tree with this member has already been refused above, so only the one-dimensional
    // case arrives here.
    if (!twoD && treeMembers.Find("parameterY") != nullptr)
        return Fail(treeMembers.LineOf(*treeMembers.Find("parameterY")), "a one-dimensional blend tree has no 'parameterY'");
    // Same order as the names given to Choice, which the index comes from.
    const BlendTreeType types[] = {kSimple1D, kSimpleDirectional2D, kFreeformCartesian2D, kDirect, kFreeformDirectional2D};
    root->m_BlendType = types[type];
    const std::vector<SourceValue>* children = treeMembers.List("children");
    if (children == nullptr)
        return false;
    if (children->empty())
        return Fail(treeMembers.Line(), "a blend tree has children: children = [{ clip = @Walk, threshold = 0 }]");
    // Children are held in this form first, so that they can be checked and sorted before any leaf
    // reaches the clip list.
    struct Child
    {
        float threshold = 0.0f;
        Vector2f position;
        uint32_t parameter = kNoIndex;
        const SourceValue* clip = nullptr;
    };
    std::vector<Child> ordered;
    for (const SourceValue& value : *children)
    {
        Members childMembers(value, treeMembers.Line(), error, errorLine);
        Child child;
        child.clip = childMembers.Find("clip");
        // A child may give just the one weighting member its tree type uses. The Number call after
        // it can run for all types: "threshold" has been refused where it does not belong, and an
        // absent one leaves 0.
        if (!childMembers.Only({"clip", direct ? "parameter" : twoD ? "position"
                                                                    : "threshold"},
                               "blend-tree child") ||
            !childMembers.Number("threshold", child.threshold) || (direct && !FloatParameter(childMembers, "parameter", child.parameter)))
            return false;
        if (child.clip == nullptr || child.clip->kind != SourceValue::kReference)
            return Fail(childMembers.Line(), "a blend-tree child names its clip: clip = @Name");
        if (twoD)
        {
            const SourceValue* position = childMembers.Find("position");
            char* end = nullptr;
            // Tested as a whole first, so the loop reads the two items only when they exist and
            // are numbers. In all other cases xy stays NAN and the finite test below reports the
            // error.
            const bool pair = position != nullptr && position->kind == SourceValue::kTuple && position->items.size() == 2 &&
                              position->items[0].kind == SourceValue::kNumber && position->items[1].kind == SourceValue::kNumber;
            float xy[2] = {NAN, NAN};
            for (int i = 0; pair && i < 2; ++i)
            {
                xy[i] = strtof(position->items[size_t(i)].text.c_str(), &end);
                if (*end != '\0')
                    xy[i] = NAN;
            }
            if (!std::isfinite(xy[0]) || !std::isfinite(xy[1]))
                return Fail(position != nullptr ? childMembers.LineOf(*position) : childMembers.Line(),
                            "a child of a two-dimensional blend tree gives its position = (x, y)");
            child.position = Vector2f(xy[0], xy[1]);
        }
        ordered.push_back(child);
    }
    // Thresholds ascend, as the weights of a one-dimensional node need.
    if (type == 0)
        std::stable_sort(ordered.begin(), ordered.end(), [](const Child& a, const Child& b) { return a.threshold < b.threshold; });
    // The root goes in first and so becomes node 0, with the leaves following as 1, 2, 3 and so
    // on. Sorting has to be done by now: thresholds 2, 0, 1 in the source give leaves, and clip
    // list entries, in the order 0, 1, 2.
    nodes.push_back(root);
    std::vector<uint32_t> childIndices;
    std::vector<float> thresholds;
    std::vector<Vector2f> positions;
    std::vector<uint32_t> parameters;
    // The four arrays grow in step, so entry k of each belongs to the same child. Only the one the
    // tree type needs is stored at the end.
    for (const Child& child : ordered)
    {
        BlendTreeNodeConstant* leaf = nullptr;
        if (!AddLeaf(*child.clip, treeMembers.Line(), leafIDs, leaf))
            return false;
        childIndices.push_back(uint32_t(nodes.size()));
        thresholds.push_back(child.threshold);
        positions.push_back(child.position);
        parameters.push_back(child.parameter);
        nodes.push_back(leaf);
    }
    SetArray(root->m_ChildCount, root->m_ChildIndices, childIndices);
    if (direct)
        SetArray(root->m_BlendDirectData->m_ChildCount, root->m_BlendDirectData->m_ChildBlendEventIDArray, parameters);
    else if (twoD)
        SetPairData(*root->m_Blend2dData, positions, type == 4);
    else
        SetArray(root->m_Blend1dData->m_ChildCount, root->m_Blend1dData->m_ChildThresholdArray, thresholds);
    return true;
}

// A two-dimensional node's positions with the tables its weights read: each child's length, and
// for the pair (i, j), at n j + i, where child j lies seen from child i and the factor that goes
// with it; each child's gradient band runs against every other child.
// - Cartesian: the vector from child i to child j and its inverse squared length (0 for
//   coincident children).
// - Directional, in the polar space the weights measure an input in: the signed angle from child
//   i's direction to child j's (0 when either is the centre, whose angle the weights take from the
//   input) and the difference of their lengths over their mean length; the factor is the inverse
//   of that mean (0 for two centres). Child j then lies at the far edge of child i's band.
void ControllerCompiler::SetPairData(Blend2dDataConstant& data, const std::vector<Vector2f>& positions, bool directional)
{
    const size_t n = positions.size();
    std::vector<float> magnitudes;
    for (const Vector2f& p : positions)
        magnitudes.push_back(std::sqrt(p.x * p.x + p.y * p.y));
    // Flat n by n tables, with the diagonal included. With two children, the pair i = 0, j = 1 is
    // at 2 * 1 + 0 = 2 and its reverse at 1.
    std::vector<Vector2f> pairVectors(n * n);
    std::vector<float> pairInverses(n * n, 0.0f);
    for (size_t i = 0; i < n; ++i)
    {
        for (size_t j = 0; j < n; ++j)
        {
            const Vector2f& a = positions[i];
            const Vector2f& b = positions[j];
            if (directional)
            {
                // Example: child i at (1, 0) and child j at (0, 3) have lengths 1 and 3, so the
                // mean is 2 and the factor 0.5. The angle is a quarter turn, about 1.571, and the
                // length part is (3 - 1) * 0.5 = 1. The reversed pair gives -1.571 and -1.
                const float mean = (magnitudes[i] + magnitudes[j]) * 0.5f;
                const float inverseMean = mean > 0.0f ? 1.0f / mean : 0.0f;
                float angle = 0.0f;
                if (magnitudes[i] > 0.0f && magnitudes[j] > 0.0f)
                {
                    // Rounding can push the quotient slightly past 1 or -1 for parallel
                    // directions, where acos would return NaN; hence the clamp. acos alone gives
                    // no sense of turning, so the cross product below supplies the sign: negative
                    // when j lies clockwise of i.
                    angle = std::acos(std::clamp((a.x * b.x + a.y * b.y) / (magnitudes[i] * magnitudes[j]), -1.0f, 1.0f));
                    if (a.x * b.y - a.y * b.x < 0.0f)
                        angle = -angle;
                }
                pairVectors[n * j + i] = Vector2f(angle, (magnitudes[j] - magnitudes[i]) * inverseMean);
                pairInverses[n * j + i] = inverseMean;
                continue;
            }
            const Vector2f d(b.x - a.x, b.y - a.y);
            // Example: from (0, 0) to (3, 4) the vector is (3, 4), the squared length 25 and the
            // factor 0.04. Coincident children, and each child paired with itself, would divide by
            // zero, so they get 0.
            const float squared = d.x * d.x + d.y * d.y;
            pairVectors[n * j + i] = d;
            pairInverses[n * j + i] = squared > 0.0f ? 1.0f / squared : 0.0f;
        }
    }
    SetArray(data.m_ChildPositionCount, data.m_ChildPositionArray, positions);
    SetArray(data.m_ChildMagnitudeCount, data.m_ChildMagnitudeArray, magnitudes);
    SetArray(data.m_ChildPairVectorCount, data.m_ChildPairVectorArray, pairVectors);
    SetArray(data.m_ChildPairAvgMagInvCount, data.m_ChildPairAvgMagInvArray, pairInverses);
    std::vector<MotionNeighborList> lists(n);
    for (size_t i = 0; i < n; ++i)
    {
        // Every child but itself, in ascending order: with three children, child 1 lists 0 and 2.
        // An only child has an empty list.
        std::vector<uint32_t> neighbours;
        for (size_t j = 0; j < n; ++j)
            if (j != i)
                neighbours.push_back(uint32_t(j));
        SetArray(lists[i].m_Count, lists[i].m_NeighborArray, neighbours);
    }
    SetArray(data.m_ChildNeighborListCount, data.m_ChildNeighborListArray, lists);
}

// The state's behaviours join the controller's list, their run of it keyed by the state.
bool ControllerCompiler::ReadBehaviours(Members& members, const StateKey& key)
{
    const std::vector<SourceValue>* entries = members.List("behaviours");
    if (entries == nullptr)
        return false;
    // The start of this state's run, noted before entries are added; the difference in size
    // afterwards is its length.
    const uint32_t start = uint32_t(behaviourDescription.m_StateMachineBehaviourIndices.size());
    for (const SourceValue& entry : *entries)
    {
        // The pass that made the behaviours skipped such entries, so going on past one would shift
        // every later match by one. Failing at the first keeps the positions in step.
        if (BehaviourScript(entry) == nullptr)
            return Fail(members.LineOf(entry), "a behaviour names its script: { script = @StateScript, field = value, ... }");
        // The builder made one behaviour for each well-formed entry, in this order.
        behaviourDescription.m_StateMachineBehaviourIndices.push_back(uint32_t(behaviours.size()));
        behaviours.push_back(PPtr<MonoBehaviour>(m_BehaviourObjects.at(behaviours.size())));
    }
    const uint32_t count = uint32_t(behaviourDescription.m_StateMachineBehaviourIndices.size()) - start;
    // A state without behaviours gets no range at all instead of one of length 0.
    if (count > 0)
        behaviourDescription.m_StateMachineBehaviourRanges.push_back({key, StateRange{start, count}});
    return true;
}

bool ControllerCompiler::ReadTransition(const SourceValue& value, int line, const std::string& layerName,
                                        const std::vector<std::string>& stateNames, TransitionConstant*& transition)
{
    Members members(value, line, error, errorLine);
    std::string destination;
    if (!members.Only({"destination", "conditions", "exitTime", "duration", "offset", "fixedDuration", "interruption",
                       "orderedInterruption", "canTransitionToSelf"},
                      "transition") ||
        !members.String("destination", destination, true))
        return false;
    // Destinations are looked up among the names of the same layer only, so a transition cannot
    // lead into another layer.
    const auto found = std::find(stateNames.begin(), stateNames.end(), destination);
    if (found == stateNames.end())
        return Fail(members.LineOf(*members.Find("destination")), "no state of the layer is named \"" + destination + "\"");
    transition = memory::NewArray<TransitionConstant>(m_Allocator, 1);
    // The position in stateNames is the state's index in the machine, as ReadLayer adds one state
    // record for each name in the same order.
    transition->m_DestinationState = uint32_t(found - stateNames.begin());
    // The same "Layer.State" form that ReadState hashes and records for the destination, so the
    // text behind this hash reaches the name table from there.
    transition->m_ID = transition->m_FullPathID = TorvaneCRC32((layerName + "." + destination).c_str());
    // Giving "exitTime" is what switches it on, so an explicit exitTime = 0 differs from leaving
    // it out.
    transition->m_HasExitTime = members.Find("exitTime") != nullptr;
    int interruption = 0;
    if (!members.Number("exitTime", transition->m_ExitTime) || !members.Number("duration", transition->m_TransitionDuration) ||
        !members.Number("offset", transition->m_TransitionOffset) || !members.Bool("fixedDuration", transition->m_HasFixedDuration) ||
        !members.Choice("interruption", {"None", "Source", "Destination", "SourceThenDestination", "DestinationThenSource"}, interruption) ||
        !members.Bool("orderedInterruption", transition->m_OrderedInterruption) ||
        !members.Bool("canTransitionToSelf", transition->m_CanTransitionToSelf))
        return false;
    // The position in the list above is stored directly, without a table between as for condition
    // modes. Reordering those names would change the stored value.
    transition->m_InterruptionSource = interruption;
    const std::vector<SourceValue>* conditions = members.List("conditions");
    if (conditions == nullptr)
        return false;
    // An empty or absent list yields a transition with a condition count of 0.
    std::vector<ConditionConstant*> records;
    for (const SourceValue& condition : *conditions)
    {
        Members conditionMembers(condition, members.Line(), error, errorLine);
        std::string parameterName;
        int mode = 0;
        auto* record = memory::NewArray<ConditionConstant>(m_Allocator, 1);
        if (!conditionMembers.Only({"mode", "parameter", "threshold"}, "condition") ||
            !conditionMembers.String("parameter", parameterName, true) ||
            !conditionMembers.Choice("mode", {"If", "IfNot", "Greater", "Less", "Equals", "NotEqual"}, mode) ||
            !conditionMembers.Number("threshold", record->m_EventThreshold))
            return false;
        // Only the name must exist; the parameter's type is not compared with the mode here.
        if (FindParameter(parameterName) == nullptr)
            return Fail(conditionMembers.LineOf(*conditionMembers.Find("parameter")), "no parameter is named \"" + parameterName + "\"");
        const uint32_t modes[] = {kConditionModeIf, kConditionModeIfNot, kConditionModeGreater, kConditionModeLess,
                                  kConditionModeEquals, kConditionModeNotEqual};
        // The table follows the order of the names given to Choice. An absent "mode" leaves
        // position 0, which is If.
        record->m_ConditionMode = modes[mode];
        record->m_EventID = TorvaneCRC32(parameterName.c_str());
        records.push_back(record);
    }
    transition->m_ConditionConstantCount = uint32_t(records.size());
    transition->m_ConditionConstantArray.Set(Pointers(records));
    return true;
}

} // namespace

bool Builder::MakeProjectController(const SourceBlock& block, int classID)
{
    ControllerSource source;
    // The block is copied, so the later passes can read it from the builder's own list. The
    // controller is kept as an index into the object list, not as a pointer.
    source.block = block;
    source.controller = MakeNamedAsset(classID, block.name, block.line);
    m_Controllers.push_back(std::move(source));
    return true;
}

// A state's behaviours are script objects stored beside their controller, made once every project
// asset is, so that they are filled after the scripts they name; an entry's other members are the
// script's fields.
void Builder::MakeControllerBehaviours()
{
    for (ControllerSource& source : m_Controllers)
    {
        ForEachBehaviourEntry(source.block, [&](const SourceValue& entry) {
            const SourceValue* script = BehaviourScript(entry);
            // A malformed entry is passed over without an error here, because ReadBehaviours
            // reports it with its line when the controller is compiled.
            if (script == nullptr)
                return;
            const int line = entry.line > 0 ? entry.line : source.block.line;
            // The object is named after controller and script: a script "Footsteps" in the
            // controller "Hero" makes "Hero.Footsteps".
            const size_t made = MakeNamedAsset(MonoBehaviour::kClassID, source.block.name + "." + script->text, line);
            // The source's "script" becomes the m_Script field, and the other members keep their
            // names and values. A member without a line takes the entry's, so that errors in
            // filling it can still be placed.
            for (const auto& member : entry.fields)
                m_Objects[made].fields.push_back({member.first == "script" ? "m_Script" : member.first, member.second,
                                                  member.second.line > 0 ? member.second.line : line});
            // Stored in visiting order, which is the order in which the compiler takes them up
            // again.
            source.behaviours.push_back(made);
        });
    }
}

// Each controller's blob: one state machine per layer, its states playing a clip or a
// one-dimensional tree of clips, its transitions and any-state transitions; names hashed (states
// by "Layer.State"), the clip list in leaf order, and the names behind the hashes.
bool Builder::BuildControllers()
{
    for (const ControllerSource& source : m_Controllers)
    {
        auto& controller = *static_cast<AnimatorController*>(m_Objects[source.controller].object);
        std::vector<InstanceID> behaviours;
        for (size_t index : source.behaviours)
        {
            // Checked before compiling, so the behaviours must have been made and given their
            // scripts by now. A script without a cache cannot be shown to be a
            // StateMachineBehaviour and is refused alike.
            const auto* behaviour = static_cast<const MonoBehaviour*>(m_Objects[index].object);
            if (behaviour->GetScriptCache() == nullptr || !behaviour->GetScriptCache()->IsStateMachineBehaviour())
                return FailAt(m_ProjectPath, m_Objects[index].line, "the script of a state's behaviour is not a StateMachineBehaviour");
            behaviours.push_back(m_Objects[index].instanceID);
        }
        // The blob is built in the controller's own allocator. Reset comes first, so the used size
        // read later counts this build alone. The compiler holds plain pointers to records while
        // it allocates more, so records must not move during the build.
        memory::ChainedAllocator& allocator = controller.GetAllocator();
        allocator.Reset();
        allocator.Reserve(kControllerBuildReservation);
        ControllerCompiler compiler(
            allocator, [this](const SourceValue& reference, InstanceID& instanceID, std::string& message) {
                // Clips are matched by class and name among the assets, and the first match wins.
                // An asset of another class with the same name is passed over.
                for (size_t index : m_Assets)
                    if (m_Objects[index].classID == AnimationClip::kClassID && m_Objects[index].name == reference.text)
                    {
                        instanceID = m_Objects[index].instanceID;
                        return true;
                    }
                message = "no animation clip is named \"" + reference.text + "\"";
                return false;
            },
            behaviours);
        ControllerConstant* root = nullptr;
        if (!compiler.Compile(source.block, root))
            return FailAt(m_ProjectPath, compiler.errorLine, compiler.error);
        // The used size is read only now, when the compiler has allocated its last record; taken
        // any earlier it would cut the blob short.
        if (!controller.SetAsset(root, uint32_t(allocator.GetUsedSize()), compiler.clips, compiler.names, compiler.multiThreaded))
            return FailAt(m_ProjectPath, source.block.line, "the engine refused the controller's blob");
        // Handed over after the engine has accepted the blob. The description is moved out of the
        // compiler, which is not used again after this.
        controller.SetBehaviours(std::move(compiler.behaviourDescription), compiler.behaviours);
    }
    return true;
}

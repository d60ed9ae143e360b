/*
 * Carries remote procedure calls between script objects and a bit stream. On the sending side
 * PackRPCArguments writes the boxed arguments one after another, without type tags. On the
 * receiving side InvokeRPCOnGameObject looks for a script with the named method, and
 * InvokeRPCMethod decodes the payload by that method's declared parameter types and calls it. The
 * two sides agree only through the order and types of the parameters, so a change to how one type
 * is written needs the same change in DecodeParameter. Decoded structs live in an arena until the
 * call is over.
 */
#include "Runtime/Networking/Legacy/RemoteCalls.h"

#include <cstring>
#include <memory>
#include <vector>

#include "Platform/NetKit/BitStream.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Math/Quaternion.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/CoreServices/Utilities/StringConversions.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Networking/Legacy/DeltaStatePacker.h"
#include "Runtime/Networking/Legacy/NetworkView.h"
#include "Runtime/ObjectModel/ComponentRequirements.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"

namespace
{
// The decoded values of one call live in pages of this size (a larger value gets a page of its
// own), all released after the call.
const size_t kArenaPageSize = 1024;

// Hands out blocks that stay at their address until the arena dies: growing the vector moves only
// the page pointers, not the pages. Single blocks are not released.
class ArgumentArena
{
public:
    void* Allocate(size_t size)
    {
        // Rounds up to a multiple of 8 to keep the next block aligned: a 12-byte view ID takes 16
        // bytes.
        size = (size + 7) & ~size_t(7);
        if (size > kArenaPageSize)
        {
            // The current page stays current, so its remaining room is still used by later small
            // values.
            m_Pages.push_back(std::make_unique<uint8_t[]>(size));
            return m_Pages.back().get();
        }
        // 64 blocks of 16 bytes fill a page exactly; the 65th starts a new one.
        if (m_Pages.empty() || m_Used + size > kArenaPageSize)
        {
            m_Pages.push_back(std::make_unique<uint8_t[]>(kArenaPageSize));
            m_Current = m_Pages.back().get();
            m_Used = 0;
        }
        void* block = m_Current + m_Used;
        m_Used += size;
        return block;
    }

    template<class T>
    T* Store(const T& value)
    {
        // Copies raw bytes and runs no destructor later, so T has to be trivially copyable.
        T* stored = static_cast<T*>(Allocate(sizeof(T)));
        std::memcpy(stored, &value, sizeof(T));
        return stored;
    }

private:
    std::vector<std::unique_ptr<uint8_t[]>> m_Pages;
    uint8_t* m_Current = nullptr;
    size_t m_Used = 0;
};

// The bytes an element of an array argument takes; 0 for an element class that is not carried.
size_t ArrayElementSize(ScriptingClass* element, const CommonScriptingClasses& common)
{
    // Both packing and decoding take the size from here, and the elements travel as raw memory.
    // The sizes therefore have to match the element's layout in a managed array. A view ID inside
    // an array takes its full 12 bytes, unlike a single one, which goes through the compact
    // encoding.
    if (element == nullptr)
        return 0;
    if (element == common.boolean || element == common.systemByte)
        return 1;
    if (element == common.int32 || element == common.single || element == common.networkPlayer)
        return 4;
    if (element == common.networkViewID || element == common.vector3)
        return 12;
    if (element == common.quaternion)
        return 16;
    return 0;
}

// The value of a boxed value type.
const void* Unboxed(ScriptingObject* boxed)
{
    // The value lies directly behind the object header. The result points into the managed object,
    // so the callers copy from it at once.
    return reinterpret_cast<const char*>(boxed) + kScriptingObjectHeaderSize;
}

// Reads one parameter into the invocation; false when its type is not carried or the payload ran out.
bool DecodeParameter(ScriptingType* type, NetKit::BitStream& payload, DeltaStatePacker& packer, ArgumentArena& arena,
                     ScriptingInvocation& invocation, const NetworkMessageInfo& info, const CommonScriptingClasses& common)
{
    // For an array type this is the class of the elements, which the array case below relies on.
    ScriptingClass* klass = ScriptingTypeGetClassOrElementClass(type);
    switch (ScriptingTypeGetKind(type))
    {
        case kScriptingTypeBoolean:
        {
            // This and the other cases that go through the packer return true without looking at
            // its state; InvokeRPCMethod checks packer.IsOk() once after the last parameter.
            bool value = false;
            packer.SerializeBool(value);
            invocation.arguments.AddBoolean(value);
            return true;
        }
        case kScriptingTypeI4:
        {
            int32_t value = 0;
            packer.SerializeInt(value);
            invocation.arguments.AddInt(value);
            return true;
        }
        case kScriptingTypeR4:
        {
            float value = 0.0f;
            packer.SerializeFloat(value, 0.0f);
            invocation.arguments.AddFloat(value);
            return true;
        }
        case kScriptingTypeString:
        {
            std::string text;
            // A string that cannot be read becomes a null argument and does not reject the call by
            // itself.
            if (payload.ReadCompressedString(text))
                invocation.arguments.AddString(text);
            else
                invocation.arguments.AddObject(nullptr);
            return true;
        }
        case kScriptingTypeValueType:
            if (klass == common.networkPlayer)
            {
                // Struct arguments are handed over by address, so the value has to outlive this
                // function; that is why it goes into the arena. A player travels as a plain 32-bit
                // integer.
                int32_t player = -1;
                packer.SerializeInt(player);
                invocation.arguments.AddStruct(arena.Store(player));
            }
            else if (klass == common.networkViewID)
            {
                NetworkViewID viewID;
                packer.SerializeViewID(viewID);
                invocation.arguments.AddStruct(arena.Store(viewID));
            }
            else if (klass == common.vector3)
            {
                Vector3f value(0.0f, 0.0f, 0.0f);
                packer.SerializeVector3(value, 0.0f);
                invocation.arguments.AddStruct(arena.Store(value));
            }
            else if (klass == common.quaternion)
            {
                Quaternionf value(0.0f, 0.0f, 0.0f, 0.0f);
                packer.SerializeQuaternion(value, 0.0f);
                invocation.arguments.AddStruct(arena.Store(value));
            }
            else if (klass == common.networkMessageInfo)
                invocation.arguments.AddStruct(arena.Store(info));
            else
                return false;
            return true;
        case kScriptingTypeSZArray:
        {
            const size_t elementSize = ArrayElementSize(klass, common);
            uint32_t count = 0;
            // An element class that is not carried is refused before the count is read.
            if (elementSize == 0 || !payload.ReadU32(count))
                return false;
            // The count comes from the sender: no array larger than the payload can fill is made.
            if (uint64_t(count) * elementSize > payload.GetNumberOfUnreadBits() / 8)
                return false;
            // The check above multiplies in 64 bits: a count of 0x40000000 with 4-byte elements
            // would wrap to 0 in 32 bits and pass. With 100 bytes left, at most 25 such elements
            // are accepted.
            ScriptingArray* array = ScriptingArrayNew(klass, int(elementSize), int(count));
            // An empty array has no element whose address could be taken, so nothing is read for
            // it.
            if (count != 0 && !payload.ReadBytes(ScriptingArrayElementAddress(array, 0, int(elementSize)), count * elementSize))
                return false;
            invocation.arguments.AddArray(array);
            return true;
        }
        default:
            return false;
    }
}
} // namespace

bool InvokeRPCMethod(MonoBehaviour& script, ScriptingMethod* method, NetKit::BitStream& payload, int sender,
                     const NetworkViewID& viewID, uint64_t timeStamp, NetworkView* view)
{
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    ScriptingObject* instance = script.GetInstance();
    // Without the scripting classes or a managed instance there is nothing to call; this returns
    // without logging.
    if (common == nullptr || instance == nullptr)
        return false;
    NetworkMessageInfo info;
    // Milliseconds to the seconds scripts see: 1500 becomes 1.5.
    info.timeStamp = double(timeStamp) / 1000.0;
    info.sender = sender;
    // The view's own ID wins; the ID passed in counts only when there is no view.
    info.viewID = view != nullptr ? view->GetViewID() : viewID;

    // Declared before the invocation, which holds pointers into it, so that it is destroyed after
    // it.
    ArgumentArena arena;
    ScriptingInvocation invocation(method);
    invocation.object = instance;
    // Also used after the call to look the script up again, when the reference may no longer be
    // valid.
    invocation.logInstanceID = script.GetInstanceID();
    DeltaStatePacker packer(true, &payload, nullptr, nullptr);
    const int count = ScriptingMethodGetParamCount(method);
    // A method with too many parameters is refused before anything is decoded. The loop stops at
    // the first parameter that fails, because the position of the next one is then unknown.
    bool supported = count <= ScriptingArguments::kMaxArguments;
    for (int i = 0; supported && i < count; ++i)
        supported = DecodeParameter(ScriptingMethodGetParamType(method, i), payload, packer, arena, invocation, info, *common);
    if (!supported || !packer.IsOk())
    {
        ErrorStringObject(Format("Failed to invoke arriving RPC method because the parameters didn't match the function declaration. '%s' of '%s'.",
                                 ScriptingMethodGetName(method), script.GetScriptClassName().c_str())
                              .c_str(),
                          view != nullptr ? view->GetInstanceID() : 0);
        return false;
    }
    ScriptingException* exception = nullptr;
    ScriptingObject* result = invocation.Invoke(&exception);
    // An exception counts as a failed call, which lets InvokeRPCOnGameObject go on to the next
    // script.
    if (exception != nullptr)
        return false;
    // The call may have destroyed its own script at once.
    if (result != nullptr && common->iEnumerator != nullptr && ScriptingClassIsSubclassOf(ScriptingObjectGetClass(result), common->iEnumerator) &&
        FindLiveObject(invocation.logInstanceID) == &script)
        script.CreateCoroutine(result, method);
    // Also reached when the script destroyed itself during the call: the method ran, and only the
    // coroutine is left out.
    return true;
}

bool InvokeRPCOnGameObject(GameObject& gameObject, const std::string& name, NetKit::BitStream& payload, int sender,
                           const NetworkViewID& viewID, uint64_t timeStamp, NetworkView* view)
{
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    // Every attempt has to decode from the same place, and a failed one may already have consumed
    // part of the payload; the offset is restored before each call.
    const size_t arguments = payload.GetReadOffset();
    bool found = false;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (gameObject.GetComponentClassIDAtIndex(i) != kMonoBehaviourClassID)
            continue;
        MonoBehaviour& script = static_cast<MonoBehaviour&>(gameObject.GetComponentAtIndex(i));
        ScriptingMethod* method = script.FindMethod(name.c_str());
        if (method == nullptr)
        {
            // A missing method means something different without a managed instance: the script
            // itself did not load, so the search ends with an error instead of moving on.
            if (script.GetInstance() == nullptr)
            {
                ErrorString(Format("RPC call failed because the script couldn't be loaded. The function was '%s'.", name.c_str()).c_str());
                return false;
            }
            continue;
        }
        // Only methods marked with the attribute may be called from the network. An unmarked match
        // ends the search, even if a later script has a marked method of that name.
        if (common == nullptr || common->rpc == nullptr || !ScriptingMethodHasAttribute(method, common->rpc))
        {
            ErrorString(Format("RPC call failed because the function '%s' in '%s' does not have the RPC attribute. You need to add the "
                               "RPC attribute in front of the function declaration",
                               name.c_str(), script.GetScriptClassName().c_str())
                            .c_str());
            return false;
        }
        payload.SetReadOffset(arguments);
        // A call that failed in the script may have destroyed the game object, or changed its
        // components: the search goes on after this script, wherever it now stands.
        const InstanceID gameObjectID = gameObject.GetInstanceID();
        if (InvokeRPCMethod(script, method, payload, sender, viewID, timeStamp, view))
            return true;
        // The method exists although the call failed, so the message about a missing function is
        // left out at the end.
        found = true;
        if (FindLiveObject(gameObjectID) != &gameObject)
            return false;
        const int at = gameObject.GetComponentIndex(&script);
        // The loop's increment follows. If the script moved from index 1 to 2, the search goes on
        // at 3; if the script at 2 is gone, i becomes 1 and index 2, now holding the next
        // component, is visited.
        i = at >= 0 ? at : i - 1;
    }
    if (!found)
        ErrorString(Format("RPC call failed because the function '%s' does not exist in any script attached to'%s'", name.c_str(),
                           gameObject.GetName())
                        .c_str());
    return false;
}

bool PackRPCArguments(ScriptingArray* arguments, NetKit::BitStream& payload)
{
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    // On each failure the arguments already written stay in the payload, so the caller must not
    // send it after false.
    if (common == nullptr)
        return false;
    // A null array is a call without arguments and succeeds with nothing written.
    const int count = arguments != nullptr ? ScriptingArrayLength(arguments) : 0;
    for (int i = 0; i < count; ++i)
    {
        ScriptingObject* argument = *ScriptingArrayElementRef(arguments, i);
        ScriptingClass* klass = argument != nullptr ? ScriptingObjectGetClass(argument) : nullptr;
        // The type is taken from the object itself, and null has none. This also refuses a null
        // string.
        if (klass == nullptr)
        {
            ErrorString(Format("Cannot send RPC argument %d: null cannot be sent", i).c_str());
            return false;
        }
        if (klass == common->boolean)
            payload.Write(*static_cast<const uint8_t*>(Unboxed(argument)) != 0);
        else if (klass == common->int32 || klass == common->networkPlayer)
        {
            int32_t value = 0;
            // Copied instead of read through a cast pointer, which keeps clear of aliasing and
            // alignment rules. NetworkPlayer shares this branch because its value is a single
            // 32-bit integer.
            std::memcpy(&value, Unboxed(argument), 4);
            payload.WriteU32(uint32_t(value));
        }
        else if (klass == common->single)
        {
            float value = 0.0f;
            std::memcpy(&value, Unboxed(argument), 4);
            payload.WriteFloat(value);
        }
        else if (klass == common->systemString)
        {
            if (!payload.WriteCompressedString(ScriptingStringToStdString(reinterpret_cast<ScriptingString*>(argument))))
            {
                ErrorString(Format("Cannot send RPC argument %d: the string is longer than 4096 characters", i).c_str());
                return false;
            }
        }
        else if (klass == common->networkViewID)
        {
            NetworkViewID viewID;
            // Relies on the managed struct having the same layout as NetworkViewID, three 32-bit
            // fields.
            std::memcpy(&viewID, Unboxed(argument), sizeof(viewID));
            if (!WriteViewID(viewID, payload))
            {
                ErrorString(Format("Cannot send RPC argument %d: view ID %s is too large for the network encoding", i, viewID.ToString().c_str()).c_str());
                return false;
            }
        }
        else if (klass == common->vector3 || klass == common->quaternion)
        {
            // The array is sized for the quaternion; a vector fills only the first three values,
            // 12 of the 16 bytes.
            const size_t floats = klass == common->vector3 ? 3 : 4;
            float values[4];
            std::memcpy(values, Unboxed(argument), floats * 4);
            for (size_t f = 0; f < floats; ++f)
                payload.WriteFloat(values[f]);
        }
        else if (ScriptingTypeGetKind(ScriptingClassGetType(klass)) == kScriptingTypeSZArray &&
                 ArrayElementSize(ScriptingTypeGetClassOrElementClass(ScriptingClassGetType(klass)), *common) != 0)
        {
            ScriptingArray* array = reinterpret_cast<ScriptingArray*>(argument);
            const size_t elementSize = ArrayElementSize(ScriptingTypeGetClassOrElementClass(ScriptingClassGetType(klass)), *common);
            const uint32_t length = uint32_t(ScriptingArrayLength(array));
            // The element count comes first, then the raw elements: an array of three integers
            // takes 4 + 12 = 16 bytes. An empty array is just its count.
            payload.WriteU32(length);
            if (length != 0)
                payload.WriteBytes(ScriptingArrayElementAddress(array, 0, int(elementSize)), length * elementSize);
        }
        else
        {
            // NetworkMessageInfo ends up here too: it is not sent, since the receiver fills such a
            // parameter from its own information about the call.
            ErrorString(Format("Cannot send RPC argument %d of type %s: the type cannot be sent", i, ScriptingClassGetName(klass)).c_str());
            return false;
        }
    }
    return true;
}

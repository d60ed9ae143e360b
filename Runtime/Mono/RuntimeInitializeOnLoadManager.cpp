/*
 * Runs the static managed methods listed for load time. Transfer reads the tables, which has to
 * happen before ExecuteMethods walks the two order lists. ExecuteMethod follows each index through
 * the method, class, assembly and namespace tables to a managed class and invokes the method. An
 * entry that cannot be resolved or has the wrong signature is skipped, and the loop goes on with
 * the next.
 */
#include "Runtime/Mono/RuntimeInitializeOnLoadManager.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Serialization/TransferSlots.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingMetadata.h"

namespace
{
// Null for an index outside the list, which lets ExecuteMethod chain its lookups. The pointer
// leads into the vector and holds only until the vector changes.
template<class T>
const T* ElementAt(const std::vector<T>& list, int32_t index)
{
    return index >= 0 && size_t(index) < list.size() ? &list[size_t(index)] : nullptr;
}
}

// The order of these calls is the stored layout, shared by reading and writing; moving a field or
// an Align breaks data already written.
template<class TransferFunction>
void RuntimeInitializeOnLoadManager::ClassInfo::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_AssemblyNameIndex, "m_AssemblyNameIndex");
    transfer.Transfer(m_NamespaceIndex, "m_NamespaceIndex");
    transfer.Align();
    transfer.Transfer(m_ClassName, "m_ClassName");
    transfer.Align();
    transfer.Transfer(m_NumOfMethods, "m_NumOfMethods");
    transfer.Transfer(m_MethodIndex, "m_MethodIndex");
    transfer.Align();
    transfer.Transfer(m_IsZolvaClass, "m_IsZolvaClass");
    transfer.Align();
}

template<class TransferFunction>
void RuntimeInitializeOnLoadManager::ClassMethodInfo::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_ClassIndex, "m_ClassIndex");
    transfer.Transfer(m_MethodName, "m_MethodName");
    transfer.Align();
    transfer.Transfer(m_OrderNumber, "m_OrderNumber");
    transfer.Align();
}

RuntimeInitializeOnLoadManager::~RuntimeInitializeOnLoadManager() = default;

// The order lists index m_ClassMethodInfos, whose entries index m_ClassInfos, whose entries index
// the two name lists. No range is checked here; ExecuteMethod does that on use.
template<class TransferFunction>
void RuntimeInitializeOnLoadManager::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
    transfer.Transfer(m_NamespaceNames, "m_NamespaceNames");
    transfer.Align();
    transfer.Transfer(m_ClassInfos, "m_ClassInfos");
    transfer.Align();
    transfer.Transfer(m_ClassMethodInfos, "m_ClassMethodInfos");
    transfer.Align();
    transfer.Transfer(m_ZolvaMethodExecutionOrders, "m_ZolvaMethodExecutionOrders");
    transfer.Transfer(m_MethodExecutionOrders, "m_MethodExecutionOrders");
    transfer.Align();
}

void RuntimeInitializeOnLoadManager::TransferWrite(NativeStreamWriter& transfer) { Transfer(transfer); }
void RuntimeInitializeOnLoadManager::TransferRead(NativeStreamReader& transfer) { Transfer(transfer); }
void RuntimeInitializeOnLoadManager::TransferTypeTree(TypeTreeBuilder& transfer) { Transfer(transfer); }
void RuntimeInitializeOnLoadManager::TransferReadSwapped(SwappedStreamReader& transfer) { Transfer(transfer); }
void RuntimeInitializeOnLoadManager::TransferChecked(CheckedReader& transfer) { Transfer(transfer); }

// Each list is copied just before its pass, so the loop runs over an unchanged list even if an
// invoked method alters the member.
void RuntimeInitializeOnLoadManager::ExecuteMethods()
{
    const std::vector<int32_t> engineOrder = m_ZolvaMethodExecutionOrders;
    ExecuteMethodList(engineOrder);
    const std::vector<int32_t> gameOrder = m_MethodExecutionOrders;
    ExecuteMethodList(gameOrder);
}

void RuntimeInitializeOnLoadManager::ExecuteMethodList(const std::vector<int32_t>& indices)
{
    for (int32_t index : indices)
        ExecuteMethod(index);
}

// For example, index 4 reads m_ClassMethodInfos[4]; if its m_ClassIndex is 2, m_ClassInfos[2]
// holds the class name itself and the indexes of its assembly and namespace.
void RuntimeInitializeOnLoadManager::ExecuteMethod(int32_t methodIndex)
{
    // The build writes consistent tables; a damaged file must not read past them.
    const ClassMethodInfo* method = ElementAt(m_ClassMethodInfos, methodIndex);
    const ClassInfo* info = method != nullptr ? ElementAt(m_ClassInfos, method->m_ClassIndex) : nullptr;
    const std::string* assembly = info != nullptr ? ElementAt(m_AssemblyNames, info->m_AssemblyNameIndex) : nullptr;
    const std::string* nameSpace = info != nullptr ? ElementAt(m_NamespaceNames, info->m_NamespaceIndex) : nullptr;
    // A failed lookup of method or info leaves both pointers null, so this test covers all four.
    if (assembly == nullptr || nameSpace == nullptr)
    {
        ErrorStringMsg("Load-time method %d refers outside the method tables and is skipped.", int(methodIndex));
        return;
    }

    ScriptingClass* klass = GetScriptingClassByName(assembly->c_str(), nameSpace->c_str(), info->m_ClassName.c_str());
    // Unlike a bad index, a class that is not found is skipped without an error.
    if (klass == nullptr)
        return;

    ScriptingInvocationNoArgs invocation(klass, method->m_MethodName.c_str());
    // The null test must come first, as the other two read the method. There is no object to call
    // an instance method on and no argument to pass.
    if (invocation.method == nullptr || ScriptingMethodIsInstance(invocation.method) || ScriptingMethodGetParamCount(invocation.method) != 0)
    {
        ErrorStringMsg("Load-time method %s of class %s must be static and take no parameters; it is skipped.", method->m_MethodName.c_str(),
                       info->m_ClassName.c_str());
        return;
    }
    invocation.InvokeIgnoringException();
}

void RuntimeInitializeOnLoadManager::RegisterClass()
{
    // The base has to be registered first, because the call below names its ID as the parent.
    if (Object::GetClassRecord(kGlobalGameManagerClassID) == nullptr)
        GlobalGameManager::RegisterClass();
    Object::RegisterClass(kClassID, kGlobalGameManagerClassID, "RuntimeInitializeOnLoadManager", sizeof(RuntimeInitializeOnLoadManager),
                          &Object::ProduceHelper<RuntimeInitializeOnLoadManager>, false);
}

void RuntimeInitializeOnLoadManager::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kClassID, &RuntimeInitializeOnLoadManager::RegisterClass, nullptr, nullptr, nullptr);
}

RuntimeInitializeOnLoadManager* GetRuntimeInitializeOnLoadManager()
{
    // The cast is unchecked, so the slot must hold this manager type; an empty slot gives null.
    return static_cast<RuntimeInitializeOnLoadManager*>(GetGameManagerAt(kGameManagerSlotRuntimeInitializeOnLoadManager));
}

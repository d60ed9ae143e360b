/*
 * Joins the bindings of ten families into one table, registers that table with the scripting
 * runtime, and compares a managed assembly with what has been registered.
 * RegisterScriptingBindings only queues the work; the table is built and bound when the runtime
 * runs its registration list. The check walks the assembly's type table, rebuilds the name of each
 * internal-call method it finds and looks that name up, so its answer means something only after
 * the registrations have run.
 */
#include "Runtime/Mono/ScriptBindings/InternalCallBindings.h"

#include <string>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/Mono/MonoApi.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"

extern "C" ScriptingClass* mono_class_get_nesting_type(ScriptingClass* klass);

namespace
{
enum
{
    kMethodImplInternalCall = 0x1000,
    kTypeDefTokenBase = 0x02000000
};

// The class part of an internal call's name as the runtime spells it: namespace, ".", the class
// name, nested classes after their outer class and a "/".
std::string ManagedClassName(ScriptingClass* klass)
{
    // The recursion ends at the outermost class, which alone supplies the namespace: a class C
    // nested in B of namespace N gives "N.B/C". A class without a namespace gets no leading dot.
    if (ScriptingClass* outer = mono_class_get_nesting_type(klass))
        return ManagedClassName(outer) + "/" + mono_class_get_name(klass);
    std::string name = mono_class_get_namespace(klass);
    if (!name.empty())
        name += '.';
    return name + mono_class_get_name(klass);
}
}

const InternalCallBindingList& GetScriptingInternalCallBindings()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. The language makes this initialisation happen once even with several threads.
    static const InternalCallBindingList s_Bindings = [] {
        InternalCallBindingList bindings;
        AppendAssetBundleBindings(bindings);
        AppendDebugBindings(bindings);
        AppendGameObjectBindings(bindings);
        AppendGradientBindings(bindings);
        AppendMathBindings(bindings);
        AppendResourcesBindings(bindings);
        AppendScriptObjectBindings(bindings);
        AppendSerializedValueTypeBindings(bindings);
        AppendTimeBindings(bindings);
        AppendTransformBindings(bindings);
        return bindings;
    }();
    return s_Bindings;
}

bool RegisterInternalCallBindings(const InternalCallBindingList& bindings)
{
    bool allBound = true;
    // The registration stands to the left of &&, so a refused binding does not stop the later ones
    // from being registered.
    for (const InternalCallBinding& binding : bindings)
        allBound = ScriptingRegisterInternalCall(binding.name, binding.function) && allBound;
    return allBound;
}

void RegisterInternalCallStandIns(const InternalCallBindingList& bindings)
{
    for (const InternalCallBinding& binding : bindings)
        ScriptingRegisterStandInInternalCall(binding.name, binding.function);
}

void RegisterScriptingBindings()
{
    AddInternalCallRegistration([] { RegisterInternalCallBindings(GetScriptingInternalCallBindings()); });
}

std::vector<std::string> FindUnregisteredInternalCalls(ScriptingImage* image)
{
    std::vector<std::string> missing;
    const int rows = mono_image_get_table_rows(image, kMonoTableTypeDef);
    // Row 1 is the assembly's <Module> pseudo-class.
    for (int row = 2; row <= rows; ++row)
    {
        // A metadata token is the table's number in the top byte and the row below it: row 2
        // becomes 0x02000002.
        ScriptingClass* klass = mono_class_get(image, kTypeDefTokenBase | static_cast<uint32_t>(row));
        if (klass == nullptr)
            continue;
        // A null iterator starts the enumeration at the class's first method, so each class needs
        // a fresh one.
        void* iterator = nullptr;
        while (ScriptingMethod* method = mono_class_get_methods(klass, &iterator))
        {
            uint32_t implFlags = 0;
            mono_method_get_flags(method, &implFlags);
            if ((implFlags & kMethodImplInternalCall) == 0)
                continue;
            std::string name = ManagedClassName(klass) + "::" + mono_method_get_name(method);
            if (!ScriptingIsInternalCallRegistered(name.c_str()))
                missing.push_back(std::move(name));
        }
    }
    return missing;
}

int ReportUnregisteredInternalCalls(ScriptingImage* image)
{
    const std::vector<std::string> missing = FindUnregisteredInternalCalls(image);
    for (const std::string& name : missing)
        ErrorStringMsg("Internal call %s has no engine function", name.c_str());
    return static_cast<int>(missing.size());
}

int ReportUnregisteredEngineInternalCalls()
{
    MonoManager* manager = GetMonoManagerPtr();
    ScriptingImage* image = manager != nullptr ? manager->GetCommonClasses().engineImage : nullptr;
    return image != nullptr ? ReportUnregisteredInternalCalls(image) : 0;
}

#include "Runtime/Mono/ScriptBindings/BindingsCommon.h"
#include "Runtime/Mono/ScriptBindings/DeferredNativeRelease.h"
#include "Runtime/Mono/ScriptBindings/InternalCallBindings.h"

#include "Runtime/CoreServices/Math/Gradient.h"

// ZolvaEngine.Gradient keeps an engine gradient behind its first field: made by Init from the
// constructor, freed by Cleanup from the finalizer.
namespace
{
struct GradientWrapper
{
    char header[kScriptingObjectHeaderSize];
    Gradient* gradient;
};

GradientWrapper* AsWrapper(ScriptingObject* self)
{
    return reinterpret_cast<GradientWrapper*>(self);
}

void DeleteGradient(void* gradient)
{
    delete static_cast<Gradient*>(gradient);
}

void Gradient_Init(ScriptingObject* self)
{
    if (self == nullptr)
        RaiseNullReferenceForWrapper();
    AsWrapper(self)->gradient = new Gradient();
}

// Runs from the finalizer: the field is cleared at once and the gradient freed on the main thread.
void Gradient_Cleanup(ScriptingObject* self)
{
    if (self == nullptr)
        return;
    Gradient* gradient = AsWrapper(self)->gradient;
    AsWrapper(self)->gradient = nullptr;
    ReleaseOnMainThread(&DeleteGradient, gradient);
}
}

void AppendGradientBindings(InternalCallBindingList& bindings)
{
    bindings.insert(bindings.end(), {
                                        {"ZolvaEngine.Gradient::Init", ScriptingInternalCallEntry<&Gradient_Init>()},
                                        {"ZolvaEngine.Gradient::Cleanup", ScriptingInternalCallEntry<&Gradient_Cleanup>()},
                                    });
}

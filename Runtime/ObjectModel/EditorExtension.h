#pragma once

#include "Runtime/ObjectModel/Object.h"

// Base of every scene and asset class; adds no state.
class EditorExtension : public Object
{
public:
    explicit EditorExtension(MemLabelId label) : Object(label) {}
    ~EditorExtension() override;
    int GetClassIDVirtual() const override { return kEditorExtensionClassID; }

    static void SetIsPersistent(Object& object, bool persistent) { object.SetIsPersistentFlag(persistent); }

    static void RegisterClass();
    static void InstallClassCallbacks();
};

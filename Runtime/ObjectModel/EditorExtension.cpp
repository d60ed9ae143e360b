/*
 * Registers the class below Object, registering Object first when it has no class record yet; the
 * install step passes RegisterClass on as a callback without calling it.
 */
#include "Runtime/ObjectModel/EditorExtension.h"

EditorExtension::~EditorExtension() = default;

void EditorExtension::RegisterClass()
{
    if (Object::GetClassRecord(kObjectClassID) == nullptr)
        Object::RegisterClassObject();
    Object::RegisterClass(kEditorExtensionClassID, kObjectClassID, "EditorExtension", sizeof(EditorExtension),
                          &Object::ProduceHelper<EditorExtension>, false);
}

void EditorExtension::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kEditorExtensionClassID, &EditorExtension::RegisterClass, nullptr, nullptr, nullptr);
}

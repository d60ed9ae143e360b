#include "Runtime/ObjectModel/NamedObject.h"

#include <cstring>

NamedObject::~NamedObject() = default;

void NamedObject::SetName(const char* name)
{
    if (name == nullptr)
        name = "";
    if (strcmp(m_Name.c_str(), name) != 0)
        m_Name.Assign(name, GetMemoryLabel());
}

void NamedObject::RegisterClass()
{
    if (Object::GetClassRecord(kEditorExtensionClassID) == nullptr)
        EditorExtension::RegisterClass();
    Object::RegisterClass(kNamedObjectClassID, kEditorExtensionClassID, "NamedObject", sizeof(NamedObject), nullptr, true);
}

void NamedObject::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kNamedObjectClassID, &NamedObject::RegisterClass, nullptr, nullptr, nullptr);
}

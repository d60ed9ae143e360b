/*
 * Registers CGProgram with the object system as a class derived from TextAsset, registering
 * TextAsset first if it has no class record yet.
 */
#include "Runtime/Shaders/CGProgram.h"

CGProgram::~CGProgram() = default;

void CGProgram::RegisterClass()
{
    if (Object::GetClassRecord(TextAsset::kClassID) == nullptr)
        TextAsset::RegisterClass();
    Object::RegisterClass(kClassID, TextAsset::kClassID, "CGProgram", sizeof(CGProgram), &Object::ProduceHelper<CGProgram>, false);
}

void CGProgram::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kClassID, &CGProgram::RegisterClass, nullptr, nullptr, nullptr);
}

// Writes the fuzz target's seed corpus with the engine's own writer: one file whose stored tree
// equals FuzzObject's layout (stream read), one in the older layout (checked read through the
// converters), one with both types and script references, and one without type trees.
// Usage: MakeSerializedFileFuzzCorpus <directory>
#include <cstdio>
#include <string>

#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/Serialization/Fuzz/FuzzObject.h"
#include "Runtime/Serialization/SerializedFileWriter.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

namespace
{
template<class T>
TypeTree BuildTree(T& value)
{
    TypeTree tree;
    TypeTreeBuilder builder(0, tree, &value, sizeof(T));
    builder.BeginTransfer("Base", "FuzzObject", &value, 0);
    value.Transfer(builder);
    builder.EndTransfer();
    return tree;
}

void Fill(FuzzObject& object)
{
    object.m_Count = 3;
    object.m_Scale = 1.5f;
    object.m_Small = -2;
    object.m_Flag = true;
    object.m_Name = "seed";
    object.m_Values = {1, -1, 300};
    object.m_Floats.push_back(0.25f);
    object.m_Floats.push_back(-8.0f);
    object.m_Elements.resize(2);
    object.m_Elements[0].m_Key = 7;
    object.m_Elements[0].m_Text = "first";
    object.m_Elements[1].m_Text = "second element";
    object.m_Table["a"] = 1;
    object.m_Table["bb"] = -2;
    object.m_Big = 0x123456789LL;
}

void FillOld(FuzzObjectOld& old)
{
    old.m_Count = 9;
    old.m_Scale = 4;
    old.m_Small = 70000;
    old.m_Flag = 1;
    old.m_Retired = 0xDEADBEEF;
    old.m_Name = "older";
    old.m_Values = {5, 100000};
    old.m_Floats = {2.0, -0.5};
    old.m_Elements.resize(1);
    old.m_Elements[0].m_Text = "kept";
    old.m_Table["z"] = 1LL << 40;
}

bool Write(const SerializedFileWriter& writer, const std::string& path)
{
    if (writer.WriteToFile(path.c_str()))
        return true;
    fprintf(stderr, "could not write %s\n", path.c_str());
    return false;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: %s <directory>\n", argv[0]);
        return 2;
    }
    const std::string directory = argv[1];
    RuntimeInitCallbacks::ExecuteInitializations();
    Object::RegisterClassCallbacks(kFuzzObjectClassID, &FuzzObject::RegisterClass, nullptr, nullptr, nullptr);
    Object::InitializeAllClasses();

    FuzzObject* object = static_cast<FuzzObject*>(Object::Produce(kFuzzObjectClassID, 0, kMemBaseObject, kCreateObjectDefault));
    Fill(*object);
    TypeTree current = BuildTree(*object);
    FuzzObjectOld old;
    FillOld(old);
    TypeTree older = BuildTree(old);

    bool written = true;
    {
        SerializedFileWriter writer;
        writer.AddType(kFuzzObjectClassID, &current);
        writer.AddObject(1, kFuzzObjectClassID, kFuzzObjectClassID, *object);
        writer.AddObject(2, kFuzzObjectClassID, kFuzzObjectClassID, *object);
        written &= Write(writer, directory + "/current-layout");
    }
    {
        SerializedFileWriter writer;
        writer.AddType(kFuzzObjectClassID, &older);
        writer.AddObject(1, kFuzzObjectClassID, kFuzzObjectClassID, old);
        written &= Write(writer, directory + "/older-layout");
    }
    {
        SerializedFileWriter writer;
        uint32_t scriptID[4] = {1, 2, 3, 4};
        writer.AddType(kFuzzObjectClassID, &current);
        writer.AddType(-1, &older, scriptID);
        writer.AddExternalRef(ExternalFileRef{"library/zolva default resources", 0, {0, 0, 14, 0}});
        writer.AddScriptReference(ScriptReference{1, 12000});
        writer.AddScriptReference(ScriptReference{0, 5});
        writer.AddObject(1, kFuzzObjectClassID, kFuzzObjectClassID, *object);
        writer.AddObject(3, -1, 114, old, 0, 0);
        writer.AddObject(5, -1, 114, old, 0, 1);
        written &= Write(writer, directory + "/scripts-and-references");
    }
    {
        SerializedFileWriter writer;
        writer.SetHasTypeTrees(false);
        writer.AddType(kFuzzObjectClassID, nullptr);
        writer.AddObject(1, kFuzzObjectClassID, kFuzzObjectClassID, *object);
        written &= Write(writer, directory + "/no-type-trees");
    }
    DestroySingleObject(object);
    RuntimeInitCallbacks::ExecuteCleanup();
    return written ? 0 : 1;
}

#include "Tools/BundleBuilder/BundleBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include "Classes/PlayerInterface/RegistrationLists.h"
#include "Runtime/Cameras/ScriptBindings/CameraBindings.h"
#include "Runtime/CoreServices/Logging/LogHooks.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/CoreServices/Threads/Thread.h"
#include "Runtime/ImmediateGUI/ScriptBindings/GUIBindings.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/ScriptBindings/RendererBindings.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptBindings/InternalCallBindings.h"
#include "Runtime/Mono/ScriptObjectBindings.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Networking/ScriptBindings/WWWBindings.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/ComponentRequirements.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/PlayerTransfers.h"
#include "Runtime/Player/ScriptBindings/PlayerBindings.h"
#include "Runtime/Serialization/BlockMemoryCacheWriter.h"
#include "Runtime/Serialization/BuiltinResourceManager.h"
#include "Runtime/Serialization/BuiltinResourceTable.h"
#include "Runtime/Serialization/CoreObjectTransfers.h"
#include "Runtime/Serialization/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/PreloadData.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Runtime/Serialization/SerializedFileWriter.h"
#include "Runtime/Serialization/SerializedLocation.h"
#include "Runtime/Serialization/TransferFlags.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Shaders/ScriptBindings/MaterialBindings.h"
#include "Runtime/Textures/PngDecoder.h"
#include "Runtime/Textures/PngEncoder.h"
#include "Runtime/Textures/ScriptBindings/TextureBindings.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Tools/BundleBuilder/BundleOutput.h"
#include "Tools/BundleBuilder/DrawingSource.h"
#include "Tools/BundleBuilder/FieldEncoder.h"
#include "Tools/BundleBuilder/MeshSource.h"
#include "Tools/BundleBuilder/SoundSource.h"

namespace fs = std::filesystem;

namespace
{
const char kProjectFileName[] = "ProjectSettings.txt";
const char kMonoScriptClassName[] = "MonoScript";
const char kShaderClassName[] = "Shader";
const char kFontClassName[] = "Font";
const char kTexture2DClassName[] = "Texture2D";
const char kMaterialClassName[] = "Material";
// The engine's shader of font materials, in the built-in resources.
const char kFontShaderName[] = "Font.shader";
const char kSpriteClassName[] = "Sprite";
// The engine's shader of sprite renderers and their default material, in the built-in resources.
const char kSpriteShaderName[] = "Sprites-Default.shader";
const char kSpriteMaterialName[] = "Sprites-Default.mat";
const char kMeshClassName[] = "Mesh";
// The built-in resources' unit quad, made by the builder.
const char kQuadMeshName[] = "Quad.fbx";
// The immediate-mode GUI's default skin, a script object of the engine's skin class holding the
// engine's font; its styles keep their plain defaults.
const char kDefaultSkinName[] = "GameSkin/GameSkin.guiskin";
const char kSkinScriptName[] = "GUISkin";
const char kBuiltinFontName[] = "Arial.ttf";
const size_t kNoObject = size_t(-1);
// The engine's shaders of the UI's default materials, which find them by name through the script
// mapper: project shaders, by file and by the name they are entered under.
const struct
{
    const char* file;
    const char* name;
} kUIShaders[] = {{"UI-Default.shader", "UI/Default"}, {"UI-DefaultFont.shader", "UI/Default Font"}};
const char kScriptMapperClassName[] = "ScriptMapper";
const char kTextAssetClassName[] = "TextAsset";
// The field of a text source naming the path that Resources.Load finds it under.
const char kResourcePathField[] = "resource";
const char kResourceManagerClassName[] = "ResourceManager";
const char kResourceContainerField[] = "m_Container";
const char kScriptMapperShadersField[] = "m_Shaders";
// The field of a font or picture source naming its file; the builder reads it, the asset stores
// what it holds (a font the bytes, a texture the decoded pixels).
const char kSourceFileField[] = "file";
// A font's texture starts at the size its glyph atlas starts at.
const int kFontTextureSize = 256;
// Sources that give no size get the size of the engine's own font.
const char kDefaultFontSize[] = "16";

enum class FileBytes
{
    kAbsent,
    kRead,
    kUnreadable
};

// The whole content of a file: an engine shader text, a font file. Absent when there is no file.
FileBytes ReadWholeFile(const std::string& path, std::string& bytes)
{
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr)
        return FileBytes::kAbsent;
    char buffer[4096];
    for (size_t read = 0; (read = fread(buffer, 1, sizeof(buffer), file)) > 0;)
        bytes.append(buffer, read);
    const bool failed = ferror(file) != 0;
    fclose(file);
    return failed ? FileBytes::kUnreadable : FileBytes::kRead;
}

// Where one object goes and what the sources say about it.
struct BuiltObject
{
    Object* object = nullptr;
    InstanceID instanceID = 0;
    int classID = 0;
    // Source file and line of the block that made the object, for errors.
    std::string path;
    int line = 0;
    std::vector<SourceField> fields;
    int fileIndex = -1;
    int64_t pathID = 0;
    // The scene whose names the object's references resolve in; -1 for project objects.
    int scene = -1;
    // The prefab the object belongs to, whose names its references resolve in; -1 for others.
    int prefab = -1;
    // The name assets and built-in resources are referred to by: the object's own name may differ
    // (a shader answers with the name its text declares).
    std::string name;

    const SourceField* FindField(const char* name) const
    {
        for (const SourceField& field : fields)
        {
            if (field.name == name)
                return &field;
        }
        return nullptr;
    }
};

struct SceneGameObject
{
    size_t object;
    std::vector<size_t> components;
};

struct Scene
{
    std::string sourcePath;
    std::map<std::string, SceneGameObject> gameObjects;
    // Assets the scene's objects refer to, in first-use order.
    std::vector<size_t> usedAssets;
    // Prefabs the scene's objects refer to.
    std::vector<int> usedPrefabs;
};

// A game-object tree stored as an asset (its own ".prefab" file of game-object blocks), referred
// to by its name: a reference takes its root game object or a component of the root.
struct Prefab
{
    std::string name;
    int line = 0;
    Scene objects;
    std::string root;
    // Every object made from the prefab's file, for the preload lists of the scenes using it.
    std::vector<size_t> made;
};

// A synthesised clip's WAV image, stored in the shared resource file at offset.
struct SynthesizedClip
{
    size_t clip = 0;
    std::string wav;
    uint64_t offset = 0;
};

// The file beside the shared assets that holds the synthesised clips' sound data; clips name it
// relative to the data folder, the player's working folder.
const char kSoundResourceFileName[] = "sharedassets0.resource";
// The field of a texture source naming its drawing, and of a clip naming its sound script.
const char kDrawingField[] = "drawing";
const char kSoundScriptField[] = "sound";
const char kAudioClipClassName[] = "AudioClip";

// A font made from a font file, and the texture and material made for it.
struct FontAssets
{
    size_t font = 0;
    size_t texture = 0;
    size_t material = 0;
    std::string bytes;
};

// A texture made from a PNG picture, of the picture's size; the pixels are decoded into it once
// its fields are filled.
struct PictureAsset
{
    size_t texture = 0;
    std::string bytes;
    int width = 0;
    int height = 0;
};

// A sprite over a picture texture as its source gives it: the rectangle in pixels from the
// picture's lower-left corner (the whole picture when not given), the pivot inside the rectangle
// from its lower-left corner in fractions of its size, and the pixels per unit.
struct SpriteSource
{
    size_t sprite = 0;
    int line = 0;
    std::string textureName;
    int textureLine = 0;
    bool hasRect = false;
    float rect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float pivot[2] = {0.5f, 0.5f};
    float pixelsPerUnit = 100.0f;
    // The quad covers only the rectangle's pixels that are not fully transparent.
    bool trimmed = false;
};

struct OutputFile
{
    std::string name;
    std::vector<size_t> objects;
};

SourceValue ObjectValue(InstanceID instanceID)
{
    SourceValue value;
    value.kind = SourceValue::kObject;
    value.text = std::to_string(instanceID);
    return value;
}

SourceValue StringValue(const std::string& text)
{
    SourceValue value;
    value.kind = SourceValue::kString;
    value.text = text;
    return value;
}

SourceValue NumberValue(const char* text)
{
    SourceValue value;
    value.kind = SourceValue::kNumber;
    value.text = text;
    return value;
}

SourceValue FloatValue(float number)
{
    char text[32];
    snprintf(text, sizeof(text), "%.9g", double(number));
    return NumberValue(text);
}

SourceValue TupleValue(std::vector<SourceValue> items)
{
    SourceValue value;
    value.kind = SourceValue::kTuple;
    value.items = std::move(items);
    return value;
}

SourceValue ListValue(std::vector<SourceValue> items)
{
    SourceValue value;
    value.kind = SourceValue::kList;
    value.items = std::move(items);
    return value;
}

SourceField MakeField(const char* name, SourceValue value)
{
    SourceField field;
    field.name = name;
    field.value = std::move(value);
    return field;
}

// Errors the engine logs while the builder fills or writes objects fail the build.
std::vector<std::string>* s_LoggedErrors = nullptr;

void RecordLoggedError(const char* text, int, const char*, int, int mode, int, int, void*)
{
    const bool isError = (mode & 0x20000) != 0 || (mode & 0x102951) != 0 || (mode & 0x200002) != 0;
    if (isError && s_LoggedErrors != nullptr)
        s_LoggedErrors->push_back(text);
}

class LoggedErrorScope
{
public:
    explicit LoggedErrorScope(std::vector<std::string>& errors)
    {
        s_LoggedErrors = &errors;
        SetPostLogHook(&RecordLoggedError);
    }
    ~LoggedErrorScope()
    {
        SetPostLogHook(nullptr);
        s_LoggedErrors = nullptr;
    }
};

// Every bundle object reached from a root through references of any kind, transitively.
class ReachedObjects : public GenerateIDFunctor
{
public:
    explicit ReachedObjects(const std::map<InstanceID, size_t>& byInstanceID) : m_ByInstanceID(byInstanceID) {}

    void Walk(Object* root)
    {
        if (root != nullptr)
            GenerateInstanceID(root->GetInstanceID(), 0);
        while (!m_Pending.empty())
        {
            Object* object = m_Pending.back();
            m_Pending.pop_back();
            PPtrRemapper remapper(TransferFlags::None, false);
            remapper.SetGenerateIDFunctor(this);
            object->TransferRemap(remapper);
        }
    }

    InstanceID GenerateInstanceID(InstanceID instanceID, uint32_t) override
    {
        std::map<InstanceID, size_t>::const_iterator found = m_ByInstanceID.find(instanceID);
        if (found != m_ByInstanceID.end() && m_Reached.insert(found->second).second)
        {
            if (Object* object = InstanceIDToObject(instanceID))
                m_Pending.push_back(object);
        }
        return instanceID;
    }

    const std::set<size_t>& Indices() const { return m_Reached; }

private:
    const std::map<InstanceID, size_t>& m_ByInstanceID;
    std::set<size_t> m_Reached;
    std::vector<Object*> m_Pending;
};

// References of the objects being filled are (0, instance ID); references of the file being
// written point at the object's file and path ID, through an external reference when the
// target lies in another file.
class BuilderLocationConverter : public SerializedLocationConverter
{
public:
    BuilderLocationConverter(const std::vector<BuiltObject>& objects, const std::vector<OutputFile>& files)
        : m_Objects(objects), m_Files(files)
    {
        for (size_t i = 0; i < objects.size(); ++i)
            m_ByInstanceID[objects[i].instanceID] = i;
    }

    void BeginFile(int fileIndex, SerializedFileWriter* writer)
    {
        m_FileIndex = fileIndex;
        m_Writer = writer;
        m_Externals.clear();
    }

    void InstanceIDToSerializedLocation(int32_t instanceID, int32_t& fileID, int64_t& pathID) override
    {
        fileID = 0;
        pathID = 0;
        if (instanceID == 0 || m_Writer == nullptr)
            return;
        std::map<InstanceID, size_t>::const_iterator found = m_ByInstanceID.find(instanceID);
        if (found == m_ByInstanceID.end())
        {
            m_Dangling.push_back(instanceID);
            return;
        }
        const BuiltObject& target = m_Objects[found->second];
        pathID = target.pathID;
        if (target.fileIndex == m_FileIndex)
            return;
        std::map<int, int32_t>::const_iterator external = m_Externals.find(target.fileIndex);
        if (external == m_Externals.end())
        {
            ExternalFileRef reference;
            reference.path = m_Files[size_t(target.fileIndex)].name;
            m_Writer->AddExternalRef(reference);
            external = m_Externals.emplace(target.fileIndex, int32_t(m_Externals.size() + 1)).first;
        }
        fileID = external->second;
    }

    int32_t SerializedLocationToInstanceID(int32_t fileID, int64_t pathID) override
    {
        return fileID == 0 ? int32_t(pathID) : 0;
    }

    // Instance IDs written that belong to no object of the bundle.
    std::vector<InstanceID> m_Dangling;

private:
    const std::vector<BuiltObject>& m_Objects;
    const std::vector<OutputFile>& m_Files;
    std::map<InstanceID, size_t> m_ByInstanceID;
    std::map<int, int32_t> m_Externals;
    int m_FileIndex = -1;
    SerializedFileWriter* m_Writer = nullptr;
};

class ScopedLocationConverter
{
public:
    explicit ScopedLocationConverter(SerializedLocationConverter* converter) : m_Previous(GetSerializedLocationConverter())
    {
        SetSerializedLocationConverter(converter);
    }
    ~ScopedLocationConverter() { SetSerializedLocationConverter(m_Previous); }

private:
    SerializedLocationConverter* m_Previous;
};

std::vector<uint8_t> WriteObjectBytes(Object& object)
{
    BlockMemoryCacheWriter memory(kMemSerialization);
    NativeStreamWriter writer(TransferFlags::FileReferences);
    writer.GetCacheWriter().InitWrite(memory);
    object.TransferWrite(writer);
    writer.GetCacheWriter().CompleteWriting();
    std::vector<uint8_t> bytes(memory.GetFileLength());
    for (size_t offset = 0; offset < bytes.size(); offset += BlockMemoryCacheWriter::kBlockSize)
        memcpy(bytes.data() + offset, memory.GetCacheBlocks()[offset / BlockMemoryCacheWriter::kBlockSize],
               std::min<size_t>(BlockMemoryCacheWriter::kBlockSize, bytes.size() - offset));
    return bytes;
}

class Builder
{
public:
    explicit Builder(const BundleBuildOptions& options) : m_Options(options) {}
    ~Builder()
    {
        if (m_ScriptingManagerSeated)
            SetGameManagerAt(kGameManagerSlotMonoManager, nullptr);
        DestroyObjects();
    }

    bool Build(std::string& error)
    {
        std::vector<std::string> loggedErrors;
        LoggedErrorScope scope(loggedErrors);
        m_LoggedErrors = &loggedErrors;
        if (!ReadProject() || !ReadScenes() || !MakeManagers() || !MakeResourceMap() || !MakeBuiltinResources() || !MakeUIShaders() || !DressFonts() || !DressSprites() ||
            !PlaceObjects() || !FillObjects() || !PlaceAssets() || !WriteFiles())
        {
            error = m_Error;
            return false;
        }
        return true;
    }

private:
    bool Fail(const std::string& message)
    {
        if (m_Error.empty())
            m_Error = message;
        return false;
    }
    bool FailAt(const std::string& path, int line, const std::string& message) { return Fail(SourceError(path, line, message)); }

    // The project file: build block, managers and assets.
    bool ReadProject()
    {
        m_ProjectPath = m_Options.assetsFolder + "/" + kProjectFileName;
        std::string error;
        if (!ReadSourceDocument(m_ProjectPath, m_Project, error))
            return Fail(error);
        const SourceBlock* build = nullptr;
        for (const SourceBlock& block : m_Project.blocks)
        {
            if (block.keyword == "build")
            {
                if (build != nullptr)
                    return FailAt(m_ProjectPath, block.line, "a second build block (the first is on line " + std::to_string(build->line) + ")");
                build = &block;
                if (!ReadBuildBlock(block))
                    return false;
            }
            else if (block.keyword == "manager")
            {
                if (!CheckBlockShape(m_ProjectPath, block, true, false))
                    return false;
            }
            else if (block.keyword == "asset")
            {
                if (!CheckBlockShape(m_ProjectPath, block, true, true) || !MakeProjectAsset(block))
                    return false;
            }
            else if (block.keyword == "prefab")
            {
                if (!CheckBlockShape(m_ProjectPath, block, false, true) || !ReadPrefab(block))
                    return false;
            }
            else
                return FailAt(m_ProjectPath, block.line, "unknown block '" + block.keyword + "' (expected build, manager, asset or prefab)");
        }
        if (build == nullptr)
            return Fail(m_ProjectPath + ": no build block names the scenes");
        return true;
    }

    bool CheckBlockShape(const std::string& path, const SourceBlock& block, bool needsClass, bool needsName)
    {
        if (needsClass && block.className.empty())
            return FailAt(path, block.line, "'" + block.keyword + "' needs a class name");
        if (!needsClass && !block.className.empty())
            return FailAt(path, block.line, "'" + block.keyword + "' takes no class name");
        if (needsName && !block.hasName)
            return FailAt(path, block.line, "'" + block.keyword + "' needs a name in double quotes");
        if (!needsName && block.hasName)
            return FailAt(path, block.line, "'" + block.keyword + "' takes no name");
        if (block.keyword != "gameobject" && !block.children.empty())
            return FailAt(path, block.children[0].line, "'" + block.keyword + "' holds no blocks");
        return true;
    }

    bool ReadStringList(const std::string& path, const SourceField& field, std::vector<std::pair<std::string, int>>& out)
    {
        if (field.value.kind != SourceValue::kList)
            return FailAt(path, field.line, "'" + field.name + "' takes a list of strings");
        for (const SourceValue& item : field.value.items)
        {
            if (item.kind != SourceValue::kString || item.text.empty())
                return FailAt(path, item.line, "'" + field.name + "' takes a list of non-empty strings");
            out.emplace_back(item.text, item.line);
        }
        return true;
    }

    bool ReadBuildBlock(const SourceBlock& block)
    {
        if (!CheckBlockShape(m_ProjectPath, block, false, false))
            return false;
        for (const SourceField& field : block.fields)
        {
            if (field.name == "scenes")
            {
                if (!ReadStringList(m_ProjectPath, field, m_ScenePaths))
                    return false;
            }
            else if (field.name == "assemblies")
            {
                if (!ReadStringList(m_ProjectPath, field, m_Assemblies))
                    return false;
            }
            else
                return FailAt(m_ProjectPath, field.line, "the build block has no field '" + field.name + "' (expected scenes or assemblies)");
        }
        if (m_ScenePaths.empty())
            return FailAt(m_ProjectPath, block.line, "the build names no scene");
        for (const std::pair<std::string, int>& assembly : m_Assemblies)
        {
            if (assembly.first.find('/') != std::string::npos || assembly.first == "." || assembly.first == "..")
                return FailAt(m_ProjectPath, assembly.second, "an assembly is named by its file name alone");
            if (!fs::is_regular_file(m_Options.managedFolder + "/" + assembly.first))
                return FailAt(m_ProjectPath, assembly.second,
                              "the assembly " + assembly.first + " is not in " + m_Options.managedFolder);
        }
        return true;
    }

    // The class a block names, which must derive from base; -1 after failing.
    int BlockClass(const std::string& path, const SourceBlock& block, int baseClassID, const char* what)
    {
        const int classID = Object::StringToClassID(block.className.c_str());
        const ClassRecord* record = classID < 0 ? nullptr : Object::GetClassRecord(classID);
        if (record == nullptr)
        {
            FailAt(path, block.line, "no engine class is named " + block.className);
            return -1;
        }
        if (!Object::IsDerivedFromClassID(classID, baseClassID) || record->isAbstract || record->factory == nullptr)
        {
            FailAt(path, block.line, block.className + " is not " + what);
            return -1;
        }
        return classID;
    }

    size_t Produce(int classID, const std::string& path, int line, int scene)
    {
        BuiltObject built;
        built.object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
        built.object->SetDefaults();
        built.instanceID = built.object->GetInstanceID();
        built.classID = classID;
        built.path = path;
        built.line = line;
        built.scene = scene;
        m_Objects.push_back(std::move(built));
        return m_Objects.size() - 1;
    }

    // Fields of a block, refusing the ones the builder sets itself.
    bool TakeFields(const std::string& path, const SourceBlock& block, std::initializer_list<const char*> reserved, BuiltObject& built)
    {
        for (const SourceField& field : block.fields)
        {
            for (const char* name : reserved)
            {
                if (field.name == name)
                    return FailAt(path, field.line, "'" + field.name + "' is set by the builder and cannot be given");
            }
            built.fields.push_back(field);
        }
        return true;
    }

    bool MakeProjectAsset(const SourceBlock& block)
    {
        const int classID = BlockClass(m_ProjectPath, block, kNamedObjectClassID, "an asset class");
        if (classID < 0)
            return false;
        for (size_t index : m_Assets)
        {
            if (m_Objects[index].classID == classID && m_Objects[index].name == block.name)
                return FailAt(m_ProjectPath, block.line, "a second " + block.className + " named \"" + block.name + "\"");
        }
        if (block.className == kFontClassName)
            return MakeProjectFont(block, classID);
        if (block.className == kTexture2DClassName && block.FindField(kSourceFileField) != nullptr)
            return MakeProjectPicture(block, classID);
        if (block.className == kTexture2DClassName && block.FindField(kDrawingField) != nullptr)
            return MakeProjectDrawing(block, classID);
        if (block.className == kAudioClipClassName && block.FindField(kSoundScriptField) != nullptr)
            return MakeProjectSound(block, classID);
        if (block.className == kSpriteClassName)
            return MakeProjectSprite(block, classID);
        if (block.className == kShaderClassName && block.FindField(kSourceFileField) != nullptr)
            return MakeProjectShader(block, classID);
        if (block.className == kTextAssetClassName && block.FindField(kSourceFileField) != nullptr)
            return MakeProjectText(block, classID);
        if (block.className == kMeshClassName)
            return MakeProjectMesh(block, classID);
        const size_t index = MakeNamedAsset(classID, block.name, block.line);
        return TakeFields(m_ProjectPath, block, {"m_Name"}, m_Objects[index]);
    }

    // A font's texture holds an empty Alpha8 image, made once its name is filled in.
    bool IsFontTexture(size_t index) const
    {
        for (const FontAssets& assets : m_Fonts)
        {
            if (assets.texture == index)
                return true;
        }
        return false;
    }

    size_t MakeNamedAsset(int classID, const std::string& name, int line)
    {
        const size_t index = Produce(classID, m_ProjectPath, line, -1);
        m_Objects[index].object->SetName(name.c_str());
        m_Objects[index].name = name;
        m_Objects[index].fields.push_back(MakeField("m_Name", StringValue(name)));
        m_Assets.push_back(index);
        return index;
    }

    // A dynamic font over the bytes of the font file its "file" field names (inside the assets
    // folder), with a texture and a material of the same name made beside it.
    bool MakeProjectFont(const SourceBlock& block, int classID)
    {
        FontAssets assets;
        const SourceField* file = nullptr;
        if (!ReadSourceFile(block, "font", "Fonts/Name.ttf", assets.bytes, file))
            return false;

        SourceBlock fields = block;
        fields.fields.erase(fields.fields.begin() + (file - block.fields.data()));
        assets.font = MakeNamedAsset(classID, block.name, block.line);
        if (!TakeFields(m_ProjectPath, fields, {"m_Name", "m_FontData", "m_ConvertCase", "m_Texture", "m_DefaultMaterial"},
                        m_Objects[assets.font]))
            return false;
        BuiltObject& font = m_Objects[assets.font];
        if (font.FindField("m_FontNames") == nullptr)
            font.fields.push_back(MakeField("m_FontNames", ListValue({StringValue(block.name)})));
        if (font.FindField("m_FontSize") == nullptr)
            font.fields.push_back(MakeField("m_FontSize", NumberValue(kDefaultFontSize)));
        assets.texture = MakeNamedAsset(Object::StringToClassID(kTexture2DClassName), block.name, block.line);
        assets.material = MakeNamedAsset(Object::StringToClassID(kMaterialClassName), block.name, block.line);
        m_MadeAssets.insert(assets.texture);
        m_MadeAssets.insert(assets.material);
        m_Fonts.push_back(std::move(assets));
        return true;
    }

    // The bytes of the file (inside the assets folder) that the block's "file" field names.
    bool ReadSourceFile(const SourceBlock& block, const std::string& kind, const char* example, std::string& bytes,
                        const SourceField*& file)
    {
        return ReadSourceFile(block, kSourceFileField, kind, example, bytes, file);
    }

    // The same for the file that the field of that name names.
    bool ReadSourceFile(const SourceBlock& block, const char* fieldName, const std::string& kind, const char* example,
                        std::string& bytes, const SourceField*& file)
    {
        file = block.FindField(fieldName);
        if (file == nullptr || file->value.kind != SourceValue::kString || file->value.text.empty())
            return FailAt(m_ProjectPath, file != nullptr ? file->line : block.line,
                          "a " + kind + " names its " + kind + " file: " + fieldName + " = \"" + example + "\"");
        const std::string& relative = file->value.text;
        if (relative.find("..") != std::string::npos || relative[0] == '/')
            return FailAt(m_ProjectPath, file->line, "a " + kind + " file stays inside the assets folder");
        if (ReadWholeFile(m_Options.assetsFolder + "/" + relative, bytes) != FileBytes::kRead)
            return FailAt(m_ProjectPath, file->line, "the " + kind + " file " + relative + " cannot be read");
        return true;
    }

    // A shader whose text is the file its "file" field names, so that its programs stay readable
    // on their own lines. It stays asleep: awakening it would compile its programs on a device the
    // builder has none of.
    bool MakeProjectShader(const SourceBlock& block, int classID)
    {
        std::string text;
        const SourceField* file = nullptr;
        if (!ReadSourceFile(block, "shader", "Shaders/Name.shader", text, file))
            return false;
        SourceBlock fields = block;
        fields.fields.erase(fields.fields.begin() + (file - block.fields.data()));
        const size_t index = MakeNamedAsset(classID, block.name, block.line);
        m_MadeAssets.insert(index);
        m_Objects[index].fields.push_back(MakeField("m_Script", StringValue(text)));
        return TakeFields(m_ProjectPath, fields, {"m_Name", "m_Script"}, m_Objects[index]);
    }

    // A text asset holding the bytes of the file its "file" field names, entered in the resource
    // manager under its "resource" path when it gives one. The resource manager folds A-Z to lower
    // case when it looks a path up, so the path is stored folded.
    bool MakeProjectText(const SourceBlock& block, int classID)
    {
        std::string text;
        const SourceField* file = nullptr;
        if (!ReadSourceFile(block, "text", "Resources/Name.txt", text, file))
            return false;
        SourceBlock fields;
        fields.line = block.line;
        std::string resourcePath;
        for (const SourceField& field : block.fields)
        {
            if (&field == file)
                continue;
            if (field.name != kResourcePathField)
            {
                fields.fields.push_back(field);
                continue;
            }
            if (field.value.kind != SourceValue::kString || field.value.text.empty())
                return FailAt(m_ProjectPath, field.line, "a text's resource path is a non-empty string: resource = \"Folder/Name\"");
            resourcePath = field.value.text;
            std::transform(resourcePath.begin(), resourcePath.end(), resourcePath.begin(),
                           [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
            for (const std::pair<std::string, size_t>& entry : m_ResourcePaths)
            {
                if (entry.first == resourcePath)
                    return FailAt(m_ProjectPath, field.line, "a second asset under the resource path \"" + field.value.text + "\"");
            }
        }
        const size_t index = MakeNamedAsset(classID, block.name, block.line);
        m_Objects[index].fields.push_back(MakeField("m_Script", StringValue(text)));
        if (!resourcePath.empty())
            m_ResourcePaths.emplace_back(resourcePath, index);
        return TakeFields(m_ProjectPath, fields, {"m_Name", "m_Script"}, m_Objects[index]);
    }

    // The resource manager's map of the texts given resource paths, unless its block gives the map
    // itself.
    bool MakeResourceMap()
    {
        const int managerClassID = Object::StringToClassID(kResourceManagerClassName);
        const std::vector<size_t>::const_iterator manager = std::find_if(
            m_Managers.begin(), m_Managers.end(), [&](size_t index) { return m_Objects[index].classID == managerClassID; });
        if (m_ResourcePaths.empty())
            return true;
        if (manager == m_Managers.end())
            return Fail(m_ProjectPath + ": texts give resource paths, but the player has no resource manager");
        if (m_Objects[*manager].FindField(kResourceContainerField) != nullptr)
            return true;
        std::vector<SourceValue> entries;
        for (const std::pair<std::string, size_t>& entry : m_ResourcePaths)
            entries.push_back(TupleValue({StringValue(entry.first), ObjectValue(m_Objects[entry.second].instanceID)}));
        m_Objects[*manager].fields.push_back(MakeField(kResourceContainerField, ListValue(entries)));
        return true;
    }

    // A mesh of the vertices and sub-meshes its block gives, filled in once its own fields are.
    // It stays asleep: an awakened mesh that is not readable would drop the data to be written.
    bool MakeProjectMesh(const SourceBlock& block, int classID)
    {
        MeshSource source;
        SourceBlock rest;
        std::string error;
        int line = block.line;
        if (!ReadMeshSource(block, source, rest, error, line))
            return FailAt(m_ProjectPath, line, error);
        source.mesh = MakeNamedAsset(classID, block.name, block.line);
        m_MadeAssets.insert(source.mesh);
        if (!TakeFields(m_ProjectPath, rest,
                        {"m_Name", "m_SubMeshes", "m_IndexBuffer", "m_VertexData", "m_CompressedMesh", "m_LocalAABB", "m_Skin"},
                        m_Objects[source.mesh]))
            return false;
        m_Meshes.push_back(std::move(source));
        return true;
    }

    const MeshSource* FindMesh(size_t index) const
    {
        for (const MeshSource& mesh : m_Meshes)
        {
            if (mesh.mesh == index)
                return &mesh;
        }
        return nullptr;
    }

    // A texture over the PNG picture its "file" field names; its size and format are the
    // picture's, so the source cannot give them.
    bool MakeProjectPicture(const SourceBlock& block, int classID)
    {
        PictureAsset picture;
        const SourceField* file = nullptr;
        if (!ReadSourceFile(block, "picture", "Sprites/Name.png", picture.bytes, file))
            return false;
        PngDecoder decoder;
        decoder.OpenMemory(reinterpret_cast<const uint8_t*>(picture.bytes.data()), picture.bytes.size());
        if (decoder.IsFailed() || decoder.GetWidth() <= 0 || decoder.GetHeight() <= 0)
            return FailAt(m_ProjectPath, file->line, "the picture file " + file->value.text + " is not a PNG image");
        picture.width = decoder.GetWidth();
        picture.height = decoder.GetHeight();
        return AddPicture(block, classID, file, std::move(picture));
    }

    // The texture of a picture whose PNG bytes and size are known; the block's other fields are
    // the texture's own.
    bool AddPicture(const SourceBlock& block, int classID, const SourceField* file, PictureAsset picture)
    {
        SourceBlock fields = block;
        fields.fields.erase(fields.fields.begin() + (file - block.fields.data()));
        picture.texture = MakeNamedAsset(classID, block.name, block.line);
        if (!TakeFields(m_ProjectPath, fields,
                        {"m_Name", "m_Width", "m_Height", "m_CompleteImageSize", "m_TextureFormat", "m_MipMap", "m_ImageCount", "image data"},
                        m_Objects[picture.texture]))
            return false;
        m_Pictures.push_back(std::move(picture));
        return true;
    }

    // A source file of the builder's own block syntax (a drawing, a sound script, a prefab),
    // named by the block's field of that name and parsed; errors name the file and its line.
    bool ReadSourceDocumentField(const SourceBlock& block, const char* fieldName, const std::string& kind, const char* example,
                                 SourceDocument& document, const SourceField*& file)
    {
        std::string text;
        if (!ReadSourceFile(block, fieldName, kind, example, text, file))
            return false;
        std::string error;
        if (!ParseSourceDocument(m_Options.assetsFolder + "/" + file->value.text, text, document, error))
            return Fail(error);
        return true;
    }

    // A texture drawn from the drawing its "drawing" field names, then stored as a picture is.
    bool MakeProjectDrawing(const SourceBlock& block, int classID)
    {
        SourceDocument drawing;
        const SourceField* file = nullptr;
        if (!ReadSourceDocumentField(block, kDrawingField, "drawing", "Sprites/Name.drawing", drawing, file))
            return false;
        DrawnPicture drawn;
        std::string error;
        if (!DrawPicture(drawing, drawn, error))
            return Fail(error);
        dynamic_array<uint8_t> png(kMemTempAlloc);
        if (!PngEncode(drawn.pixels.data(), drawn.width, drawn.height, drawn.width * 4, kTexFormatRGBA32, &png, &AppendBytesCallback))
            return FailAt(m_ProjectPath, file->line, "the drawing " + file->value.text + " could not be stored as a picture");
        PictureAsset picture;
        picture.bytes.assign(reinterpret_cast<const char*>(png.data()), png.size());
        picture.width = drawn.width;
        picture.height = drawn.height;
        return AddPicture(block, classID, file, std::move(picture));
    }

    // A clip synthesised from the sound script its "sound" field names: mono 16-bit PCM, its WAV
    // image stored in the shared resource file and decompressed when the clip loads. The clip
    // stays asleep here: its resource file is written after it.
    bool MakeProjectSound(const SourceBlock& block, int classID)
    {
        SourceDocument script;
        const SourceField* file = nullptr;
        if (!ReadSourceDocumentField(block, kSoundScriptField, "sound script", "Sounds/Name.sound", script, file))
            return false;
        SynthesizedSound sound;
        std::string error;
        if (!SynthesizeSound(script, sound, error))
            return Fail(error);
        SourceBlock fields = block;
        fields.fields.erase(fields.fields.begin() + (file - block.fields.data()));
        SynthesizedClip clip;
        clip.clip = MakeNamedAsset(classID, block.name, block.line);
        m_MadeAssets.insert(clip.clip);
        BuiltObject& built = m_Objects[clip.clip];
        if (!TakeFields(m_ProjectPath, fields,
                        {"m_Name", "m_Frequency", "m_Channels", "m_BitsPerSample", "m_Length", "m_IsTrackerFormat", "m_SubsoundIndex",
                         "m_Resource", "m_CompressionFormat"},
                        built))
            return false;
        // Each image starts on a 16-byte boundary of the resource file.
        clip.offset = (m_SoundResourceSize + 15) / 16 * 16;
        m_SoundResourceSize = clip.offset + sound.wav.size();
        built.fields.push_back(MakeField("m_Frequency", NumberValue(std::to_string(sound.rate).c_str())));
        built.fields.push_back(MakeField("m_Channels", NumberValue("1")));
        built.fields.push_back(MakeField("m_BitsPerSample", NumberValue("16")));
        built.fields.push_back(MakeField("m_Length", FloatValue(float(sound.frames) / float(sound.rate))));
        SourceValue resource;
        resource.kind = SourceValue::kStruct;
        resource.fields.emplace_back("m_Source", StringValue(kSoundResourceFileName));
        resource.fields.emplace_back("m_Offset", NumberValue(std::to_string(clip.offset).c_str()));
        resource.fields.emplace_back("m_Size", NumberValue(std::to_string(sound.wav.size()).c_str()));
        built.fields.push_back(MakeField("m_Resource", resource));
        clip.wav = std::move(sound.wav);
        m_Clips.push_back(std::move(clip));
        return true;
    }

    // The synthesised clips' WAV images, each at its offset.
    bool WriteSoundResource(BundleOutput& output)
    {
        if (m_Clips.empty())
            return true;
        std::vector<uint8_t> bytes(m_SoundResourceSize, 0);
        for (const SynthesizedClip& clip : m_Clips)
            std::copy(clip.wav.begin(), clip.wav.end(), bytes.begin() + std::ptrdiff_t(clip.offset));
        std::string error;
        if (!output.WriteFile(kSoundResourceFileName, bytes, error))
            return Fail(error);
        Progress(kSoundResourceFileName, bytes.size());
        return true;
    }

    // A prefab's file of game-object blocks, made like a scene's objects but kept with the
    // project's assets. Exactly one of its game objects has no parent: the root, which references
    // to the prefab's name take.
    bool ReadPrefab(const SourceBlock& block)
    {
        for (const Prefab& prefab : m_Prefabs)
        {
            if (prefab.name == block.name)
                return FailAt(m_ProjectPath, block.line, "a second prefab named \"" + block.name + "\"");
        }
        SourceDocument document;
        const SourceField* file = nullptr;
        if (!ReadSourceDocumentField(block, kSourceFileField, "prefab", "Prefabs/Name.prefab", document, file))
            return false;
        for (const SourceField& field : block.fields)
        {
            if (&field != file)
                return FailAt(m_ProjectPath, field.line, "a prefab block names its file only");
        }
        Prefab prefab;
        prefab.name = block.name;
        prefab.line = block.line;
        prefab.objects.sourcePath = document.path;
        m_Prefabs.push_back(std::move(prefab));
        const size_t firstObject = m_Objects.size();
        if (!MakeSceneObjects(-1, document, int(m_Prefabs.size() - 1)))
            return false;
        Prefab& made = m_Prefabs.back();
        for (size_t i = firstObject; i < m_Objects.size(); ++i)
            made.made.push_back(i);
        for (const std::pair<const std::string, SceneGameObject>& named : made.objects.gameObjects)
        {
            const SourceField* father = m_Objects[named.second.components[0]].FindField("m_Father");
            if (father != nullptr && father->value.kind != SourceValue::kNull)
                continue;
            if (!made.root.empty())
                return FailAt(document.path, m_Objects[named.second.object].line,
                              "a prefab has one root game object, and \"" + made.root + "\" is one already");
            made.root = named.first;
        }
        if (made.root.empty())
            return FailAt(document.path, 1, "a prefab holds its game objects, one of them without a parent");
        return true;
    }

    // The prefab's objects, the assets they use and those of the prefabs they use, added once each
    // to a scene's preload list.
    void AddPrefabToPreload(int prefabIndex, std::vector<size_t>& list, std::set<int>& visited) const
    {
        if (!visited.insert(prefabIndex).second)
            return;
        const Prefab& prefab = m_Prefabs[size_t(prefabIndex)];
        for (size_t index : prefab.made)
            list.push_back(index);
        for (size_t asset : prefab.objects.usedAssets)
        {
            if (std::find(list.begin(), list.end(), asset) == list.end())
                list.push_back(asset);
        }
        for (int used : prefab.objects.usedPrefabs)
            AddPrefabToPreload(used, list, visited);
    }

    const PictureAsset* FindPicture(size_t index) const
    {
        for (const PictureAsset& picture : m_Pictures)
        {
            if (picture.texture == index)
                return &picture;
        }
        return nullptr;
    }

    // One level of RGBA32 pixels: sprites draw the picture at its own size.
    bool DecodePicture(const PictureAsset& picture, BuiltObject& built)
    {
        auto& texture = *static_cast<Texture2D*>(built.object);
        dynamic_array<uint8_t> scratch(kMemTempAlloc);
        if (!texture.InitTexture(1, 1, kTexFormatRGBA32, 0, 1) ||
            !LoadPNGIntoTexture(texture, reinterpret_cast<const uint8_t*>(picture.bytes.data()), picture.bytes.size(), false,
                                kTexFormatRGBA32, scratch))
            return FailAt(built.path, built.line, "the picture of this texture could not be decoded");
        return true;
    }

    // count finite numbers: one number, or a tuple of count.
    bool ReadNumbers(const SourceField& field, size_t count, float* out)
    {
        const bool single = count == 1 && field.value.kind == SourceValue::kNumber;
        const bool tuple = count > 1 && field.value.kind == SourceValue::kTuple && field.value.items.size() == count;
        const std::string shape = count == 1 ? "a number" : std::to_string(count) + " numbers in a tuple";
        if (!single && !tuple)
            return FailAt(m_ProjectPath, field.line, "'" + field.name + "' takes " + shape);
        for (size_t i = 0; i < count; ++i)
        {
            const SourceValue& item = single ? field.value : field.value.items[i];
            char* end = nullptr;
            out[i] = item.kind == SourceValue::kNumber ? strtof(item.text.c_str(), &end) : NAN;
            if (end == nullptr || *end != '\0' || !std::isfinite(out[i]))
                return FailAt(m_ProjectPath, field.line, "'" + field.name + "' takes " + shape);
        }
        return true;
    }

    // A sprite names its picture texture and may give its rectangle, pivot and scale; the rest of
    // its fields are the class's own.
    bool MakeProjectSprite(const SourceBlock& block, int classID)
    {
        SpriteSource source;
        source.line = block.line;
        SourceBlock rest = block;
        rest.fields.clear();
        for (const SourceField& field : block.fields)
        {
            if (field.name == "texture")
            {
                if (field.value.kind != SourceValue::kReference || !field.value.member.empty())
                    return FailAt(m_ProjectPath, field.line, "'texture' names a texture of the project: texture = @Name");
                source.textureName = field.value.text;
                source.textureLine = field.line;
            }
            else if (field.name == "rect")
            {
                if (!ReadNumbers(field, 4, source.rect))
                    return false;
                source.hasRect = true;
            }
            else if (field.name == "pivot")
            {
                if (!ReadNumbers(field, 2, source.pivot))
                    return false;
            }
            else if (field.name == "pixelsPerUnit")
            {
                if (!ReadNumbers(field, 1, &source.pixelsPerUnit))
                    return false;
                if (!(source.pixelsPerUnit > 0.0f))
                    return FailAt(m_ProjectPath, field.line, "'pixelsPerUnit' must be above 0");
            }
            else if (field.name == "trimmed")
            {
                if (field.value.kind != SourceValue::kBool)
                    return FailAt(m_ProjectPath, field.line, "'trimmed' is true or false");
                source.trimmed = field.value.text == "true";
            }
            else
                rest.fields.push_back(field);
        }
        if (source.textureName.empty())
            return FailAt(m_ProjectPath, block.line, "a sprite names its texture: texture = @Name");
        source.sprite = MakeNamedAsset(classID, block.name, block.line);
        if (!TakeFields(m_ProjectPath, rest, {"m_Name", "m_Rect", "m_Offset", "m_PixelsToUnits", "m_RD"}, m_Objects[source.sprite]))
            return false;
        m_Sprites.push_back(std::move(source));
        return true;
    }

    // The bounds of the pixels of rect (whole pixels, from the picture's lower-left corner) whose
    // alpha is above 0, as (left, bottom, right, top) from the rectangle's lower-left corner; false
    // when there are none. Transparent pixels cost a software rasteriser as much as visible ones,
    // so a trimmed quad draws the same picture with less fill.
    static bool TrimToVisiblePixels(const PictureAsset& picture, const float* rect, float* quad)
    {
        PngDecoder decoder;
        decoder.OpenMemory(reinterpret_cast<const uint8_t*>(picture.bytes.data()), picture.bytes.size());
        std::vector<uint8_t> pixels(size_t(picture.width) * size_t(picture.height) * 4);
        decoder.Decode(pixels.data(), picture.width * 4, ImageDecoder::kDecodeRowsBottomUp, kTexFormatRGBA32);
        if (decoder.IsFailed())
            return false;
        const int left = int(std::floor(rect[0])), bottom = int(std::floor(rect[1]));
        const int right = int(std::ceil(rect[0] + rect[2])), top = int(std::ceil(rect[1] + rect[3]));
        int minX = right, minY = top, maxX = left, maxY = bottom;
        for (int y = bottom; y < top; ++y)
            for (int x = left; x < right; ++x)
                if (pixels[(size_t(y) * size_t(picture.width) + size_t(x)) * 4 + 3] != 0)
                {
                    minX = std::min(minX, x);
                    minY = std::min(minY, y);
                    maxX = std::max(maxX, x + 1);
                    maxY = std::max(maxY, y + 1);
                }
        if (minX >= maxX)
            return false;
        quad[0] = std::max(float(minX) - rect[0], 0.0f);
        quad[1] = std::max(float(minY) - rect[1], 0.0f);
        quad[2] = std::min(float(maxX) - rect[0], rect[2]);
        quad[3] = std::min(float(maxY) - rect[1], rect[3]);
        return true;
    }

    // Each sprite's stored rectangle, pivot offset (in pixels from the rectangle's centre), scale
    // and render data: its texture and one quad around the pivot (over its visible pixels only when
    // trimmed), in units.
    bool DressSprites()
    {
        for (const SpriteSource& source : m_Sprites)
        {
            const PictureAsset* picture = nullptr;
            for (const PictureAsset& candidate : m_Pictures)
            {
                if (source.textureName == m_Objects[candidate.texture].object->GetName())
                    picture = &candidate;
            }
            if (picture == nullptr)
                return FailAt(m_ProjectPath, source.textureLine, "no texture made from a picture file is named " + source.textureName);
            const float width = float(picture->width);
            const float height = float(picture->height);
            const float full[4] = {0.0f, 0.0f, width, height};
            const float* rect = source.hasRect ? source.rect : full;
            if (!(rect[2] > 0.0f && rect[3] > 0.0f && rect[0] >= 0.0f && rect[1] >= 0.0f && rect[0] + rect[2] <= width &&
                  rect[1] + rect[3] <= height))
                return FailAt(m_ProjectPath, source.line,
                              "the sprite's rectangle does not fit its " + std::to_string(picture->width) + " x " +
                                  std::to_string(picture->height) + " texture");
            const float ppu = source.pixelsPerUnit;
            const float pivotX = source.pivot[0] * rect[2];
            const float pivotY = source.pivot[1] * rect[3];
            // The quad's extent inside the rectangle, in pixels from its lower-left corner.
            float quad[4] = {0.0f, 0.0f, rect[2], rect[3]};
            if (source.trimmed && !TrimToVisiblePixels(*picture, rect, quad))
                return FailAt(m_ProjectPath, source.line, "the trimmed sprite's rectangle has no visible pixel");
            const float x0 = (quad[0] - pivotX) / ppu, x1 = (quad[2] - pivotX) / ppu;
            const float y0 = (quad[1] - pivotY) / ppu, y1 = (quad[3] - pivotY) / ppu;
            std::vector<SourceValue> vertices;
            const float corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
            for (const auto& corner : corners)
                vertices.push_back(TupleValue({TupleValue({FloatValue(corner[0]), FloatValue(corner[1]), FloatValue(0.0f)})}));
            std::vector<SourceValue> indices;
            for (const char* index : {"0", "1", "2", "2", "3", "0"})
                indices.push_back(NumberValue(index));
            const SourceValue rectValue = TupleValue({FloatValue(rect[0]), FloatValue(rect[1]), FloatValue(rect[2]), FloatValue(rect[3])});
            SourceValue renderData;
            renderData.kind = SourceValue::kStruct;
            renderData.fields.emplace_back("texture", ObjectValue(m_Objects[picture->texture].instanceID));
            renderData.fields.emplace_back("vertices", ListValue(std::move(vertices)));
            renderData.fields.emplace_back("indices", ListValue(std::move(indices)));
            renderData.fields.emplace_back("textureRect", rectValue);
            // Texture pixel of a vertex: its position in units times the scale, from the pivot.
            renderData.fields.emplace_back("uvTransform", TupleValue({FloatValue(ppu), FloatValue(rect[0] + pivotX), FloatValue(ppu),
                                                                      FloatValue(rect[1] + pivotY)}));
            BuiltObject& sprite = m_Objects[source.sprite];
            sprite.fields.push_back(MakeField("m_Rect", rectValue));
            sprite.fields.push_back(MakeField("m_Offset", TupleValue({FloatValue(pivotX - rect[2] * 0.5f), FloatValue(pivotY - rect[3] * 0.5f)})));
            sprite.fields.push_back(MakeField("m_PixelsToUnits", FloatValue(ppu)));
            sprite.fields.push_back(MakeField("m_RD", renderData));
        }
        return true;
    }

    bool ReadScenes()
    {
        for (size_t i = 0; i < m_ScenePaths.size(); ++i)
        {
            const std::string& relative = m_ScenePaths[i].first;
            if (relative.find("..") != std::string::npos || relative[0] == '/')
                return FailAt(m_ProjectPath, m_ScenePaths[i].second, "a scene path stays inside the assets folder");
            Scene scene;
            scene.sourcePath = m_Options.assetsFolder + "/" + relative;
            SourceDocument document;
            std::string error;
            if (!fs::is_regular_file(scene.sourcePath))
                return FailAt(m_ProjectPath, m_ScenePaths[i].second, "the scene " + relative + " does not exist");
            if (!ReadSourceDocument(scene.sourcePath, document, error))
                return Fail(error);
            m_Scenes.push_back(std::move(scene));
            if (!MakeSceneObjects(int(i), document))
                return false;
        }
        return true;
    }

    // A particle system plays into its game object's particle renderer; without one nothing it
    // emits is ever drawn, which is legal data but never what a source means.
    void WarnOfUndrawnParticles(const std::string& path, const SourceBlock& block, const SceneGameObject& entry) const
    {
        bool particles = false;
        bool renderer = false;
        for (size_t component : entry.components)
        {
            particles = particles || m_Objects[component].classID == kParticleSystemClassID;
            renderer = renderer || m_Objects[component].classID == kParticleSystemRendererClassID;
        }
        if (particles && !renderer)
            fprintf(stderr, "zolva-bundle-builder: warning: %s\n",
                    SourceError(path, block.line, "the particle system of \"" + block.name +
                                                      "\" has no ParticleSystemRenderer: nothing it emits is drawn").c_str());
    }

    // The game objects of a scene, or of a prefab when prefabIndex is given (sceneIndex is then -1).
    bool MakeSceneObjects(int sceneIndex, const SourceDocument& document, int prefabIndex = -1)
    {
        Scene& scene = prefabIndex >= 0 ? m_Prefabs[size_t(prefabIndex)].objects : m_Scenes[size_t(sceneIndex)];
        const std::string& path = scene.sourcePath;
        std::vector<const SourceBlock*> managerBlocks;
        for (const SourceBlock& block : document.blocks)
        {
            if (block.keyword == "manager" && prefabIndex >= 0)
                return FailAt(path, block.line, "a prefab holds gameobject blocks only");
            if (block.keyword == "manager")
            {
                if (!CheckBlockShape(path, block, true, false))
                    return false;
                managerBlocks.push_back(&block);
                continue;
            }
            if (block.keyword != "gameobject")
                return FailAt(path, block.line, "unknown block '" + block.keyword + "' (a scene holds gameobject and manager blocks)");
            if (!CheckBlockShape(path, block, false, true))
                return false;
            if (scene.gameObjects.count(block.name) != 0)
                return FailAt(path, block.line, "a second game object named \"" + block.name + "\"");
            SceneGameObject entry;
            entry.object = Produce(kGameObjectClassID, path, block.line, sceneIndex);
            m_Objects[entry.object].prefab = prefabIndex;
            if (!TakeFields(path, block, {"m_Component"}, m_Objects[entry.object]))
                return false;
            if (block.FindField("m_Name") == nullptr)
                m_Objects[entry.object].fields.push_back(MakeField("m_Name", StringValue(block.name)));
            // A game object a scene describes is active unless it says otherwise.
            if (block.FindField("m_IsActive") == nullptr)
            {
                SourceValue active;
                active.kind = SourceValue::kBool;
                active.text = "true";
                m_Objects[entry.object].fields.push_back(MakeField("m_IsActive", active));
            }

            for (const SourceBlock& child : block.children)
            {
                if (child.keyword != "component")
                    return FailAt(path, child.line, "unknown block '" + child.keyword + "' (a game object holds component blocks)");
                if (!CheckBlockShape(path, child, true, false))
                    return false;
                const int classID = BlockClass(path, child, kComponentClassID, "a component class");
                if (classID < 0)
                    return false;
                if (entry.components.empty() != Object::IsDerivedFromClassID(classID, kTransformClassID))
                    return FailAt(path, child.line, entry.components.empty() ? "the first component of a game object is its Transform"
                                                                             : "a game object has one Transform");
                const size_t component = Produce(classID, path, child.line, sceneIndex);
                m_Objects[component].prefab = prefabIndex;
                if (!TakeFields(path, child, {"m_GameObject", "m_Children"}, m_Objects[component]))
                    return false;
                m_Objects[component].fields.push_back(MakeField("m_GameObject", ObjectValue(m_Objects[entry.object].instanceID)));
                entry.components.push_back(component);
            }
            if (entry.components.empty())
                return FailAt(path, block.line, "the game object \"" + block.name + "\" has no Transform component");
            WarnOfUndrawnParticles(path, block, entry);
            scene.gameObjects.emplace(block.name, std::move(entry));
        }
        // The scene's own managers (render settings and the like), stored with its objects.
        std::vector<size_t> sceneManagers;
        if (prefabIndex < 0 && !MakeSlotManagers(path, managerBlocks, kGameManagerSlotFirstLevelManager, kGameManagerSlotCount,
                                                 kLevelGameManagerClassID, "a scene's manager class", sceneIndex, sceneManagers))
            return false;

        // The component lists, and each transform's children from the fathers the sources name.
        std::map<size_t, std::vector<size_t>> children;
        std::vector<std::pair<int, const SceneGameObject*>> ordered;
        for (const std::pair<const std::string, SceneGameObject>& named : scene.gameObjects)
            ordered.emplace_back(m_Objects[named.second.object].line, &named.second);
        std::sort(ordered.begin(), ordered.end(),
                  [](const std::pair<int, const SceneGameObject*>& a, const std::pair<int, const SceneGameObject*>& b) { return a.first < b.first; });
        for (const std::pair<int, const SceneGameObject*>& item : ordered)
        {
            const SceneGameObject& gameObject = *item.second;
            SourceValue list;
            list.kind = SourceValue::kList;
            for (size_t component : gameObject.components)
            {
                SourceValue pair;
                pair.kind = SourceValue::kTuple;
                SourceValue classID;
                classID.kind = SourceValue::kNumber;
                classID.text = std::to_string(m_Objects[component].classID);
                pair.items.push_back(classID);
                pair.items.push_back(ObjectValue(m_Objects[component].instanceID));
                list.items.push_back(pair);
            }
            m_Objects[gameObject.object].fields.push_back(MakeField("m_Component", list));

            const size_t transform = gameObject.components[0];
            for (const SourceField& field : m_Objects[transform].fields)
            {
                if (field.name != "m_Father" || field.value.kind == SourceValue::kNull)
                    continue;
                if (field.value.kind != SourceValue::kReference)
                    return FailAt(path, field.line, "'m_Father' takes a reference to a game object (@\"Name\") or null");
                std::map<std::string, SceneGameObject>::const_iterator father = scene.gameObjects.find(field.value.text);
                if (father == scene.gameObjects.end())
                    return FailAt(path, field.line, "no game object named \"" + field.value.text + "\" in this " +
                                                        (prefabIndex >= 0 ? "prefab" : "scene"));
                // A chain of fathers that comes back to this object would never reach a root.
                const SceneGameObject* step = &father->second;
                for (size_t hops = 0; hops <= scene.gameObjects.size(); ++hops)
                {
                    if (step == &gameObject)
                        return FailAt(path, field.line, "the parents of \"" + field.value.text + "\" lead back to itself");
                    const SourceField* next = m_Objects[step->components[0]].FindField("m_Father");
                    if (next == nullptr || next->value.kind != SourceValue::kReference)
                        break;
                    std::map<std::string, SceneGameObject>::const_iterator up = scene.gameObjects.find(next->value.text);
                    if (up == scene.gameObjects.end())
                        break;
                    step = &up->second;
                }
                children[father->second.components[0]].push_back(transform);
            }
        }
        for (const std::pair<const size_t, std::vector<size_t>>& entry : children)
        {
            SourceValue list;
            list.kind = SourceValue::kList;
            for (size_t child : entry.second)
                list.items.push_back(ObjectValue(m_Objects[child].instanceID));
            m_Objects[entry.first].fields.push_back(MakeField("m_Children", list));
        }
        return true;
    }

    // Every project-wide manager whose class exists, in slot order, with the fields the project
    // file gives it; the scripting manager and the build settings also get the build's lists.
    bool MakeManagers()
    {
        std::vector<const SourceBlock*> blocks;
        for (const SourceBlock& block : m_Project.blocks)
        {
            if (block.keyword == "manager")
                blocks.push_back(&block);
        }
        if (!MakeSlotManagers(m_ProjectPath, blocks, 0, kGameManagerSlotFirstLevelManager, kGlobalGameManagerClassID,
                              "a project-wide manager class", -1, m_Managers))
            return false;
        for (size_t index : m_Managers)
        {
            const int classID = m_Objects[index].classID;
            if (classID == MonoManager::kClassID)
                AddBuildListField(index, "m_AssemblyNames", "m_Scripts");
            else if (Object::ClassIDToString(classID) == std::string("BuildSettings"))
            {
                AddBuildListField(index, "scenes", nullptr);
                // The player compares the project's engine version with old releases (focus
                // messages), so a build records the engine it was made for.
                if (m_Objects[index].FindField("m_Version") == nullptr)
                    m_Objects[index].fields.push_back(MakeField("m_Version", StringValue(GetEngineVersion())));
            }
        }
        return true;
    }

    // The managers of the game-manager slots [firstSlot, endSlot) whose classes exist, in slot
    // order, each with the fields of the block naming its class (defaults without one), appended
    // to made. A block of a class of no slot in the range, or a second block of a class, is refused.
    bool MakeSlotManagers(const std::string& path, const std::vector<const SourceBlock*>& sourceBlocks, int firstSlot,
                          int endSlot, int baseClassID, const char* what, int scene, std::vector<size_t>& made)
    {
        const GameManagerTable& table = GetGameManagerTable();
        std::map<int, const SourceBlock*> blocks;
        for (const SourceBlock* block : sourceBlocks)
        {
            const int classID = BlockClass(path, *block, baseClassID, what);
            if (classID < 0)
                return false;
            bool seated = false;
            for (int slot = firstSlot; slot < endSlot; ++slot)
                seated = seated || table.classIDs[slot] == classID;
            if (!seated)
                return FailAt(path, block->line, block->className + " has no slot of the game-manager table");
            if (!blocks.emplace(classID, block).second)
                return FailAt(path, block->line, "a second block for the manager " + block->className);
        }

        for (int slot = firstSlot; slot < endSlot; ++slot)
        {
            const int classID = table.classIDs[slot];
            const ClassRecord* record = classID < 0 ? nullptr : Object::GetClassRecord(classID);
            if (record == nullptr || record->isAbstract || record->factory == nullptr)
                continue;
            std::map<int, const SourceBlock*>::const_iterator block = blocks.find(classID);
            const size_t index = Produce(classID, path, block != blocks.end() ? block->second->line : 0, scene);
            if (block != blocks.end() && !TakeFields(path, *block->second, {}, m_Objects[index]))
                return false;
            made.push_back(index);
        }
        return true;
    }

    // The build block's lists go to the managers that store them, unless the manager's block
    // gives them itself.
    void AddBuildListField(size_t index, const char* listField, const char* scriptsField)
    {
        BuiltObject& built = m_Objects[index];
        if (built.FindField(listField) == nullptr)
        {
            SourceValue list;
            list.kind = SourceValue::kList;
            const std::vector<std::pair<std::string, int>>& names = scriptsField != nullptr ? m_Assemblies : m_ScenePaths;
            for (const std::pair<std::string, int>& name : names)
                list.items.push_back(StringValue(name.first));
            built.fields.push_back(MakeField(listField, list));
        }
        if (scriptsField != nullptr && built.FindField(scriptsField) == nullptr)
        {
            SourceValue list;
            list.kind = SourceValue::kList;
            for (size_t asset : m_Assets)
            {
                if (m_Objects[asset].classID == Object::StringToClassID(kMonoScriptClassName))
                    list.items.push_back(ObjectValue(m_Objects[asset].instanceID));
            }
            built.fields.push_back(MakeField(scriptsField, list));
        }
    }

    // The built-in resource file's rows whose classes exist and can be described by name alone,
    // and the engine shaders whose texts the engine ships.
    bool MakeBuiltinResources()
    {
        size_t count = 0;
        const BuiltinResourceRow* rows = GetBuiltinResourceRows(count);
        const int scriptClassID = Object::StringToClassID(kMonoScriptClassName);
        const int shaderClassID = Object::StringToClassID(kShaderClassName);
        const BuiltinResourceRow* spriteMaterialRow = nullptr;
        const BuiltinResourceRow* skinRow = nullptr;
        for (size_t i = 0; i < count; ++i)
        {
            if (strcmp(rows[i].name, kDefaultSkinName) == 0)
            {
                skinRow = &rows[i];
                continue;
            }
            if (shaderClassID >= 0 && strcmp(rows[i].className, kShaderClassName) == 0)
            {
                const std::string path = std::string(ZOLVA_BUILTIN_SHADERS_DIR) + "/" + rows[i].name;
                std::string shaderText;
                const FileBytes result = ReadWholeFile(path, shaderText);
                if (result == FileBytes::kUnreadable)
                    return Fail(path + ": cannot be read");
                if (result != FileBytes::kRead)
                    continue;
                BuiltObject& shader = AddBuiltin(shaderClassID, rows[i]);
                shader.fields.push_back(MakeField("m_Script", StringValue(shaderText)));
                if (strcmp(rows[i].name, kFontShaderName) == 0)
                    m_FontShader = shader.instanceID;
                if (strcmp(rows[i].name, kSpriteShaderName) == 0)
                    m_SpriteShader = shader.instanceID;
                continue;
            }
            if (strcmp(rows[i].name, kSpriteMaterialName) == 0)
            {
                spriteMaterialRow = &rows[i];
                continue;
            }
            if (strcmp(rows[i].className, kFontClassName) == 0)
            {
                if (!MakeBuiltinFont(rows, count, rows[i]))
                    return false;
                continue;
            }
            if (strcmp(rows[i].name, kQuadMeshName) == 0 && Object::StringToClassID(kMeshClassName) >= 0)
            {
                AddBuiltin(Object::StringToClassID(kMeshClassName), rows[i]);
                MeshSource quad = MakeUnitQuadSource();
                quad.mesh = m_Builtins.back();
                m_Meshes.push_back(std::move(quad));
                continue;
            }
            if (scriptClassID < 0 || strcmp(rows[i].className, kMonoScriptClassName) != 0)
                continue;
            BuiltObject& built = AddBuiltin(scriptClassID, rows[i]);
            built.fields.push_back(MakeField("m_ClassName", StringValue(rows[i].name)));
            built.fields.push_back(MakeField("m_Namespace", StringValue("ZolvaEngine")));
            built.fields.push_back(MakeField("m_AssemblyName", StringValue("ZolvaEngine.dll")));
            if (strcmp(rows[i].name, kSkinScriptName) == 0)
                m_SkinScript = m_Builtins.back();
        }
        if (skinRow != nullptr && m_SkinScript != kNoObject)
        {
            const InstanceID script = m_Objects[m_SkinScript].instanceID;
            BuiltObject& skin = AddBuiltin(MonoBehaviour::kClassID, *skinRow);
            SourceValue enabled;
            enabled.kind = SourceValue::kBool;
            enabled.text = "true";
            skin.fields.push_back(MakeField("m_Enabled", enabled));
            skin.fields.push_back(MakeField("m_Script", ObjectValue(script)));
            for (size_t builtin : m_Builtins)
            {
                if (m_Objects[builtin].name == kBuiltinFontName && m_Objects[builtin].classID == Object::StringToClassID(kFontClassName))
                    skin.fields.push_back(MakeField("m_Font", ObjectValue(m_Objects[builtin].instanceID)));
            }
        }
        // The sprite renderers' default material draws with the engine's sprite shader; the
        // renderers hand it their textures.
        if (spriteMaterialRow != nullptr && m_SpriteShader != 0)
        {
            BuiltObject& material = AddBuiltin(Object::StringToClassID(kMaterialClassName), *spriteMaterialRow);
            material.fields.push_back(MakeField("m_Shader", ObjectValue(m_SpriteShader)));
        }
        return true;
    }

    // The UI shaders as project assets, each entered in the script mapper under its name, unless
    // the script mapper's block gives its map itself.
    bool MakeUIShaders()
    {
        const int shaderClassID = Object::StringToClassID(kShaderClassName);
        const int mapperClassID = Object::StringToClassID(kScriptMapperClassName);
        const std::vector<size_t>::const_iterator mapper = std::find_if(
            m_Managers.begin(), m_Managers.end(), [&](size_t index) { return m_Objects[index].classID == mapperClassID; });
        if (shaderClassID < 0 || mapper == m_Managers.end() || m_Objects[*mapper].FindField(kScriptMapperShadersField) != nullptr)
            return true;
        const size_t mapperIndex = *mapper;
        std::vector<SourceValue> entries;
        for (const auto& shader : kUIShaders)
        {
            const std::string path = std::string(ZOLVA_BUILTIN_SHADERS_DIR) + "/" + shader.file;
            std::string shaderText;
            if (ReadWholeFile(path, shaderText) != FileBytes::kRead)
                return Fail(path + ": cannot be read");
            const size_t index = MakeNamedAsset(shaderClassID, shader.name, 0);
            m_Objects[index].fields.push_back(MakeField("m_Script", StringValue(shaderText)));
            // Parsed by the player, which has a device to check its programs against.
            m_MadeAssets.insert(index);
            entries.push_back(TupleValue({ObjectValue(m_Objects[index].instanceID), StringValue(shader.name)}));
        }
        m_Objects[mapperIndex].fields.push_back(MakeField(kScriptMapperShadersField, TupleValue({ListValue(entries)})));
        return true;
    }

    // The engine's font, over the free font file the build names, with the texture and material
    // rows of its name.
    bool MakeBuiltinFont(const BuiltinResourceRow* rows, size_t count, const BuiltinResourceRow& fontRow)
    {
        const int fontClassID = Object::StringToClassID(kFontClassName);
        if (fontClassID < 0)
            return true;
        const BuiltinResourceRow* textureRow = nullptr;
        const BuiltinResourceRow* materialRow = nullptr;
        for (size_t i = 0; i < count; ++i)
        {
            if (strcmp(rows[i].name, fontRow.name) != 0)
                continue;
            if (strcmp(rows[i].className, kTexture2DClassName) == 0)
                textureRow = &rows[i];
            else if (strcmp(rows[i].className, kMaterialClassName) == 0)
                materialRow = &rows[i];
        }
        if (textureRow == nullptr || materialRow == nullptr)
            return Fail(std::string("the built-in font ") + fontRow.name + " has no texture or material row");
        FontAssets assets;
        if (ReadWholeFile(ZOLVA_BUILTIN_FONT_FILE, assets.bytes) != FileBytes::kRead)
            return Fail(std::string(ZOLVA_BUILTIN_FONT_FILE) + ": cannot be read");
        AddBuiltin(fontClassID, fontRow);
        assets.font = m_Builtins.back();
        m_Objects[assets.font].fields.push_back(MakeField("m_FontNames", ListValue({StringValue("Arial")})));
        m_Objects[assets.font].fields.push_back(MakeField("m_FontSize", NumberValue(kDefaultFontSize)));
        AddBuiltin(Object::StringToClassID(kTexture2DClassName), *textureRow);
        assets.texture = m_Builtins.back();
        AddBuiltin(Object::StringToClassID(kMaterialClassName), *materialRow);
        assets.material = m_Builtins.back();
        m_Fonts.push_back(std::move(assets));
        return true;
    }

    // Each font takes its bytes and its texture and material; the material draws the texture with
    // the engine's font shader.
    bool DressFonts()
    {
        if (m_Fonts.empty())
            return true;
        if (m_FontShader == 0)
            return Fail(std::string("the engine's font shader ") + kFontShaderName + " is missing");
        for (const FontAssets& assets : m_Fonts)
        {
            BuiltObject& font = m_Objects[assets.font];
            font.fields.push_back(MakeField("m_FontData", StringValue(assets.bytes)));
            font.fields.push_back(MakeField("m_ConvertCase", NumberValue("-2")));
            font.fields.push_back(MakeField("m_Texture", ObjectValue(m_Objects[assets.texture].instanceID)));
            font.fields.push_back(MakeField("m_DefaultMaterial", ObjectValue(m_Objects[assets.material].instanceID)));
            const BuiltObject& texture = m_Objects[assets.texture];
            // The material's one saved texture slot: "_MainTex" showing the font's texture.
            const SourceValue placement = TupleValue({ObjectValue(texture.instanceID), TupleValue({NumberValue("1"), NumberValue("1")}),
                                                      TupleValue({NumberValue("0"), NumberValue("0")})});
            const SourceValue mainTexture = TupleValue({TupleValue({StringValue("_MainTex")}), placement});
            SourceValue savedProperties;
            savedProperties.kind = SourceValue::kStruct;
            savedProperties.fields.emplace_back("m_TexEnvs", ListValue({mainTexture}));
            BuiltObject& material = m_Objects[assets.material];
            material.fields.push_back(MakeField("m_Shader", ObjectValue(m_FontShader)));
            material.fields.push_back(MakeField("m_SavedProperties", savedProperties));
        }
        return true;
    }

    // A built-in resource object of the class, named after the row and at its local identifier.
    BuiltObject& AddBuiltin(int classID, const BuiltinResourceRow& row)
    {
        const size_t index = Produce(classID, kBuiltinResourcesFileName, 0, -1);
        BuiltObject& built = m_Objects[index];
        built.object->SetName(row.name);
        built.name = row.name;
        built.fields.push_back(MakeField("m_Name", StringValue(row.name)));
        built.pathID = row.localFileID;
        m_Builtins.push_back(index);
        return built;
    }

    // Files and path IDs: managers, then the first scene, in "mainData"; each later scene in
    // "level<N-1>"; a shared-assets file per scene, led by its preload list.
    bool PlaceObjects()
    {
        for (size_t i = 0; i < m_Scenes.size(); ++i)
        {
            OutputFile scene;
            scene.name = i == 0 ? "mainData" : "level" + std::to_string(i - 1);
            m_Files.push_back(scene);
            OutputFile shared;
            shared.name = "sharedassets" + std::to_string(i) + ".assets";
            m_Files.push_back(shared);
        }
        OutputFile builtin;
        builtin.name = kBuiltinResourcesPath;
        m_Files.push_back(builtin);
        m_BuiltinFileIndex = int(m_Files.size() - 1);

        for (size_t index : m_Managers)
            Place(index, 0);
        for (size_t i = 0; i < m_Objects.size(); ++i)
        {
            if (m_Objects[i].scene >= 0)
                Place(i, m_Objects[i].scene * 2);
        }
        for (size_t i = 0; i < m_Scenes.size(); ++i)
        {
            const size_t preload = Produce(PreloadData::kClassID, m_Scenes[i].sourcePath, 0, int(i));
            m_Preloads.push_back(preload);
            Place(preload, int(i) * 2 + 1);
        }
        for (size_t index : m_Builtins)
        {
            m_Objects[index].fileIndex = m_BuiltinFileIndex;
            m_Files[size_t(m_BuiltinFileIndex)].objects.push_back(index);
        }
        return true;
    }

    // Assets and prefab objects go into the shared file of the first scene that reaches them
    // (the managers count as the first scene's), so that loading a scene reads only what it and
    // the scenes before it use. What no scene reaches, such as assets only loaded by name at run
    // time, goes with the first scene's. References are followed once the objects are filled.
    bool PlaceAssets()
    {
        std::vector<size_t> placed;
        for (size_t index : m_Assets)
            placed.push_back(index);
        for (const Prefab& prefab : m_Prefabs)
            placed.insert(placed.end(), prefab.made.begin(), prefab.made.end());

        std::map<InstanceID, size_t> byInstanceID;
        for (size_t i = 0; i < m_Objects.size(); ++i)
            byInstanceID[m_Objects[i].instanceID] = i;
        std::vector<int> firstScene(m_Objects.size(), -1);
        for (size_t scene = 0; scene < m_Scenes.size(); ++scene)
        {
            std::vector<size_t> roots;
            for (size_t i = 0; i < m_Objects.size(); ++i)
            {
                if (m_Objects[i].scene == int(scene))
                    roots.push_back(i);
            }
            if (scene == 0)
            {
                for (size_t index : m_Managers)
                {
                    if (m_Objects[index].classID != Object::StringToClassID(kResourceManagerClassName))
                        roots.push_back(index);
                }
            }
            ReachedObjects reached(byInstanceID);
            for (size_t root : roots)
                reached.Walk(m_Objects[root].object);
            for (size_t index : reached.Indices())
            {
                if (firstScene[index] < 0)
                    firstScene[index] = int(scene);
            }
        }
        for (size_t index : placed)
            Place(index, std::max(firstScene[index], 0) * 2 + 1);
        return true;
    }

    void Place(size_t index, int fileIndex)
    {
        OutputFile& file = m_Files[size_t(fileIndex)];
        m_Objects[index].fileIndex = fileIndex;
        m_Objects[index].pathID = int64_t(file.objects.size() + 1);
        file.objects.push_back(index);
    }

    bool ResolveReference(const BuiltObject& from, const SourceValue& reference, const std::string& storedClass, int32_t& instanceID,
                          std::string& message)
    {
        const std::string targetClass = EngineClassOfReference(storedClass);
        const int targetClassID = Object::StringToClassID(targetClass.c_str());
        if (targetClassID < 0)
        {
            message = "references to " + targetClass + " cannot be given";
            return false;
        }
        const bool sceneTarget = targetClassID == kGameObjectClassID || Object::IsDerivedFromClassID(targetClassID, kComponentClassID) ||
                                 targetClassID == kObjectClassID;
        // Names resolve among the objects of the scene or prefab the referring object belongs to,
        // then among the prefabs.
        Scene* own = from.scene >= 0 ? &m_Scenes[size_t(from.scene)] : from.prefab >= 0 ? &m_Prefabs[size_t(from.prefab)].objects : nullptr;
        if (sceneTarget && own != nullptr)
        {
            const SceneGameObject* found = nullptr;
            std::map<std::string, SceneGameObject>::const_iterator named = own->gameObjects.find(reference.text);
            if (named != own->gameObjects.end())
                found = &named->second;
            else
                found = FindPrefabRoot(reference.text, *own);
            if (found != nullptr)
            {
                // A script class (the field's own, the one after the colon, or both) takes the first
                // behaviour whose script is of that class or derived from it.
                int wanted = targetClassID;
                std::vector<std::string> scriptClasses;
                if (storedClass != "$" + targetClass && storedClass.size() > 1 && storedClass[0] == '$')
                    scriptClasses.push_back(storedClass.substr(1));
                if (!reference.member.empty())
                {
                    wanted = Object::StringToClassID(reference.member.c_str());
                    if (wanted < 0 && Object::IsDerivedFromClassID(MonoBehaviour::kClassID, targetClassID))
                    {
                        wanted = MonoBehaviour::kClassID;
                        scriptClasses.push_back(reference.member);
                    }
                    else if (wanted < 0 || !Object::IsDerivedFromClassID(wanted, targetClassID))
                    {
                        message = reference.member + " is not a " + (scriptClasses.empty() ? targetClass : scriptClasses.front());
                        return false;
                    }
                }
                if (wanted == kGameObjectClassID || (wanted == kObjectClassID && reference.member.empty()))
                {
                    instanceID = m_Objects[found->object].instanceID;
                    return true;
                }
                for (size_t component : found->components)
                {
                    if (Object::IsDerivedFromClassID(m_Objects[component].classID, wanted) && IsOfScriptClasses(component, scriptClasses))
                    {
                        instanceID = m_Objects[component].instanceID;
                        return true;
                    }
                }
                message = "the game object \"" + reference.text + "\" has no " +
                          (scriptClasses.empty() ? std::string(Object::ClassIDToString(wanted)) : scriptClasses.back());
                if (scriptClasses.size() > 1)
                    message += " that is a " + scriptClasses.front();
                return false;
            }
            if (targetClassID != kObjectClassID)
            {
                message = "no game object named \"" + reference.text + "\" in this " + (from.prefab >= 0 ? "prefab" : "scene") + " and no prefab of that name";
                return false;
            }
        }
        for (size_t asset : m_Assets)
        {
            const BuiltObject& built = m_Objects[asset];
            if (built.name != reference.text || !Object::IsDerivedFromClassID(built.classID, targetClassID) ||
                (!reference.member.empty() && reference.member != Object::ClassIDToString(built.classID)))
                continue;
            instanceID = built.instanceID;
            if (own != nullptr)
            {
                std::vector<size_t>& used = own->usedAssets;
                if (std::find(used.begin(), used.end(), asset) == used.end())
                    used.push_back(asset);
            }
            return true;
        }
        // The engine's built-in resources, by their row names ("Sprites-Default.mat").
        for (size_t builtin : m_Builtins)
        {
            const BuiltObject& built = m_Objects[builtin];
            if (built.name == reference.text && Object::IsDerivedFromClassID(built.classID, targetClassID))
            {
                instanceID = built.instanceID;
                return true;
            }
        }
        message = "no " + targetClass + " named \"" + reference.text + "\"";
        return false;
    }

    // The root of the prefab of that name, noted as used by the scene or prefab user; null when
    // no prefab has the name.
    const SceneGameObject* FindPrefabRoot(const std::string& name, Scene& user)
    {
        for (size_t i = 0; i < m_Prefabs.size(); ++i)
        {
            if (m_Prefabs[i].name != name)
                continue;
            if (std::find(user.usedPrefabs.begin(), user.usedPrefabs.end(), int(i)) == user.usedPrefabs.end())
                user.usedPrefabs.push_back(int(i));
            return &m_Prefabs[i].objects.gameObjects.at(m_Prefabs[i].root);
        }
        return nullptr;
    }

    // Whether a component's script is of each of the classes named, itself or by derivation. The
    // script is found through the component's source, since the component may not be filled yet;
    // the project's script assets are filled and bound to their classes before any scene or prefab
    // object.
    bool IsOfScriptClasses(size_t component, const std::vector<std::string>& scriptClasses) const
    {
        if (scriptClasses.empty())
            return true;
        const SourceField* scriptField = m_Objects[component].FindField("m_Script");
        if (scriptField == nullptr || scriptField->value.kind != SourceValue::kReference)
            return false;
        ScriptingClass* scriptClass = nullptr;
        for (size_t asset : m_Assets)
        {
            const BuiltObject& built = m_Objects[asset];
            if (built.name == scriptField->value.text && built.classID == MonoScript::kClassID)
                scriptClass = static_cast<MonoScript*>(built.object)->GetClass();
        }
        for (const std::string& wanted : scriptClasses)
        {
            ScriptingClass* klass = scriptClass;
            while (klass != nullptr && wanted != ScriptingClassGetName(klass))
                klass = ScriptingClassGetParent(klass);
            if (klass == nullptr)
                return false;
        }
        return true;
    }

    // A script field stores its reference's managed class after a '$': an engine class goes by its
    // own name, a script class is the behaviour that holds it, and no class at all is any object.
    static std::string EngineClassOfReference(const std::string& storedClass)
    {
        if (storedClass.empty() || storedClass[0] != '$')
            return storedClass;
        const std::string managed = storedClass.substr(1);
        if (managed.empty())
            return "Object";
        return Object::StringToClassID(managed.c_str()) >= 0 ? managed : "MonoBehaviour";
    }

    // Each object takes its source fields through the engine's checked read of a stored object
    // holding just those fields.
    // The managers first: the scripting manager then opens the build's assemblies, so script
    // components bind to their classes as they are filled, as they do when the player loads them.
    bool FillObjects()
    {
        BuilderLocationConverter converter(m_Objects, m_Files);
        ScopedLocationConverter installed(&converter);
        for (size_t index : m_Managers)
        {
            if (!FillObject(m_Objects[index]))
                return false;
        }
        if (!StartScripting())
            return false;
        // The prefabs' objects last: their scripts are project assets, which find their classes
        // as they are filled, wherever the prefab blocks stand in the project file.
        std::vector<size_t> order;
        for (int pass = 0; pass < 2; ++pass)
        {
            for (size_t i = 0; i < m_Objects.size(); ++i)
            {
                if ((m_Objects[i].prefab >= 0) == (pass == 1))
                    order.push_back(i);
            }
        }
        // The script components of scenes and prefabs take their scripts before any of their
        // script fields is filled: a field may refer to a behaviour that stands later in its file,
        // whose managed instance must exist by then. Assets are filled whole, before they awaken.
        std::vector<size_t> behaviours;
        for (size_t i : order)
        {
            BuiltObject& built = m_Objects[i];
            if (built.classID == PreloadData::kClassID || std::find(m_Managers.begin(), m_Managers.end(), i) != m_Managers.end())
                continue;
            const bool asset = std::find(m_Assets.begin(), m_Assets.end(), i) != m_Assets.end();
            if (built.classID == MonoBehaviour::kClassID && !asset)
            {
                bool scriptFieldsLeft = false;
                if (!FillNativeBehaviourFields(built, scriptFieldsLeft))
                    return false;
                if (scriptFieldsLeft)
                    behaviours.push_back(i);
            }
            else if (!FillObject(built))
                return false;
            if (IsFontTexture(i) &&
                !static_cast<Texture2D*>(built.object)->InitTexture(kFontTextureSize, kFontTextureSize, kTexFormatAlpha8, 0, 1))
                return FailAt(built.path, built.line, "the font's texture could not be made");
            const PictureAsset* picture = FindPicture(i);
            if (picture != nullptr && !DecodePicture(*picture, built))
                return false;
            const MeshSource* mesh = FindMesh(i);
            std::string meshError;
            int meshLine = built.line;
            if (mesh != nullptr && !ApplyMeshSource(*mesh, *static_cast<Mesh*>(built.object), meshError, meshLine))
                return FailAt(built.path, meshLine, meshError);
            // Assets awaken as loading awakens them (a script asset finds its class, a font opens
            // its file); scene objects and managers stay asleep, since awakening them would start
            // them. The textures and materials made for fonts and the picture textures stay asleep
            // too: a texture would upload to a device the builder has none of.
            if (asset && m_MadeAssets.count(i) == 0 && picture == nullptr)
            {
                const size_t errorsBefore = m_LoggedErrors->size();
                built.object->AwakeAfterLoad(kDefaultAwakeFromLoad);
                if (m_LoggedErrors->size() != errorsBefore)
                    return FailAt(built.path, built.line, "the engine refused this object: " + m_LoggedErrors->at(errorsBefore));
            }
            // The default skin's script finds its class before the skin is filled.
            if (i == m_SkinScript)
                built.object->AwakeAfterLoad(kDefaultAwakeFromLoad);
            if (built.classID == MonoBehaviour::kClassID && static_cast<MonoBehaviour*>(built.object)->GetInstance() == nullptr)
            {
                const SourceField* script = built.FindField("m_Script");
                return FailAt(built.path, script != nullptr ? script->line : built.line,
                              "the script of this behaviour names no class of the build's assemblies");
            }
        }
        for (size_t i : behaviours)
        {
            if (!FillObjectFields(m_Objects[i], m_Objects[i].fields))
                return false;
        }
        // The preload lists are what the scenes' references used.
        for (size_t i = 0; i < m_Preloads.size(); ++i)
        {
            SourceValue list;
            list.kind = SourceValue::kList;
            std::vector<size_t> preloaded = m_Scenes[i].usedAssets;
            std::set<int> visited;
            for (int prefab : m_Scenes[i].usedPrefabs)
                AddPrefabToPreload(prefab, preloaded, visited);
            for (size_t asset : preloaded)
                list.items.push_back(ObjectValue(m_Objects[asset].instanceID));
            m_Objects[m_Preloads[i]].fields.push_back(MakeField("m_Assets", list));
            if (!FillObject(m_Objects[m_Preloads[i]]))
                return false;
        }
        return true;
    }

    // The managed runtime starts once per process, over the folder holding the assemblies.
    bool StartScripting()
    {
        if (!IsScriptingRuntimeInitialized())
        {
            const char* argv[] = {"zolva-bundle-builder"};
            if (!InitializeScriptingRuntime(m_Options.managedFolder.c_str(), m_Options.managedFolder.c_str(), 1, argv))
                return Fail("the managed runtime could not start over " + m_Options.managedFolder);
        }
        else if (m_Options.managedFolder != ScriptingGetDataFolder())
            return Fail("the managed runtime of this process already runs over " + std::string(ScriptingGetDataFolder()));
        for (size_t index : m_Managers)
        {
            if (m_Objects[index].classID != MonoManager::kClassID)
                continue;
            SetGameManagerAt(kGameManagerSlotMonoManager, m_Objects[index].object);
            m_ScriptingManagerSeated = true;
            // What the manager reports about the engine's own assembly is the player's start-up
            // output too, not a fault of the sources.
            const size_t errorsBefore = m_LoggedErrors->size();
            m_Objects[index].object->AwakeAfterLoad(kDefaultAwakeFromLoad);
            m_LoggedErrors->resize(errorsBefore);
        }
        return true;
    }

    // A script component's stored layout depends on its script: the fields its class stores
    // natively (the script among them) go first, then every field against the layout the bound
    // script gives.
    bool FillObject(BuiltObject& built)
    {
        if (built.classID != MonoBehaviour::kClassID)
            return FillObjectFields(built, built.fields);
        bool scriptFieldsLeft = false;
        return FillNativeBehaviourFields(built, scriptFieldsLeft) && (!scriptFieldsLeft || FillObjectFields(built, built.fields));
    }

    // The fields a script component's class stores natively, binding its script; scriptFieldsLeft
    // tells whether the source gives script fields too.
    bool FillNativeBehaviourFields(BuiltObject& built, bool& scriptFieldsLeft)
    {
        TypeTree nativeTree;
        GenerateTypeTreeForObject(*built.object, nativeTree, 0);
        std::vector<SourceField> native;
        for (const SourceField& field : built.fields)
        {
            for (TypeTreeIterator child = nativeTree.Root().FirstChild(); !child.IsNull(); child = child.NextSibling())
            {
                if (field.name == child.GetName())
                {
                    native.push_back(field);
                    break;
                }
            }
        }
        scriptFieldsLeft = native.size() != built.fields.size();
        return FillObjectFields(built, native);
    }

    bool FillObjectFields(BuiltObject& built, const std::vector<SourceField>& fields)
    {
        if (fields.empty())
            return true;
        FieldEncoder encoder([this, &built](const SourceValue& reference, const std::string& targetClass, int32_t& instanceID,
                                            std::string& message) {
            return ResolveReference(built, reference, targetClass, instanceID, message);
        });
        TypeTree classTree;
        GenerateTypeTreeForObject(*built.object, classTree, 0);
        TypeTree storedTree;
        std::vector<uint8_t> bytes;
        std::string message;
        int line = 0;
        std::string owner;
        if (built.classID == MonoBehaviour::kClassID && static_cast<MonoBehaviour*>(built.object)->GetInstance() != nullptr)
            owner = "the script " + static_cast<MonoBehaviour*>(built.object)->GetScriptFullName();
        if (!encoder.EncodeObject(classTree, fields, storedTree, bytes, message, line, owner))
            return FailAt(built.path, line != 0 ? line : built.line, message);

        SerializedFileWriter writer;
        writer.AddType(built.classID, &storedTree);
        writer.AddObjectData(1, built.classID, built.classID, bytes.data(), bytes.size());
        std::vector<uint8_t> file;
        if (!writer.WriteToMemory(file))
            return FailAt(built.path, built.line, "the engine could not store this object");

        const size_t errorsBefore = m_LoggedErrors->size();
        uint8_t* block = file.data();
        CacheReaderBase* cacher = ZOLVA_NEW(MemoryCacherReadBlocks, kMemFile)(&block, file.size(), file.size());
        SerializedFile* stored = ZOLVA_NEW(SerializedFile, kMemSerialization)();
        ResourceImage* images[3] = {nullptr, nullptr, nullptr};
        const int opened = stored->InitializeRead(cacher, images, 0);
        if (opened == 0)
            stored->ReadObject(1, 0, false, nullptr, nullptr, *built.object);
        stored->Release();
        if (opened != 0)
            return FailAt(built.path, built.line, "the engine could not read this object back");
        if (m_LoggedErrors->size() != errorsBefore)
            return FailAt(built.path, built.line, "the engine refused this object: " + m_LoggedErrors->at(errorsBefore));
        // A project-wide manager the player would have to repair on load (a fixed timestep of 0, no
        // quality level, an unknown orientation) is a mistake in the source, not data to ship.
        if (Object::IsDerivedFromClassID(built.classID, kGlobalGameManagerClassID))
        {
            const std::vector<uint8_t> asGiven = WriteObjectBytes(*built.object);
            built.object->CheckConsistency();
            if (WriteObjectBytes(*built.object) != asGiven)
                return FailAt(built.path, built.line,
                              std::string(built.object->GetClassName()) + " holds a value out of its range, which the engine would have to repair");
        }
        return true;
    }

    bool WriteFiles()
    {
        BundleOutput output(m_Options.dataFolder);
        std::string error;
        if (!output.Begin(error))
            return Fail(error);

        BuilderLocationConverter converter(m_Objects, m_Files);
        ScopedLocationConverter installed(&converter);
        for (size_t f = 0; f < m_Files.size(); ++f)
        {
            const OutputFile& file = m_Files[f];
            if (int(f) == m_BuiltinFileIndex && file.objects.empty())
                continue;
            SerializedFileWriter writer;
            converter.BeginFile(int(f), &writer);
            std::set<int> types;
            // Script components name their script in the file's script table and get one stored
            // type per script (negative type IDs), since their fields depend on the script.
            std::map<InstanceID, int16_t> scriptTypes;
            for (size_t index : file.objects)
            {
                BuiltObject& built = m_Objects[index];
                int32_t typeID = built.classID;
                int16_t scriptTypeIndex = -1;
                const InstanceID script =
                    built.classID == MonoBehaviour::kClassID ? static_cast<MonoBehaviour*>(built.object)->GetScript().GetInstanceID() : 0;
                if (script != 0)
                {
                    std::map<InstanceID, int16_t>::const_iterator known = scriptTypes.find(script);
                    if (known == scriptTypes.end())
                    {
                        ScriptReference reference;
                        converter.InstanceIDToSerializedLocation(script, reference.localFileIndex, reference.pathID);
                        writer.AddScriptReference(reference);
                        known = scriptTypes.emplace(script, int16_t(scriptTypes.size())).first;
                        TypeTree tree;
                        GenerateTypeTreeForObject(*built.object, tree, 0);
                        writer.AddType(-1 - known->second, &tree);
                    }
                    scriptTypeIndex = known->second;
                    typeID = -1 - known->second;
                }
                else if (types.insert(built.classID).second)
                {
                    TypeTree tree;
                    GenerateTypeTreeForObject(*built.object, tree, 0);
                    writer.AddType(built.classID, &tree);
                }
                std::vector<uint8_t> bytes = WriteObjectBytes(*built.object);
                if (!writer.AddObjectData(built.pathID, typeID, built.classID, bytes.data(), bytes.size(), scriptTypeIndex))
                    return Fail("the object of " + built.path + ":" + std::to_string(built.line) + " could not be stored");
            }
            if (!converter.m_Dangling.empty())
                return Fail("an object of " + file.name + " refers to an object that is not part of the bundle");
            std::vector<uint8_t> bytes;
            if (!writer.WriteToMemory(bytes))
                return Fail("the engine could not store " + file.name);
            const std::string name = int(f) == m_BuiltinFileIndex ? kBuiltinResourcesFileName : file.name;
            if (!output.WriteFile(name, bytes, error))
                return Fail(error);
            Progress(name, bytes.size());
        }
        for (const std::pair<std::string, int>& assembly : m_Assemblies)
        {
            uint64_t size = 0;
            const std::string name = "Managed/" + assembly.first;
            if (!output.CopyFile(m_Options.managedFolder + "/" + assembly.first, name, size, error))
                return Fail(error);
            Progress(name, size);
        }
        if (!WriteSoundResource(output))
            return false;
        if (!m_LoggedErrors->empty())
            return Fail("the engine reported an error while writing: " + m_LoggedErrors->front());
        if (!output.Commit(error))
            return Fail(error);
        return true;
    }

    void Progress(const std::string& name, uint64_t size)
    {
        if (m_Options.printProgress)
            printf("zolva-bundle-builder: %s (%llu bytes)\n", name.c_str(), static_cast<unsigned long long>(size));
    }

    // Components before their game objects, so no destruction reaches an object already gone.
    void DestroyObjects()
    {
        for (int pass = 0; pass < 2; ++pass)
        {
            for (const BuiltObject& built : m_Objects)
            {
                if ((built.classID == kGameObjectClassID) != (pass == 1))
                    continue;
                if (Object* object = FindLiveObject(built.instanceID))
                    DestroySingleObject(object);
            }
        }
        m_Objects.clear();
    }

    const BundleBuildOptions& m_Options;
    std::string m_Error;
    std::string m_ProjectPath;
    SourceDocument m_Project;
    std::vector<std::pair<std::string, int>> m_ScenePaths;
    std::vector<std::pair<std::string, int>> m_Assemblies;
    std::vector<BuiltObject> m_Objects;
    std::vector<Scene> m_Scenes;
    std::vector<size_t> m_Managers;
    std::vector<size_t> m_Assets;
    // Assets the builder made for others (a font's texture and material).
    std::set<size_t> m_MadeAssets;
    // Folded resource paths and the texts entered under them, in source order.
    std::vector<std::pair<std::string, size_t>> m_ResourcePaths;
    std::vector<size_t> m_Builtins;
    std::vector<MeshSource> m_Meshes;
    std::vector<size_t> m_Preloads;
    std::vector<FontAssets> m_Fonts;
    InstanceID m_FontShader = 0;
    std::vector<PictureAsset> m_Pictures;
    std::vector<SpriteSource> m_Sprites;
    InstanceID m_SpriteShader = 0;
    std::vector<Prefab> m_Prefabs;
    std::vector<SynthesizedClip> m_Clips;
    uint64_t m_SoundResourceSize = 0;
    // The built-in script of the default skin's class.
    size_t m_SkinScript = kNoObject;
    std::vector<OutputFile> m_Files;
    int m_BuiltinFileIndex = -1;
    bool m_ScriptingManagerSeated = false;
    std::vector<std::string>* m_LoggedErrors = nullptr;
};
} // namespace

void StartBundleBuilderEngine()
{
    RuntimeInitCallbacks::ExecuteInitializations();
    Thread::InitMainThreadID();
    // The player's own lists, so the builder knows exactly the classes the player can load.
    RegisterProjectStage(RegistrationStage::kClasses);
    RegisterProjectStage(RegistrationStage::kModules);
    RegisterAllClasses();
    Object::InitializeAllClasses();
    MessageHandler::Create();
    ResolveGameManagerTableClassIDs();
    InstallObjectModelTransfers();
    InstallPlayerTransfers();
    // Empty: the builder writes the built-in resources and reads none (a new material finds no
    // default shader).
    CreateBuiltinResourceManager();
    Object::CallInitializeClass();
    GetMessageHandler()->Build();
    // Script objects the builder fills run managed code: the default skin's styles make their
    // engine records, and a script object made by the engine binds to it.
    RegisterScriptingBindings();
    RegisterPlayerScriptingBindings();
    RegisterTextureScriptingBindings();
    RegisterMaterialScriptingBindings();
    RegisterRendererScriptingBindings();
    RegisterCameraScriptingBindings();
    RegisterWWWScriptingBindings();
    RegisterScriptObjectBindings();
    RegisterImmediateGUIScriptingBindings();
}

bool BuildBundle(const BundleBuildOptions& options, std::string& error)
{
    Builder builder(options);
    return builder.Build(error);
}

#include "Tools/BundleBuilder/Builder.h"

#include <algorithm>
#include <cmath>

#include "Runtime/CoreServices/Utilities/HashFunctions.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Tools/BundleBuilder/DrawingSource.h"
#include "Tools/BundleBuilder/GraphSource.h"
#include "Tools/BundleBuilder/SoundSource.h"
#include "Tools/BundleBuilder/SourceNumbers.h"
#include "Tools/BundleBuilder/SourceValues.h"
#include "Tools/BundleBuilder/WholeFile.h"

namespace
{
const char kSpriteClassName[] = "Sprite";
const char kTextAssetClassName[] = "TextAsset";
// The field of a text source naming the path that Resources.Load finds it under.
const char kResourcePathField[] = "resource";
const char kAudioClipClassName[] = "AudioClip";
const char kAvatarClassName[] = "Avatar";
const char kAnimatorControllerClassName[] = "AnimatorController";
const char kAnimationClipClassName[] = "AnimationClip";
const char kNavMeshDataClassName[] = "NavMeshData";
const char kNavMeshParamsField[] = "m_NavMeshParams";
const char kTerrainDataClassName[] = "TerrainData";
const char kBillboardAssetClassName[] = "BillboardAsset";
const char kSubstanceArchiveClassName[] = "SubstanceArchive";
const char kProceduralMaterialClassName[] = "ProceduralMaterial";
// The field of a procedural archive naming its graph file.
const char kGraphField[] = "graph";
// The fields of a terrain source: its height picture (a PNG or a drawing) and its size.
const char kHeightmapField[] = "heightmap";
const char kTerrainSizeField[] = "size";
// The density pictures of its detail prototypes, and the field holding its detail database.
const char kDetailsField[] = "details";
const char kDetailDatabaseField[] = "m_DetailDatabase";
} // namespace

bool Builder::MakeProjectAsset(const SourceBlock& block)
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
    if (block.className == kAnimationClipClassName && block.FindField(kClipScriptField) != nullptr)
        return MakeProjectAnimationClip(block, classID);
    if (block.className == kSpriteClassName)
        return MakeProjectSprite(block, classID);
    if (block.className == kShaderClassName && block.FindField(kSourceFileField) != nullptr)
        return MakeProjectShader(block, classID);
    if (block.className == kTextAssetClassName && block.FindField(kSourceFileField) != nullptr)
        return MakeProjectText(block, classID);
    if (block.className == kMeshClassName)
        return MakeProjectMesh(block, classID);
    if (block.className == kAvatarClassName)
        return MakeProjectAvatar(block, classID);
    if (block.className == kNavMeshDataClassName)
        return MakeProjectNavMesh(block, classID);
    if (block.className == kAnimatorControllerClassName)
        return MakeProjectController(block, classID);
    if (block.className == kTerrainDataClassName)
        return MakeProjectTerrainData(block, classID);
    if (block.className == kBillboardAssetClassName)
        return MakeProjectBillboard(block, classID);
    if (block.className == kSubstanceArchiveClassName)
        return MakeProjectProceduralArchive(block, classID);
    if (block.className == kProceduralMaterialClassName)
        return MakeProjectProceduralMaterial(block, classID);
    const size_t index = MakeNamedAsset(classID, block.name, block.line);
    return TakeFields(m_ProjectPath, block, {"m_Name"}, m_Objects[index]);
}

// A font's texture holds an empty Alpha8 image, made once its name is filled in.
bool Builder::IsFontTexture(size_t index) const
{
    for (const FontAssets& assets : m_Fonts)
    {
        if (assets.texture == index)
            return true;
    }
    return false;
}

size_t Builder::MakeNamedAsset(int classID, const std::string& name, int line)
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
bool Builder::MakeProjectFont(const SourceBlock& block, int classID)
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
bool Builder::ReadSourceFile(const SourceBlock& block, const std::string& kind, const char* example, std::string& bytes,
                             const SourceField*& file)
{
    return ReadSourceFile(block, kSourceFileField, kind, example, bytes, file);
}

// The same for the file that the field of that name names.
bool Builder::ReadSourceFile(const SourceBlock& block, const char* fieldName, const std::string& kind, const char* example,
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
bool Builder::MakeProjectShader(const SourceBlock& block, int classID)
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
bool Builder::MakeProjectText(const SourceBlock& block, int classID)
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

// A mesh of the vertices and sub-meshes its block gives, filled in once its own fields are.
// It stays asleep: an awakened mesh that is not readable would drop the data to be written.
bool Builder::MakeProjectMesh(const SourceBlock& block, int classID)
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

const MeshSource* Builder::FindMesh(size_t index) const
{
    for (const MeshSource& mesh : m_Meshes)
    {
        if (mesh.mesh == index)
            return &mesh;
    }
    return nullptr;
}

// A navigation mesh cut into tiles of its m_NavMeshParams' tileSize from the polygon file its
// "file" field names; its bake parameters are stored as given.
bool Builder::MakeProjectNavMesh(const SourceBlock& block, int classID)
{
    float tileSize = 0.0f, cellSize = 0.0f;
    const SourceField* params = block.FindField(kNavMeshParamsField);
    if (params != nullptr && params->value.kind == SourceValue::kStruct)
    {
        for (const auto& [name, value] : params->value.fields)
        {
            SourceField number{name, value, value.line};
            std::string message;
            if (name == "tileSize" && ReadSourceNumbers(number, 1, 1, &tileSize, message) != 1)
                tileSize = 0.0f;
            if (name == "cellSize" && ReadSourceNumbers(number, 1, 1, &cellSize, message) != 1)
                cellSize = 0.0f;
        }
    }
    if (!(tileSize > 0.0f) || !(cellSize > 0.0f))
        return FailAt(m_ProjectPath, params != nullptr ? params->line : block.line,
                      "a NavMeshData gives m_NavMeshParams = { tileSize = n, cellSize = n, ... } with both above 0");
    SourceDocument document;
    const SourceField* file = nullptr;
    if (!ReadSourceDocumentField(block, kSourceFileField, "navigation mesh", "Navigation/Name.navmesh", document, file))
        return false;
    NavMeshSource source;
    std::string error;
    if (!ReadNavMeshSource(document, tileSize, cellSize, source, error))
        return Fail(error);
    SourceBlock fields = block;
    fields.fields.erase(fields.fields.begin() + (file - block.fields.data()));
    source.data = MakeNamedAsset(classID, block.name, block.line);
    if (!TakeFields(m_ProjectPath, fields, {"m_Name", "m_NavMeshTiles", "m_HeightMeshes", "m_Heightmaps", "m_OffMeshLinks"},
                    m_Objects[source.data]))
        return false;
    m_NavMeshes.push_back(std::move(source));
    return true;
}

// A procedural archive whose package is compiled from the graph file its "graph" field names.
bool Builder::MakeProjectProceduralArchive(const SourceBlock& block, int classID)
{
    SourceDocument document;
    const SourceField* file = nullptr;
    if (!ReadSourceDocumentField(block, kGraphField, "graph", "Graphs/Name.graph", document, file))
        return false;
    ProceduralKit::Package package;
    std::string error;
    if (!ReadGraphSource(document, package, error))
        return Fail(error);
    SourceBlock fields = block;
    fields.fields.erase(fields.fields.begin() + (file - block.fields.data()));
    const size_t index = MakeNamedAsset(classID, block.name, block.line);
    if (!TakeFields(m_ProjectPath, fields, {"m_Name", "m_PackageData"}, m_Objects[index]))
        return false;
    std::vector<SourceValue> bytes;
    for (uint8_t byte : ProceduralKit::WritePackage(package))
        bytes.push_back(NumberValue(std::to_string(byte).c_str()));
    m_Objects[index].fields.push_back(MakeField("m_PackageData", ListValue(std::move(bytes))));
    m_ProceduralPackages[block.name] = std::move(package);
    return true;
}

namespace
{
// The engine's kind of a procedural input: floats and the integer as the kit's, images as
// textures (8), the integer vectors after the enumeration and texture kinds.
int ProceduralInputType(uint32_t kind)
{
    return kind == 5 ? 8 : kind < 5 ? int(kind)
                                    : int(kind) + 2;
}

// A value's text and its members', enough to tell two values apart.
std::string HashableText(const SourceValue& value)
{
    std::string text = value.text;
    for (const SourceValue& item : value.items)
        text += "," + HashableText(item);
    for (const auto& [name, member] : value.fields)
        text += "," + name + ":" + HashableText(member);
    return text;
}

SourceValue ProceduralInputRecord(const ProceduralKit::Input& input, uint32_t index, const float value[4])
{
    std::vector<SourceValue> altered;
    for (uint32_t uid : input.alteredOutputs)
        altered.push_back(NumberValue(std::to_string(uid).c_str()));
    const uint32_t mustBePushedAndClamped = 0x8 | 0x10;
    return TupleValue({StringValue(input.identifier), StringValue(input.identifier), StringValue(""),
                       NumberValue(std::to_string(ProceduralInputType(input.kind)).c_str()),
                       TupleValue({FloatValue(value[0]), FloatValue(value[1]), FloatValue(value[2]), FloatValue(value[3]), SourceValue()}),
                       NumberValue(std::to_string(input.kind).c_str()), NumberValue(std::to_string(index).c_str()),
                       NumberValue(std::to_string(input.uid).c_str()), ListValue({}), FloatValue(input.minimum),
                       FloatValue(input.maximum), FloatValue(0.0f), NumberValue(std::to_string(mustBePushedAndClamped).c_str()),
                       ListValue(std::move(altered)), ListValue({})});
}
} // namespace

// A procedural material of a graph of an archive made before it: one procedural texture per
// output of the graph (named after the material and the output, bound to the shader property its
// "outputs" entry names), and the graph's inputs with the values "inputs" gives.
bool Builder::MakeProjectProceduralMaterial(const SourceBlock& block, int classID)
{
    const SourceField* archive = block.FindField("archive");
    if (archive == nullptr || archive->value.kind != SourceValue::kReference || m_ProceduralPackages.count(archive->value.text) == 0)
        return FailAt(m_ProjectPath, archive != nullptr ? archive->line : block.line,
                      "a ProceduralMaterial names an archive given before it: archive = @Name");
    std::string prototypeName = block.name;
    if (const SourceField* prototype = block.FindField("prototype"))
    {
        std::string message;
        if (!ReadSourceString(*prototype, prototypeName, message))
            return FailAt(m_ProjectPath, prototype->line, message);
    }
    const ProceduralKit::Package& package = m_ProceduralPackages[archive->value.text];
    uint32_t inputIndex = 0;
    const ProceduralKit::Prototype* graph = nullptr;
    for (const ProceduralKit::Prototype& prototype : package.prototypes)
    {
        if (prototype.name == prototypeName)
        {
            graph = &prototype;
            break;
        }
        inputIndex += uint32_t(prototype.inputs.size());
    }
    if (graph == nullptr)
        return FailAt(m_ProjectPath, block.line, "the archive \"" + archive->value.text + "\" has no graph \"" + prototypeName + "\"");

    SourceBlock fields = block;
    std::vector<SourceField> inputValues, outputs;
    fields.fields.clear();
    for (const SourceField& field : block.fields)
    {
        if (field.name == "inputs" || field.name == "outputs")
        {
            if (field.value.kind != SourceValue::kStruct)
                return FailAt(m_ProjectPath, field.line, "'" + field.name + "' takes a structure by " + (field.name == "inputs" ? "input" : "output") + " name");
            for (const auto& [name, value] : field.value.fields)
                (field.name == "inputs" ? inputValues : outputs).push_back({name, value, value.line});
        }
        else if (field.name != "archive" && field.name != "prototype")
            fields.fields.push_back(field);
    }
    // The material and its textures stay asleep: awake, they would generate and upload.
    const size_t index = MakeNamedAsset(classID, block.name, block.line);
    m_MadeAssets.insert(index);
    if (!TakeFields(m_ProjectPath, fields,
                    {"m_Name", "m_SubstancePackage", "m_PrototypeName", "m_Textures", "m_Inputs", "m_SavedProperties"},
                    m_Objects[index]))
        return false;
    const InstanceID material = m_Objects[index].object->GetInstanceID();

    std::vector<SourceValue> inputs;
    for (const SourceField& given : inputValues)
        if (graph->FindInput(given.name.c_str()) == nullptr)
            return FailAt(m_ProjectPath, given.line, "the graph \"" + prototypeName + "\" has no input \"" + given.name + "\"");
    for (size_t i = 0; i < graph->inputs.size(); ++i)
    {
        const ProceduralKit::Input& input = graph->inputs[i];
        float value[4];
        std::copy(input.defaultValue, input.defaultValue + 4, value);
        for (const SourceField& given : inputValues)
        {
            std::string message;
            if (given.name == input.identifier && ReadSourceNumbers(given, 1, 4, value, message) == 0)
                return FailAt(m_ProjectPath, given.line, message);
        }
        inputs.push_back(ProceduralInputRecord(input, inputIndex + uint32_t(i), value));
    }

    std::vector<SourceValue> textures, texEnvs;
    for (const SourceField& given : outputs)
    {
        const bool known = std::any_of(graph->outputs.begin(), graph->outputs.end(),
                                       [&given](const ProceduralKit::Output& output) { return output.identifier == given.name; });
        if (!known || given.value.kind != SourceValue::kStruct)
            return FailAt(m_ProjectPath, given.line, "'" + given.name + "' is no output of \"" + prototypeName + "\" given as { property = \"_MainTex\", ... }");
    }
    for (size_t i = 0; i < graph->outputs.size(); ++i)
    {
        const ProceduralKit::Output& output = graph->outputs[i];
        SourceBlock texture;
        texture.line = block.line;
        std::string property;
        for (const SourceField& given : outputs)
        {
            if (given.name != output.identifier)
                continue;
            for (const auto& [name, value] : given.value.fields)
            {
                std::string message;
                if (name != "property")
                    texture.fields.push_back({name, value, value.line});
                else if (!ReadSourceString({name, value, value.line}, property, message))
                    return FailAt(m_ProjectPath, value.line, message);
            }
        }
        const size_t made = MakeNamedAsset(kProceduralTextureClassID, block.name + "_" + output.identifier, block.line);
        m_MadeAssets.insert(made);
        if (!TakeFields(m_ProjectPath, texture, {"m_Name", "m_SubstanceMaterial", "m_SubstanceTextureUID", "Type"}, m_Objects[made]))
            return false;
        BuiltObject& built = m_Objects[made];
        const uint64_t uid = uint64_t(output.uid) << 32 | output.uid;
        built.fields.push_back(MakeField("m_SubstanceMaterial", ObjectValue(material)));
        built.fields.push_back(MakeField("m_SubstanceTextureUID", NumberValue(std::to_string(uid).c_str())));
        built.fields.push_back(MakeField("Type", NumberValue(std::to_string(i).c_str())));
        const InstanceID textureID = built.object->GetInstanceID();
        textures.push_back(ObjectValue(textureID));
        if (!property.empty())
            texEnvs.push_back(TupleValue({TupleValue({StringValue(property)}),
                                          TupleValue({ObjectValue(textureID), TupleValue({FloatValue(1), FloatValue(1)}),
                                                      TupleValue({FloatValue(0), FloatValue(0)})})}));
    }
    BuiltObject& built = m_Objects[index];
    // The output cache keeps a material's outputs under its hash: one made from what the outputs
    // depend on (the graph, the material and its input values), unless the source gives one.
    if (built.FindField("m_Hash") == nullptr)
    {
        std::string key = archive->value.text + "\n" + prototypeName + "\n" + block.name + "\n";
        const std::vector<uint8_t> bytes = ProceduralKit::WritePackage(package);
        key.append(bytes.begin(), bytes.end());
        for (const SourceField& given : inputValues)
            key += given.name + "=" + HashableText(given.value) + "\n";
        std::vector<SourceValue> hash;
        for (uint64_t seed : {0x5A6F6C7661ull, 0x50726F63ull})
        {
            const uint64_t half = MurmurHash64A(key.data(), int32_t(key.size()), seed);
            for (int i = 0; i < 8; ++i)
                hash.push_back(NumberValue(std::to_string((half >> (8 * i)) & 0xFF).c_str()));
        }
        built.fields.push_back(MakeField("m_Hash", TupleValue(std::move(hash))));
    }
    built.fields.push_back(MakeField("m_SubstancePackage", archive->value));
    built.fields.push_back(MakeField("m_PrototypeName", StringValue(prototypeName)));
    built.fields.push_back(MakeField("m_Textures", ListValue(std::move(textures))));
    built.fields.push_back(MakeField("m_Inputs", ListValue(std::move(inputs))));
    built.fields.push_back(MakeField("m_SavedProperties", TupleValue({ListValue(std::move(texEnvs)), ListValue({}), ListValue({})})));
    return true;
}

const NavMeshSource* Builder::FindNavMesh(size_t index) const
{
    for (const NavMeshSource& navMesh : m_NavMeshes)
    {
        if (navMesh.data == index)
            return &navMesh;
    }
    return nullptr;
}

// Terrain data over the grey picture or drawing its "heightmap" field names, of the size
// (x, height, z) its "size" field gives; the height map's fields are computed from them.
bool Builder::MakeProjectTerrainData(const SourceBlock& block, int classID)
{
    const SourceField* sizeField = block.FindField(kTerrainSizeField);
    float size[3] = {0.0f, 0.0f, 0.0f};
    if (sizeField == nullptr)
        return FailAt(m_ProjectPath, block.line, "a TerrainData gives size = (x, height, z)");
    if (!ReadNumbers(*sizeField, 3, size))
        return false;
    const SourceField* file = block.FindField(kHeightmapField);
    if (file == nullptr || file->value.kind != SourceValue::kString)
        return FailAt(m_ProjectPath, file != nullptr ? file->line : block.line,
                      "a TerrainData gives heightmap = \"Terrain/Name.png\" or a .drawing");
    const std::string name = file->value.text;
    std::vector<float> samples;
    int width = 0;
    if (!ReadSquarePicture(block, kHeightmapField, "height map", samples, width, file))
        return false;
    std::string error;
    TerrainSource source;
    if (!ComputeTerrainSource(samples, width, size, source, error))
        return FailAt(m_ProjectPath, file->line, name + ": " + error);
    if (!ReadDetailPictures(block, source))
        return false;
    SourceBlock fields = block;
    fields.fields.erase(std::remove_if(fields.fields.begin(), fields.fields.end(),
                                       [](const SourceField& field) {
                                           return field.name == kHeightmapField || field.name == kTerrainSizeField ||
                                                  field.name == kDetailsField;
                                       }),
                        fields.fields.end());
    if (const SourceField* details = block.FindField(kDetailDatabaseField))
    {
        for (const auto& [member, value] : details->value.fields)
        {
            if (member == "m_PatchCount" || member == "m_Patches")
                return FailAt(m_ProjectPath, value.line != 0 ? value.line : details->line,
                              "'" + member + "' is set by the builder and cannot be given");
        }
    }
    source.data = MakeNamedAsset(classID, block.name, block.line);
    // Stays asleep: awakening bakes its base map on a device the builder has none of.
    m_MadeAssets.insert(source.data);
    if (!TakeFields(m_ProjectPath, fields, {"m_Name", "m_Heightmap"}, m_Objects[source.data]))
        return false;
    m_Terrains.push_back(std::move(source));
    return true;
}

// The grey picture (a PNG of 8 or 16 bits, or a drawing) the block's field names, square, first
// channel from 0 to 1 with rows from the bottom.
bool Builder::ReadSquarePicture(const SourceBlock& block, const char* fieldName, const std::string& kind, std::vector<float>& samples,
                                int& side, const SourceField*& file)
{
    file = block.FindField(fieldName);
    const std::string name = file != nullptr ? file->value.text : "";
    int width = 0, height = 0;
    if (name.size() > 8 && name.compare(name.size() - 8, 8, ".drawing") == 0)
    {
        SourceDocument drawing;
        if (!ReadSourceDocumentField(block, fieldName, "drawing", "Terrain/Name.drawing", drawing, file))
            return false;
        DrawnPicture picture;
        std::string error;
        if (!DrawPicture(drawing, picture, error))
            return Fail(error);
        width = picture.width;
        height = picture.height;
        samples.resize(size_t(width) * size_t(height));
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = float(picture.pixels[4 * i]) / 255.0f;
    }
    else
    {
        std::string bytes;
        if (!ReadSourceFile(block, fieldName, kind, "Terrain/Name.png", bytes, file))
            return false;
        if (!DecodeHeightPicture(bytes, samples, width, height))
            return FailAt(m_ProjectPath, file->line, "the " + kind + " " + name + " is not a PNG image of 8 or 16 bits");
    }
    if (width != height)
        return FailAt(m_ProjectPath, file->line, "the " + kind + " " + name + " is not square");
    side = width;
    return true;
}

// The density pictures of the "details" list, one per detail prototype, all of one side; their
// cells become the detail patches once the prototypes and patch samples are filled.
bool Builder::ReadDetailPictures(const SourceBlock& block, TerrainSource& source)
{
    const SourceField* list = block.FindField(kDetailsField);
    if (list == nullptr)
        return true;
    if (list->value.kind != SourceValue::kList)
        return FailAt(m_ProjectPath, list->line, "a TerrainData gives details = [\"Terrain/Grass.png\", ...], a picture per detail prototype");
    source.detailsLine = list->line;
    for (const SourceValue& item : list->value.items)
    {
        // One field of the list's name, so that the picture is read as a field's file is.
        SourceBlock picture;
        picture.line = list->line;
        picture.fields.push_back(SourceField{kDetailsField, item, item.line != 0 ? item.line : list->line});
        std::vector<float> samples;
        int side = 0;
        const SourceField* file = nullptr;
        if (!ReadSquarePicture(picture, kDetailsField, "density picture", samples, side, file))
            return false;
        if (!source.details.empty() && side != source.detailSide)
            return FailAt(m_ProjectPath, file->line, "the density picture " + item.text + " is " + std::to_string(side) + " pixels a side, not " + std::to_string(source.detailSide) + " as the first");
        source.detailSide = side;
        std::vector<uint8_t>& density = source.details.emplace_back(samples.size());
        for (size_t i = 0; i < samples.size(); ++i)
            density[i] = uint8_t(std::lround(std::clamp(samples[i], 0.0f, 1.0f) * 255.0f));
    }
    return true;
}

// Every alphamap of a terrain made from a picture is the splat database's alphamap resolution square.
bool Builder::CheckTerrainAlphamaps(const BuiltObject& built)
{
    SplatDatabase& splats = static_cast<TerrainData*>(built.object)->GetSplatDatabase();
    const int resolution = splats.GetAlphamapResolution();
    const SourceField* field = built.FindField("m_SplatDatabase");
    for (const PPtr<Texture2D>& alphamap : splats.GetAlphaTextures())
    {
        for (const PictureAsset& picture : m_Pictures)
        {
            if (m_Objects[picture.texture].instanceID == alphamap.GetInstanceID() && (picture.width != resolution || picture.height != resolution))
                return FailAt(built.path, field != nullptr ? field->line : built.line,
                              "the alphamap " + m_Objects[picture.texture].name + " is " + std::to_string(picture.width) + " x " +
                                  std::to_string(picture.height) + " pixels, not m_AlphamapResolution (" + std::to_string(resolution) +
                                  ") square");
        }
    }
    return true;
}

const TerrainSource* Builder::FindTerrain(size_t index) const
{
    for (const TerrainSource& terrain : m_Terrains)
    {
        if (terrain.data == index)
            return &terrain;
    }
    return nullptr;
}

// A source file of the builder's own block syntax (a drawing, a sound script, a prefab),
// named by the block's field of that name and parsed; errors name the file and its line.
bool Builder::ReadSourceDocumentField(const SourceBlock& block, const char* fieldName, const std::string& kind, const char* example,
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

// A clip synthesised from the sound script its "sound" field names: mono 16-bit PCM, its WAV
// image stored in the shared resource file and decompressed when the clip loads. The clip
// stays asleep here: its resource file is written after it.
bool Builder::MakeProjectSound(const SourceBlock& block, int classID)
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

// A clip of the curves and events its clip script gives, filled in once its own fields are; the
// block gives its settings (m_Legacy, m_Compressed, m_SampleRate, m_WrapMode, and dense, loopPose
// and mirror for the muscle clip). A legacy clip keeps
// the default muscle clip of size 0; the others get theirs from the curves (MuscleClipSource.cpp).
bool Builder::MakeProjectAnimationClip(const SourceBlock& block, int classID)
{
    SourceDocument script;
    const SourceField* file = nullptr;
    if (!ReadSourceDocumentField(block, kClipScriptField, "clip script", "Animations/Name.clip", script, file))
        return false;
    ClipSource source;
    std::string error;
    if (!ReadClipScript(script, source, error))
        return Fail(error);
    SourceBlock fields = block;
    fields.fields.erase(fields.fields.begin() + (file - block.fields.data()));
    for (auto [name, flag] : {std::pair{kDenseClipField, &source.dense}, std::pair{kLoopPoseClipField, &source.loopPose},
                              std::pair{kMirrorClipField, &source.mirror}})
    {
        const SourceField* field = fields.FindField(name);
        if (field == nullptr)
            continue;
        if (field->value.kind != SourceValue::kBool)
            return FailAt(m_ProjectPath, field->line, std::string("'") + name + "' is true or false");
        *flag = field->value.text == "true";
        fields.fields.erase(fields.fields.begin() + (field - fields.fields.data()));
    }
    source.clip = MakeNamedAsset(classID, block.name, block.line);
    if (!TakeFields(m_ProjectPath, fields,
                    {"m_Name", "m_RotationCurves", "m_CompressedRotationCurves", "m_PositionCurves", "m_ScaleCurves", "m_FloatCurves",
                     "m_PPtrCurves", "m_Events", "m_MuscleClipSize", "m_MuscleClip", "m_ClipBindingConstant"},
                    m_Objects[source.clip]))
        return false;
    m_AnimationClips.push_back(std::move(source));
    return true;
}

const ClipSource* Builder::FindAnimationClip(size_t index) const
{
    for (const ClipSource& clip : m_AnimationClips)
    {
        if (clip.clip == index)
            return &clip;
    }
    return nullptr;
}

// Each font takes its bytes and its texture and material; the material draws the texture with
// the engine's font shader.
bool Builder::DressFonts()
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

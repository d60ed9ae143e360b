#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/ObjectModel/ClassIDs.h"
#include "Runtime/ObjectModel/Object.h"
#include "Platform/ProceduralKit/ProceduralPackage.h"
#include "Tools/BundleBuilder/BuiltObject.h"
#include "Tools/BundleBuilder/BundleBuilder.h"
#include "Tools/BundleBuilder/ClipSource.h"
#include "Tools/BundleBuilder/MeshSource.h"
#include "Tools/BundleBuilder/NavMeshSource.h"
#include "Tools/BundleBuilder/TerrainSource.h"

class BundleOutput;
struct BuiltinResourceRow;

// The build's state and its steps, one file per concern; BuildBundle runs one builder per build.

// Class and field names that more than one step uses.
const char kMonoScriptClassName[] = "MonoScript";
const char kShaderClassName[] = "Shader";
const char kFontClassName[] = "Font";
const char kTexture2DClassName[] = "Texture2D";
const char kMaterialClassName[] = "Material";
// The engine's shader of font materials, in the built-in resources.
const char kFontShaderName[] = "Font.shader";
const char kMeshClassName[] = "Mesh";
const size_t kNoObject = size_t(-1);
const char kResourceManagerClassName[] = "ResourceManager";
// The field of a font or picture source naming its file; the builder reads it, the asset stores
// what it holds (a font the bytes, a texture the decoded pixels).
const char kSourceFileField[] = "file";
// Sources that give no size get the size of the engine's own font.
const char kDefaultFontSize[] = "16";

// The file beside the shared assets that holds the synthesised clips' sound data; clips name it
// relative to the data folder, the player's working folder.
const char kSoundResourceFileName[] = "sharedassets0.resource";
// The field of a texture source naming its drawing, and of a clip naming its sound script.
const char kDrawingField[] = "drawing";
const char kSoundScriptField[] = "sound";
// The field of an animation clip naming its clip script.
const char kClipScriptField[] = "clip";
const char kDenseClipField[] = "dense";
const char kLoopPoseClipField[] = "loopPose";
const char kMirrorClipField[] = "mirror";

// A synthesised clip's WAV image, stored in the shared resource file at offset.
struct SynthesizedClip
{
    size_t clip = 0;
    std::string wav;
    uint64_t offset = 0;
};

// A font made from a font file, and the texture and material made for it.
struct FontAssets
{
    size_t font = 0;
    size_t texture = 0;
    size_t material = 0;
    std::string bytes;
};

// A texture made from a PNG picture, of the picture's size; the pixels are decoded into it once
// its fields are filled, with their mip maps when its "mipmaps" field asks for them.
const char kMipMapsField[] = "mipmaps";
struct PictureAsset
{
    size_t texture = 0;
    std::string bytes;
    int width = 0;
    int height = 0;
    bool mipMaps = false;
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

// One body bone of an avatar source: the transform path below the prefab's root it maps to, and
// its axes (limits in degrees per axis; a pre-rotation left out is the bone's reference rotation).
struct HumanBoneSource
{
    int bone = -1;
    std::string path;
    int line = 0;
    float min[3] = {0.0f, 0.0f, 0.0f};
    float max[3] = {0.0f, 0.0f, 0.0f};
    bool hasPreRotation = false;
    float preRotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float postRotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    uint32_t type = 3;
    float length = 1.0f;
};

// An avatar over the transform tree of a prefab whose root will carry the animator.
struct AvatarSource
{
    size_t avatar = 0;
    int line = 0;
    std::string prefabName;
    int prefabLine = 0;
    std::string rootMotionPath;
    int rootMotionLine = 0;
    std::vector<HumanBoneSource> bones;
    // The human settings in the order the sources name them (kAvatarSettingNames).
    float settings[8] = {1.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.05f, 0.05f, 0.0f};
};

// A controller block as its source gives it: the parameters and layers, compiled into the blob once
// the clips it names exist (ControllerSource.cpp).
struct ControllerSource
{
    size_t controller = 0;
    SourceBlock block;
    // The objects made for the behaviours its states name, in the order the states name them.
    std::vector<size_t> behaviours;
};

class Builder
{
public:
    explicit Builder(const BundleBuildOptions& options) : m_Options(options) {}
    ~Builder();

    bool Build(std::string& error);

private:
    // Shared by the steps (BundleBuilder.cpp): the first error, objects made from blocks, progress.
    bool FailAt(const std::string& path, int line, const std::string& message) { return Fail(SourceError(path, line, message)); }
    bool Fail(const std::string& message);
    bool CheckBlockShape(const std::string& path, const SourceBlock& block, bool needsClass, bool needsName);
    int BlockClass(const std::string& path, const SourceBlock& block, int baseClassID, const char* what);
    size_t Produce(int classID, const std::string& path, int line, int scene);
    bool TakeFields(const std::string& path, const SourceBlock& block, std::initializer_list<const char*> reserved, BuiltObject& built);
    void Progress(const std::string& name, uint64_t size);
    void DestroyObjects();

    // The project file: its build block, the project-wide managers and the resource map (ProjectSettings.cpp).
    bool ReadProject();
    bool ReadStringList(const std::string& path, const SourceField& field, std::vector<std::pair<std::string, int>>& out);
    bool ReadBuildBlock(const SourceBlock& block);
    bool MakeResourceMap();
    bool MakeManagers();
    // A manager block's fields; a scene settings block's "occlusion" file becomes its m_PVSData.
    bool TakeManagerFields(const std::string& path, const SourceBlock& block, BuiltObject& built);
    bool MakeSlotManagers(const std::string& path, const std::vector<const SourceBlock*>& sourceBlocks, int firstSlot,
                          int endSlot, int baseClassID, const char* what, int scene, std::vector<size_t>& made);
    void AddBuildListField(size_t index, const char* listField, const char* scriptsField);

    // The project's assets made from their blocks: fonts, shaders, texts, meshes and sounds (ProjectAssets.cpp).
    bool MakeProjectAsset(const SourceBlock& block);
    bool IsFontTexture(size_t index) const;
    size_t MakeNamedAsset(int classID, const std::string& name, int line);
    bool MakeProjectFont(const SourceBlock& block, int classID);
    bool ReadSourceFile(const SourceBlock& block, const std::string& kind, const char* example, std::string& bytes,
                        const SourceField*& file);
    bool ReadSourceFile(const SourceBlock& block, const char* fieldName, const std::string& kind, const char* example,
                        std::string& bytes, const SourceField*& file);
    bool MakeProjectShader(const SourceBlock& block, int classID);
    bool MakeProjectText(const SourceBlock& block, int classID);
    bool MakeProjectMesh(const SourceBlock& block, int classID);
    // Billboard assets given by their stored fields, checked (BillboardSource.cpp).
    bool MakeProjectBillboard(const SourceBlock& block, int classID);
    // Avatars over prefabs, their blobs built once the prefabs' transforms are filled (AvatarSource.cpp).
    bool MakeProjectAvatar(const SourceBlock& block, int classID);
    bool ReadHumanBone(const SourceValue& entry, HumanBoneSource& bone);
    bool BuildAvatars();
    // Controllers compiled from their parameters, layers, states and transitions (ControllerSource.cpp).
    bool MakeProjectController(const SourceBlock& block, int classID);
    void MakeControllerBehaviours();
    bool BuildControllers();
    const MeshSource* FindMesh(size_t index) const;
    // Navigation meshes cut into tiles from their polygon files.
    bool MakeProjectNavMesh(const SourceBlock& block, int classID);
    const NavMeshSource* FindNavMesh(size_t index) const;
    // Terrain data whose height map is computed from a grey picture or drawing.
    bool MakeProjectTerrainData(const SourceBlock& block, int classID);
    bool MakeProjectProceduralArchive(const SourceBlock& block, int classID);
    bool MakeProjectProceduralMaterial(const SourceBlock& block, int classID);
    const TerrainSource* FindTerrain(size_t index) const;
    bool CheckTerrainAlphamaps(const BuiltObject& built);
    bool ReadSquarePicture(const SourceBlock& block, const char* fieldName, const std::string& kind, std::vector<float>& samples,
                           int& side, const SourceField*& file);
    bool ReadDetailPictures(const SourceBlock& block, TerrainSource& source);
    bool ReadSourceDocumentField(const SourceBlock& block, const char* fieldName, const std::string& kind, const char* example,
                                 SourceDocument& document, const SourceField*& file);
    bool MakeProjectSound(const SourceBlock& block, int classID);
    bool MakeProjectAnimationClip(const SourceBlock& block, int classID);
    const ClipSource* FindAnimationClip(size_t index) const;
    bool DressFonts();

    // Textures from pictures and drawings, and the sprites over them (PictureAssets.cpp).
    bool MakeProjectPicture(const SourceBlock& block, int classID);
    bool AddPicture(const SourceBlock& block, int classID, const SourceField* file, PictureAsset picture);
    bool MakeProjectDrawing(const SourceBlock& block, int classID);
    const PictureAsset* FindPicture(size_t index) const;
    bool DecodePicture(const PictureAsset& picture, BuiltObject& built);
    bool ReadNumbers(const SourceField& field, size_t count, float* out);
    bool MakeProjectSprite(const SourceBlock& block, int classID);
    bool PackSpritePictures();
    bool DressSprites();

    // The scenes' and the prefabs' game objects and components (SceneObjects.cpp).
    bool ReadPrefab(const SourceBlock& block);
    void AddPrefabToPreload(int prefabIndex, std::vector<size_t>& list, std::set<int>& visited) const;
    bool ReadScenes();
    void WarnOfUndrawnParticles(const std::string& path, const SourceBlock& block, const SceneGameObject& entry) const;
    bool MakeSceneObjects(int sceneIndex, const SourceDocument& document, int prefabIndex = -1);

    // The built-in resource file's objects and the shaders the script mapper names (BuiltinResources.cpp).
    bool MakeBuiltinResources();
    bool MakeMappedShaders();
    bool MakeBuiltinFont(const BuiltinResourceRow* rows, size_t count, const BuiltinResourceRow& fontRow);
    BuiltObject& AddBuiltin(int classID, const BuiltinResourceRow& row);

    // References by name, resolved to instance IDs as objects are filled (ReferenceResolution.cpp).
    bool ResolveReference(const BuiltObject& from, const SourceValue& reference, const std::string& storedClass, int32_t& instanceID,
                          std::string& message);
    const SceneGameObject* FindPrefabRoot(const std::string& name, Scene& user);
    bool IsOfScriptClasses(size_t component, const std::vector<std::string>& scriptClasses) const;

    // Every object takes its fields through the engine's checked read (ObjectFilling.cpp).
    bool FillObjects();
    bool StartScripting();
    bool FillObject(BuiltObject& built);
    bool FillNativeBehaviourFields(BuiltObject& built, bool& scriptFieldsLeft);
    bool FillObjectFields(BuiltObject& built, const std::vector<SourceField>& fields);

    // Objects placed in files and path IDs, and the files written (BundleWriting.cpp).
    bool WriteSoundResource(BundleOutput& output);
    bool PlaceObjects();
    bool PlaceAssets();
    void Place(size_t index, int fileIndex);
    bool WriteFiles();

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
    std::vector<NavMeshSource> m_NavMeshes;
    // The compiled packages of the procedural archives made so far, by asset name.
    std::map<std::string, ProceduralKit::Package> m_ProceduralPackages;
    std::vector<TerrainSource> m_Terrains;
    std::vector<AvatarSource> m_Avatars;
    std::vector<ControllerSource> m_Controllers;
    std::vector<ClipSource> m_AnimationClips;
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

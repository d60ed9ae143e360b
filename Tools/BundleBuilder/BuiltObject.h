#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/ObjectModel/InstanceID.h"
#include "Tools/BundleBuilder/BundleSource.h"

class Object;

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

struct OutputFile
{
    std::string name;
    std::vector<size_t> objects;
};

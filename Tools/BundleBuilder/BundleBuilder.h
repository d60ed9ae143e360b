#pragma once

#include <string>

// Builds the game's data folder from its readable sources:
// - "ProjectSettings.txt" in the assets folder: the build block (scene list, assemblies), the
//   project-wide managers' fields and the project's assets (script assets, and fonts made from font
//   files with a texture and a material beside each);
// - one ".scene" file per scene of the build, in build order.
// Written: "mainData" (the project-wide managers every registered class exists for, in their
// game-manager slots, and the first scene's objects), "level0"... for the later scenes,
// "sharedassets<N>.assets" per scene (its preload list and, for scene 0, the project's assets),
// the built-in resource file with the rows whose classes exist, and the named assemblies in
// "Managed". Every object is an engine object filled by the engine's checked read and stored by
// its write pass with its class's own type tree.
struct BundleBuildOptions
{
    std::string assetsFolder;
    // The data folder to make; the previous one stays untouched unless the build succeeds.
    std::string dataFolder;
    // Where the assemblies the build block names are found.
    std::string managedFolder;
    // One line per file written, with its size.
    bool printProgress = true;
};

// Starts what the builder needs of the engine (class registration, the object model's transfer
// passes, the game-manager table). Once per process, before the first build.
void StartBundleBuilderEngine();

// False with an error naming the source file and line (or the file that could not be written);
// the data folder is then left as it was. An error the engine logs while an object is filled or
// written fails the build too: the build holds the post-log hook while it runs and clears it
// after. The managed runtime starts over options.managedFolder on the first build and stays up,
// so every build of a process uses the same managed folder.
bool BuildBundle(const BundleBuildOptions& options, std::string& error);

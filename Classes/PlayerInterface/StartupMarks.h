#pragma once

// Wall-clock marks of the player's start-up stages, printed with the start-up anchor line so a
// start-up can be read stage by stage against the time the process was spawned.
enum class StartupStage
{
    kMain, // main() entered: the shared libraries are loaded
    kRuntime, // engine modules registered
    kWindow, // the platform back end is open (window and GL context)
    kManaged, // the managed runtime has booted
    kEngine, // mainData and the project-wide managers are loaded
    kDisplay, // the main display's surfaces exist
    kGraphics, // the graphics device is up
    kScene, // the first scene is loaded
    kCount,
};

void MarkStartupStage(StartupStage stage);

// " main_epoch_us=… runtime_epoch_us=…" for every stage marked so far (empty when none).
void AppendStartupMarks(char* text, unsigned long capacity);

#pragma once

// The stages of the libraries' registration, in the order start-up runs them. Each library has one
// registration entry that takes the stage; a stage runs over every library of the player's
// registration table before the next begins, so a stage sees what every library did in the ones
// before it.
enum class RegistrationStage
{
    // The installers of the engine classes, and the tables the loaders read while classes load.
    kClasses,
    // The optional modules' start-up and clean-up callbacks, run when the engine starts.
    kModules,
    // What a library fills in the hook tables and callback lists of the libraries below it.
    kHooks,
    // The internal calls of the managed scripting API.
    kScriptBindings,
};

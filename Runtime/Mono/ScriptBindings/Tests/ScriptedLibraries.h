#pragma once

#include <vector>

#include "Runtime/Serialization/Tests/TestEngine.h"

// The registration entries of the modules added SCRIPTED (zolva_add_library), which hold the
// internal calls of ZolvaEngine.dll beyond the libraries every scripted process links; generated
// into the bindings check by zolva_link_scripted_libraries.
const std::vector<RegistrationEntry>& ScriptedLibraryEntries();

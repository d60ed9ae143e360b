#pragma once

#include <string>
#include <vector>

// The process's command line and its cached switches ("-batchmode", "-automated", "-runUnitTests").
// The arguments are borrowed and must stay valid while the process runs; every search
// includes the first argument (the program path). Switch names compare ASCII case-insensitively.
void SetupCommandLine(int argc, const char* const* argv);
// True when an argument is "-" followed by name.
bool HasCommandLineArgument(const char* name);
// The arguments after "-name" up to (not including) the next one that begins with "-".
std::vector<std::string> GetCommandLineValues(const char* name);
// The first of GetCommandLineValues, or an empty string.
std::string GetCommandLineValue(const char* name);
// Neither batch mode nor automated.
bool IsInteractive();
bool IsBatchMode();
bool IsAutomated();
bool IsRunUnitTestsMode();

#pragma once

#include <string>
#include <vector>

// The process's command line and its cached switches ("-batchmode", "-automated", "-runUnitTests").
void SetupCommandLine(int argc, const char* const* argv);
bool HasCommandLineArgument(const char* name);
std::vector<std::string> GetCommandLineValues(const char* name);
std::string GetCommandLineValue(const char* name);
bool IsInteractive();
bool IsBatchMode();
bool IsAutomated();
bool IsRunUnitTestsMode();

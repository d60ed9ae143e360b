/*
 * Answers switch queries by scanning the borrowed argument array anew on each call, while the
 * three mode flags are computed once in SetupCommandLine. Before that call the array is empty, so
 * no switch is found and IsInteractive() is true.
 */
#include "Runtime/CoreServices/Utilities/CommandLine.h"

#include "Runtime/CoreServices/Utilities/StringUtilities.h"

namespace
{
int g_Argc = 0;
const char* const* g_Argv = nullptr;
bool g_BatchMode = false;
bool g_Automated = false;
bool g_RunUnitTests = false;

bool IsSwitch(const char* argument, const char* name)
{
    return argument[0] == '-' && StrICmp(argument + 1, name) == 0;
}
}

void SetupCommandLine(int argc, const char* const* argv)
{
    g_Argc = argc;
    g_Argv = argv;
    // The searches read g_Argc and g_Argv, so both must be stored first.
    g_BatchMode = HasCommandLineArgument("batchmode");
    g_Automated = HasCommandLineArgument("automated");
    g_RunUnitTests = HasCommandLineArgument("runUnitTests");
}

bool HasCommandLineArgument(const char* name)
{
    for (int i = 0; i < g_Argc; ++i)
    {
        if (IsSwitch(g_Argv[i], name))
            return true;
    }
    return false;
}

std::vector<std::string> GetCommandLineValues(const char* name)
{
    std::vector<std::string> values;
    for (int i = 0; i < g_Argc; ++i)
    {
        if (!IsSwitch(g_Argv[i], name))
            continue;
        // "-name a b -x c" yields a and b. A value that begins with '-', such as a negative
        // number, ends the list too.
        for (int j = i + 1; j < g_Argc && g_Argv[j][0] != '-'; ++j)
            values.emplace_back(g_Argv[j]);
        // Only the first occurrence of the switch counts.
        break;
    }
    return values;
}

std::string GetCommandLineValue(const char* name)
{
    std::vector<std::string> values = GetCommandLineValues(name);
    return values.empty() ? std::string() : values.front();
}

bool IsInteractive() { return !g_BatchMode && !g_Automated; }
bool IsBatchMode() { return g_BatchMode; }
bool IsAutomated() { return g_Automated; }
bool IsRunUnitTestsMode() { return g_RunUnitTests; }

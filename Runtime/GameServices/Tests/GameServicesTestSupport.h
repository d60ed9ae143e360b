#pragma once

#include <string>
#include <vector>

#include "Runtime/Mono/ScriptingTypes.h"

// The one managed runtime of the game-services tests: ZolvaEngine.dll and GameServicesTests.dll
// open, every internal call registered, textures on a recording device.
namespace GameServicesTest
{
// Calls a static method of GameServicesTests.<className>; a managed exception fails the test.
ScriptingObject* CallOk(const char* className, const char* method, std::vector<void*> arguments = {});
std::string CallText(const char* className, const char* method, std::vector<void*> arguments = {});
ScriptingString* Str(const char* text);

// Log lines (the first line of each) while alive, the console silenced. One at a time.
class LogLines
{
public:
    LogLines();
    ~LogLines();
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;
    std::vector<std::string> lines;
};
} // namespace GameServicesTest

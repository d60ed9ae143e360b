#pragma once

#include <string>

#include "Runtime/Mono/ScriptingTypes.h"

// The managed side of the tests: the runtime boots once for the process with CloudServicesTests.dll.
namespace CloudTest
{
ScriptingClass* ReceiverClass();
// A new managed DownloadReceiver.
ScriptingObject* NewReceiver();
// Calls a static method of DownloadReceiver without arguments.
ScriptingObject* CallStatic(const char* method);
int CallStaticInt(const char* method);
std::string CallStaticString(const char* method);
}

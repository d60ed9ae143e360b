#pragma once

// Gives the queue of native-to-script messages its way into the scripts (SendMessageToScripts and
// the managed forms of its arguments) while a scripting manager is awake.
void InstallScriptMessageHooks();
void RemoveScriptMessageHooks();

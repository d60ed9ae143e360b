#pragma once

// The player loop's mouse-event step on the scripting side: calls the managed
// SendMouseEvents.DoSendMouseEvents with its two flags. Does nothing before the managed classes
// are loaded; an exception the scripts raise is logged and the frame goes on. Main thread only.
void SendMouseEventsToScripts(int mouseUsedByGui, int skipRenderTextureCameras);

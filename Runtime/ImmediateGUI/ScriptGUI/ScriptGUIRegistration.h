#pragma once

// Connects script behaviours with "OnGUI" to the immediate-mode GUI: fills the scripting bridge's
// GUI table (the GUI state, clip passes, behaviour states, the dispatcher's list) and gives the
// dispatcher the behaviours' GUI call, layout flag and GUI state. Called once where the GUI
// library registers, before any scene loads.
void RegisterScriptGUI();

#pragma once

#include <memory>
#include <vector>

class GCController;

// Hardware game pads feeding the engine's joysticks: controller i (0-based) is joystick i + 1,
// polled once per frame. Main thread only.

// Once per process: starts the game-controller layer; without it there are no controllers.
void ZolvaLoadGameControllerFramework();
// The connected controllers; empty without the game-controller layer.
std::vector<std::shared_ptr<GCController>> ZolvaGetGameControllers();
// Sets the keys "joystick <joystick> button <button>" and "joystick button <button>".
void ZolvaReportJoystickButton(int joystick, int button, bool pressed);
// Hands every controller's axes and buttons to the engine. The pause button of one of the first
// four controllers toggles its pause flag; button 0 reports the flag for one frame, then it is
// cleared. Later controllers have no flag: their button 0 is never set.
void ZolvaUpdateGamepads();
// Clears the pause flags (a new launch in the same process, as tests do).
void ResetGamepadPauseFlags();

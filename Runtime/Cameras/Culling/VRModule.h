#pragma once

// The VR module keeps one device (a VRDeviceNull) registered with SetIVRDevice from the first step
// of graphics device creation until its clean-up, and makes it again at a frame start after a
// request. Main thread only.

// Kinds 0 to 3 ("none", "stereo", "split", "oculus"); a higher kind is ignored. The request takes
// effect at the next frame start while the player is not paused, when the kind differs from the
// current device's (0 without one) or force is set.
void RequestVRDeviceKind(int kind, bool force);

// The module's registration (it has no classes) and its initialise and clean-up entries: initialise
// installs the module's hooks (global callback lists, the frame-start entry of the player loop,
// pause, quality changes), clean-up destroys the device and removes them.
void RegisterModuleCallbacks_VR();
void* VRModule_Initialize(void* previous);
void* VRModule_Cleanup(void* previous);

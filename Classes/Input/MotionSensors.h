#pragma once

#include "Runtime/CoreServices/Math/Quaternion.h"

class CMMotionManager;

// The device's motion sensors feeding the engine's input: accelerometer samples arrive on the
// motion queue's thread; the gyroscope and device motion (only while gyroscopeEnabled is set) are
// polled once per frame. Every vector is turned into the frame of the main view's content
// orientation before it reaches the engine. Main thread only, except for the sample handler.

// Creates the queue and the motion manager when missing; the accelerometer starts only with a
// new manager, at the project's accelerometerFrequency (0: off).
void ZolvaStartMotionSensors();
// Stops every update, then drops the manager and the queue (its pending samples are delivered
// first).
void ZolvaStopMotionSensors();
// Hands the engine this frame's gyroscope and device-motion values (neutral without them).
void ZolvaUpdateMotionSensors();
// The motion manager while sensing runs; null otherwise.
CMMotionManager* ZolvaMotionManager();

// (x, y) in the frame of content orientation o: 2 gives (-x, -y), 3 (-y, x), 4 (y, -x), any
// other leaves them.
void CorrectForContentOrientation(int orientation, float& x, float& y);
// The attitude of the device in the frame of content orientation o (2, 3 or 4; the others leave
// it): attitude x correction.
Quaternionf CorrectAttitude(int orientation, const Quaternionf& attitude);

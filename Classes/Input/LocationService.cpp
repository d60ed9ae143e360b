/*
 * Keeps the latest location and heading states and passes readings on to the engine. A manager's
 * callbacks enter through the delegate, which marks the matching status as running and then
 * forwards the reading. Locations go through unchanged apart from narrowing to float, while
 * headings are first turned to match the content orientation. The two statuses move separately on
 * updates but together on failure and reset.
 */
#include "Classes/Input/LocationService.h"

#include <cmath>

#include "Classes/Input/MotionSensors.h"
#include "Classes/ZolvaAppController.h"
#include "Runtime/Player/iOS/SensorInput.h"

namespace
{
int s_LocationStatus = kLocationServiceStopped;
int s_HeadingStatus = kLocationServiceStopped;

// A heading in degrees turned into the frame of the content orientation, within 0..360.
float HeadingForOrientation(double heading, int orientation)
{
    // Orientations 2, 3 and 4 take off 180, 270 and 90 degrees; any other value leaves the heading
    // as it is.
    const double offset = orientation == 2 ? -180 : orientation == 3 ? -270
                                                : orientation == 4   ? -90
                                                                     : 0;
    // The added 360 keeps the sum positive for headings from 0 up, because fmod keeps the sign of
    // its first argument. A heading of 10 in orientation 3 gives 10 + 360 - 270 = 100; 350 in
    // orientation 1 gives 710, which wraps to 350.
    return std::fmod(static_cast<float>(heading + 360 + offset), 360.0f);
}
} // namespace

void LocationServiceDelegate::locationManagerDidUpdateLocations(CLLocationManager&, const std::vector<CLLocation>& locations)
{
    s_LocationStatus = kLocationServiceRunning;
    // The vector must not be empty, as back() has no element to return then. Earlier entries of a
    // batch are dropped.
    const CLLocation& last = locations.back();
    ZolvaSetLocationData(last.timestamp, static_cast<float>(last.latitude), static_cast<float>(last.longitude),
                         static_cast<float>(last.altitude), last.horizontalAccuracy, last.verticalAccuracy);
}

void LocationServiceDelegate::locationManagerDidUpdateHeading(CLLocationManager&, const CLHeading& heading)
{
    s_HeadingStatus = kLocationServiceRunning;
    const int orientation = ZolvaGetContentOrientation();
    float x = static_cast<float>(heading.x);
    float y = static_cast<float>(heading.y);
    // The vector is turned by the same orientation value as both headings, so one report never
    // mixes two frames.
    CorrectForContentOrientation(orientation, x, y);
    ZolvaSetHeadingData(HeadingForOrientation(heading.magneticHeading, orientation),
                        HeadingForOrientation(heading.trueHeading, orientation), Vector3f(x, y, static_cast<float>(heading.z)),
                        heading.timestamp);
}

void LocationServiceDelegate::locationManagerDidFailWithError(CLLocationManager&, const CLError&)
{
    s_LocationStatus = kLocationServiceFailed;
    s_HeadingStatus = kLocationServiceFailed;
}

int ZolvaLocationStatus()
{
    return s_LocationStatus;
}

int ZolvaHeadingStatus()
{
    return s_HeadingStatus;
}

float ZolvaLocationDesiredAccuracy()
{
    return static_cast<float>(kCLLocationAccuracyKilometer);
}

float ZolvaLocationDistanceFilter()
{
    return 500.0f;
}

LocationServiceDelegate& ZolvaLocationServiceDelegate()
{
    // Built on the first call and kept until the process exits, so a manager may hold the
    // reference for its whole life.
    static LocationServiceDelegate delegate;
    return delegate;
}

void ResetLocationService()
{
    s_LocationStatus = s_HeadingStatus = kLocationServiceStopped;
}

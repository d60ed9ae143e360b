#pragma once

#include "Platform/Motion/CLLocationManager.h"

// Location and heading reports for the engine. Nothing here creates a location manager or
// starts its updates; the delegate records whatever a manager it is attached to delivers.
// Main thread only.
class LocationServiceDelegate : public CLLocationManagerDelegate
{
public:
    // The last fix goes to the engine; the location status becomes 2.
    void locationManagerDidUpdateLocations(CLLocationManager& manager, const std::vector<CLLocation>& locations) override;
    // The raw vector and both headings in the frame of the content orientation; the heading
    // status becomes 2.
    void locationManagerDidUpdateHeading(CLLocationManager& manager, const CLHeading& heading) override;
    bool locationManagerShouldDisplayHeadingCalibration(CLLocationManager&) override { return false; }
    // Both statuses become 3.
    void locationManagerDidFailWithError(CLLocationManager& manager, const CLError& error) override;
};

// Statuses: 0 before any report, 2 after an update, 3 after a failure.
enum
{
    kLocationServiceStopped = 0,
    kLocationServiceRunning = 2,
    kLocationServiceFailed = 3
};
int ZolvaLocationStatus();
int ZolvaHeadingStatus();
// The service's settings as loaded: kilometre accuracy (single precision) and a 500 m filter.
float ZolvaLocationDesiredAccuracy();
float ZolvaLocationDistanceFilter();
// The process's delegate, for a location manager to report to.
LocationServiceDelegate& ZolvaLocationServiceDelegate();
// Back to the statuses at load (a new launch in the same process, as tests do).
void ResetLocationService();

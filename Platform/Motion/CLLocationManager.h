#pragma once

#include <string>
#include <vector>

class CLLocationManager;

// kCLLocationAccuracyKilometer, in metres.
constexpr double kCLLocationAccuracyKilometer = 1000.0;

// A fix: degrees, metres, and seconds since 1970.
struct CLLocation
{
    double latitude = 0;
    double longitude = 0;
    double altitude = 0;
    double horizontalAccuracy = 0;
    double verticalAccuracy = 0;
    double timestamp = 0;
};

// Degrees from north, the raw magnetic field in microtesla, seconds since 1970.
struct CLHeading
{
    double magneticHeading = 0;
    double trueHeading = 0;
    double x = 0, y = 0, z = 0;
    double timestamp = 0;
};

struct CLError
{
    int code = 0;
    std::string description;
};

// What a location manager reports to. Defaults ignore the reports.
class CLLocationManagerDelegate
{
public:
    virtual ~CLLocationManagerDelegate() = default;
    // The newest fix is the last one.
    virtual void locationManagerDidUpdateLocations(CLLocationManager& manager, const std::vector<CLLocation>& locations) {}
    virtual void locationManagerDidUpdateHeading(CLLocationManager& manager, const CLHeading& heading) {}
    virtual bool locationManagerShouldDisplayHeadingCalibration(CLLocationManager& manager) { return false; }
    virtual void locationManagerDidFailWithError(CLLocationManager& manager, const CLError& error) {}
};

// The device's location service. This machine has no positioning hardware: the manager keeps its
// settings and delivers what a test hands it (DeliverLocations, DeliverHeading, Fail) to its
// delegate, synchronously on the calling thread. The delegate is borrowed.
class CLLocationManager
{
public:
    CLLocationManagerDelegate* delegate = nullptr;
    double desiredAccuracy = 0;
    double distanceFilter = 0;

    void DeliverLocations(const std::vector<CLLocation>& locations)
    {
        if (delegate != nullptr && !locations.empty())
            delegate->locationManagerDidUpdateLocations(*this, locations);
    }
    void DeliverHeading(const CLHeading& heading)
    {
        if (delegate != nullptr)
            delegate->locationManagerDidUpdateHeading(*this, heading);
    }
    void Fail(const CLError& error)
    {
        if (delegate != nullptr)
            delegate->locationManagerDidFailWithError(*this, error);
    }
};

#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Foundation/DeviceLog.h"
#include "Platform/UIKit/HeadlessBackend.h"
#include "Platform/UIKit/UIApplication.h"

// Test support of the platform kits: the shared application launched on the headless back end
// for the life of the object, with its run loop turned on request.
class HeadlessRunLoop
{
public:
    explicit HeadlessRunLoop(std::unique_ptr<UIApplicationDelegate> delegate = std::make_unique<UIApplicationDelegate>())
    {
        UIApplication::shared().Launch(std::move(delegate), &m_Backend);
    }
    ~HeadlessRunLoop() { UIApplication::shared().Terminate(); }
    HeadlessRunLoop(const HeadlessRunLoop&) = delete;
    HeadlessRunLoop& operator=(const HeadlessRunLoop&) = delete;

    void Turn(int turns = 1)
    {
        for (int i = 0; i < turns; ++i)
            UIApplication::shared().RunOneRefresh();
    }

private:
    HeadlessBackend m_Backend;
};

// Takes the device log's lines while alive (from any thread), so tests read what was logged.
class DeviceLogRecorder
{
public:
    DeviceLogRecorder()
    {
        Take();
        SetDeviceLogObserver(&Record);
    }
    ~DeviceLogRecorder() { SetDeviceLogObserver(nullptr); }
    DeviceLogRecorder(const DeviceLogRecorder&) = delete;
    DeviceLogRecorder& operator=(const DeviceLogRecorder&) = delete;

    // The lines so far, leaving none behind.
    std::vector<std::string> Take()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        return std::exchange(Lines(), {});
    }

private:
    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }
    static void Record(const std::string& line)
    {
        std::lock_guard<std::mutex> lock(Mutex());
        Lines().push_back(line);
    }
};

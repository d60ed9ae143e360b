#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

// The system calls the camera kit makes on the machine's video devices (the kernel's Video4Linux
// interface): the kernel's own, or a simulated set of devices (SimulatedVideoDevices.h). Calls
// answer as the kernel does: -1 with errno set on failure.
class VideoDeviceLayer
{
public:
    enum class PollResult
    {
        kReady,
        kTimeout,
        kError
    };

    virtual ~VideoDeviceLayer() = default;
    // The video device nodes in their index order (video0, video1, ..., video10).
    virtual std::vector<std::string> devicePaths() = 0;
    // A descriptor opened for reading and writing without blocking.
    virtual int open(const std::string& path) = 0;
    virtual void close(int descriptor) = 0;
    virtual int ioctl(int descriptor, unsigned long request, void* argument) = 0;
    // The device memory at offset, shared and readable; null on failure.
    virtual void* map(int descriptor, size_t length, off_t offset) = 0;
    virtual void unmap(void* address, size_t length) = 0;
    // Waits up to timeout milliseconds for a filled buffer; kError when the device failed or went.
    virtual PollResult poll(int descriptor, int timeoutMilliseconds) = 0;
};

// The kernel's layer.
VideoDeviceLayer& KernelVideoDevices();

// The layer the camera kit uses: the one set here, else the one ZOLVA_CAMERA names: unset or
// "system" the kernel's, "simulated" one simulated camera, "none" no devices.
VideoDeviceLayer& CurrentVideoDeviceLayer();
// Borrowed until replaced; null returns to the environment's choice.
void SetVideoDeviceLayer(VideoDeviceLayer* layer);

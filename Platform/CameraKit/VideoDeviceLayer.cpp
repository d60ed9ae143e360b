/*
 * Carries the camera kit's device calls to the kernel and decides which layer the kit works on. A
 * layer handed in by SetVideoDeviceLayer wins on every request; without one, the choice read from
 * ZOLVA_CAMERA on first need stands for the rest of the process. The layers built here are
 * function-local statics, made on first use, so the references handed out stay valid between
 * calls.
 */
#include "Platform/CameraKit/VideoDeviceLayer.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "Platform/CameraKit/SimulatedVideoDevices.h"
#include "Platform/Foundation/DeviceLog.h"

namespace
{
class KernelLayer final : public VideoDeviceLayer
{
public:
    std::vector<std::string> devicePaths() override
    {
        // Pairs compare by number first, so video2 comes before video10; sorting the paths as text
        // would reverse them.
        std::vector<std::pair<unsigned long, std::string>> nodes;
        DIR* folder = opendir("/dev");
        if (folder == nullptr)
            return {};
        constexpr std::string_view kPrefix = "video";
        while (const dirent* entry = readdir(folder))
        {
            const std::string_view name = entry->d_name;
            // At least one digit and nothing but digits must follow the prefix: "video" and
            // "video0a" are passed over.
            if (name.size() <= kPrefix.size() || name.substr(0, kPrefix.size()) != kPrefix ||
                !std::all_of(name.begin() + kPrefix.size(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
                continue;
            nodes.emplace_back(std::strtoul(entry->d_name + kPrefix.size(), nullptr, 10), "/dev/" + std::string(name));
        }
        closedir(folder);
        std::sort(nodes.begin(), nodes.end());
        std::vector<std::string> paths;
        for (auto& node : nodes)
            paths.push_back(std::move(node.second));
        return paths;
    }

    int open(const std::string& path) override { return ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC); }

    void close(int descriptor) override { ::close(descriptor); }

    int ioctl(int descriptor, unsigned long request, void* argument) override
    {
        // A signal can interrupt the call before it did its work; repeating it keeps EINTR from
        // callers, while other failures pass through with errno as set.
        int result;
        do
            result = ::ioctl(descriptor, request, argument);
        while (result < 0 && errno == EINTR);
        return result;
    }

    void* map(int descriptor, size_t length, off_t offset) override
    {
        void* address = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, offset);
        return address == MAP_FAILED ? nullptr : address;
    }

    void unmap(void* address, size_t length) override { munmap(address, length); }

    PollResult poll(int descriptor, int timeoutMilliseconds) override
    {
        pollfd entry{descriptor, POLLIN, 0};
        const int result = ::poll(&entry, 1, timeoutMilliseconds);
        // An interrupting signal counts as a timeout, so it isn't taken for a failed device; the
        // wait can therefore end early.
        if (result < 0)
            return errno == EINTR ? PollResult::kTimeout : PollResult::kError;
        if (result == 0)
            return PollResult::kTimeout;
        // Error bits outrank readiness: a device reporting POLLIN together with POLLERR answers
        // kError.
        return (entry.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0 ? PollResult::kError : PollResult::kReady;
    }
};

VideoDeviceLayer* s_Layer = nullptr;

VideoDeviceLayer& ChooseFromEnvironment()
{
    const char* setting = std::getenv("ZOLVA_CAMERA");
    const std::string_view name = setting != nullptr ? setting : "system";
    if (name == "simulated")
    {
        SimulatedVideoDevices::Device camera;
        camera.name = "Simulated Camera";
        static SimulatedVideoDevices simulated({camera});
        return simulated;
    }
    if (name == "none")
    {
        static SimulatedVideoDevices none({});
        return none;
    }
    // An unknown name is logged and then treated like "system".
    if (name != "system")
        DeviceLog("ZOLVA_CAMERA=%s is none of system, simulated and none: the machine's cameras are used", setting);
    return KernelVideoDevices();
}

VideoDeviceLayer& EnvironmentLayer()
{
    // Initialized once, so later changes to ZOLVA_CAMERA have no effect and the message about an
    // unknown name isn't repeated.
    static VideoDeviceLayer& chosen = ChooseFromEnvironment();
    return chosen;
}
} // namespace

VideoDeviceLayer& KernelVideoDevices()
{
    static KernelLayer layer;
    return layer;
}

VideoDeviceLayer& CurrentVideoDeviceLayer()
{
    return s_Layer != nullptr ? *s_Layer : EnvironmentLayer();
}

void SetVideoDeviceLayer(VideoDeviceLayer* layer)
{
    s_Layer = layer;
}

#include "Platform/EGL/DriverPreload.h"

#include <cstdlib>
#include <dlfcn.h>
#include <link.h>
#include <mutex>
#include <thread>

namespace
{
struct DriverPreload
{
    std::mutex lock;
    std::thread helper;
    void* eglVendor = nullptr;
    void* driver = nullptr;
    std::string driverPath;

    ~DriverPreload()
    {
        // A process that exits before its window opened still lets the helper end first.
        if (helper.joinable())
            helper.join();
    }
};

DriverPreload& Preload()
{
    static DriverPreload preload;
    return preload;
}

// The settings the helper reads, taken from the environment by the starting thread: the process
// changes its environment while starting (the managed runtime's settings), and reading it on
// another thread meanwhile is a race.
struct DriverSettings
{
    std::string driversPath;
    std::string driverOverride;
};

DriverSettings ReadDriverSettings()
{
    DriverSettings settings;
    if (const char* folders = getenv("LIBGL_DRIVERS_PATH"); folders != nullptr)
        settings.driversPath = folders;
    if (const char* name = getenv("MESA_LOADER_DRIVER_OVERRIDE"); name != nullptr)
        settings.driverOverride = name;
    return settings;
}

std::string DriverFolder(void* eglVendor, const DriverSettings& settings)
{
    if (!settings.driversPath.empty())
        return settings.driversPath.substr(0, settings.driversPath.find(':'));
    link_map* map = nullptr;
    if (eglVendor == nullptr || dlinfo(eglVendor, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_name == nullptr)
        return std::string();
    const std::string path(map->l_name);
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash) + "/dri";
}

// On the helper thread: the same flags as Mesa's own loader, so its later load only counts a reference.
void LoadDriver(DriverPreload& preload, const DriverSettings& settings)
{
    preload.driverPath.clear();
    preload.eglVendor = dlopen("libEGL_mesa.so.0", RTLD_LAZY | RTLD_LOCAL);
    const std::string folder = DriverFolder(preload.eglVendor, settings);
    if (folder.empty())
        return;
    const std::string name = !settings.driverOverride.empty() ? settings.driverOverride : "swrast";
    const std::string path = folder + "/" + name + "_dri.so";
    preload.driver = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (preload.driver != nullptr)
        preload.driverPath = path;
}
}

void StartDriverPreload()
{
    DriverPreload& preload = Preload();
    std::lock_guard<std::mutex> guard(preload.lock);
    if (preload.helper.joinable() || preload.driver != nullptr || preload.eglVendor != nullptr)
        return;
    preload.helper = std::thread([&preload, settings = ReadDriverSettings()] { LoadDriver(preload, settings); });
}

void FinishDriverPreload()
{
    DriverPreload& preload = Preload();
    std::lock_guard<std::mutex> guard(preload.lock);
    if (preload.helper.joinable())
        preload.helper.join();
    if (preload.driver != nullptr)
        dlclose(preload.driver);
    if (preload.eglVendor != nullptr)
        dlclose(preload.eglVendor);
    preload.driver = nullptr;
    preload.eglVendor = nullptr;
}

std::string PreloadedDriverPath()
{
    DriverPreload& preload = Preload();
    std::lock_guard<std::mutex> guard(preload.lock);
    return preload.helper.joinable() ? std::string() : preload.driverPath;
}

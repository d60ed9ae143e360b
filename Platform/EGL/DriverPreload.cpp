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

std::string DriverFolder(void* eglVendor)
{
    if (const char* folders = getenv("LIBGL_DRIVERS_PATH"); folders != nullptr && folders[0] != '\0')
    {
        const std::string list(folders);
        return list.substr(0, list.find(':'));
    }
    link_map* map = nullptr;
    if (eglVendor == nullptr || dlinfo(eglVendor, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_name == nullptr)
        return std::string();
    const std::string path(map->l_name);
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash) + "/dri";
}

// On the helper thread: the same flags as Mesa's own loader, so its later load only counts a reference.
void LoadDriver(DriverPreload& preload)
{
    preload.driverPath.clear();
    preload.eglVendor = dlopen("libEGL_mesa.so.0", RTLD_LAZY | RTLD_LOCAL);
    const std::string folder = DriverFolder(preload.eglVendor);
    if (folder.empty())
        return;
    const char* override = getenv("MESA_LOADER_DRIVER_OVERRIDE");
    const std::string name = override != nullptr && override[0] != '\0' ? override : "swrast";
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
    preload.helper = std::thread([&preload] { LoadDriver(preload); });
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

/*
 * In address-sanitized builds, finds the loaded Mesa driver modules by path and marks them never
 * to be unloaded; other builds get an empty function.
 */
#include "Platform/EGL/DriverModules.h"

#if defined(__SANITIZE_ADDRESS__)
#define ZOLVA_PIN_DRIVER_MODULES 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZOLVA_PIN_DRIVER_MODULES 1
#endif
#endif

#if defined(ZOLVA_PIN_DRIVER_MODULES)
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <string>
#include <vector>

void PinDriverModulesForLeakCheck()
{
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* found) {
            const char* name = info->dlpi_name;
            if (name != nullptr && (strstr(name, "/dri/") != nullptr || strstr(name, "libgallium") != nullptr))
                static_cast<std::vector<std::string>*>(found)->push_back(name);
            return 0;
        },
        &names);
    // RTLD_NOLOAD only finds modules that are already loaded, RTLD_NODELETE makes them stay; the
    // handles are deliberately not closed.
    for (const std::string& name : names)
        dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}
#else
void PinDriverModulesForLeakCheck()
{
}
#endif

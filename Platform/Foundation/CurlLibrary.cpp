#include "Platform/Foundation/CurlLibrary.h"

#include <dlfcn.h>

#include "Platform/Foundation/DeviceLog.h"

namespace
{
template<class Function>
bool Bind(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

bool BindAll(void* library, CurlLibrary& loaded)
{
    return Bind(library, "curl_global_init", loaded.globalInit) && Bind(library, "curl_easy_init", loaded.easyInit) &&
           Bind(library, "curl_easy_setopt", loaded.easySetopt) && Bind(library, "curl_easy_perform", loaded.easyPerform) &&
           Bind(library, "curl_easy_getinfo", loaded.easyGetinfo) && Bind(library, "curl_easy_cleanup", loaded.easyCleanup) &&
           Bind(library, "curl_easy_strerror", loaded.easyStrerror) && Bind(library, "curl_slist_append", loaded.slistAppend) &&
           Bind(library, "curl_slist_free_all", loaded.slistFreeAll) && Bind(library, "curl_multi_init", loaded.multiInit) &&
           Bind(library, "curl_multi_add_handle", loaded.multiAddHandle) &&
           Bind(library, "curl_multi_remove_handle", loaded.multiRemoveHandle) &&
           Bind(library, "curl_multi_perform", loaded.multiPerform) && Bind(library, "curl_multi_poll", loaded.multiPoll) &&
           Bind(library, "curl_multi_info_read", loaded.multiInfoRead) && Bind(library, "curl_multi_cleanup", loaded.multiCleanup);
}
} // namespace

const CurlLibrary* CurlLibrary::Load(const char* fileName)
{
    void* library = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
    {
        DeviceLog("The HTTP transport is unavailable: %s", dlerror());
        return nullptr;
    }
    CurlLibrary loaded = {};
    if (!BindAll(library, loaded))
    {
        DeviceLog("The HTTP transport is unavailable: %s lacks a function it needs", fileName);
        dlclose(library);
        return nullptr;
    }
    if (loaded.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK)
    {
        DeviceLog("The HTTP transport is unavailable: %s failed its global set-up", fileName);
        return nullptr;
    }
    // Requests may still run on worker threads at exit, so the library stays mapped.
    return new CurlLibrary(loaded);
}

const CurlLibrary* GetCurlLibrary()
{
    static const CurlLibrary* const s_Library = CurlLibrary::Load("libcurl.so.4");
    return s_Library;
}

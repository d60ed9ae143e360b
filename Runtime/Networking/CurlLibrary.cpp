/*
 * Loads libcurl at run time and hands out one shared table of its functions, or null when the
 * library is missing, incomplete or fails its set-up. GetCurlLibrary calls Load on first use, and
 * Load publishes the table only after the functions are bound and the global set-up has succeeded.
 */
#include "Runtime/Networking/CurlLibrary.h"

#include <dlfcn.h>

#include "Runtime/CoreServices/Logging/LogAssert.h"

namespace
{
template<class Function>
bool Bind(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}
} // namespace

const CurlLibrary* CurlLibrary::Load(const char* fileName)
{
    // RTLD_NOW makes unresolved symbols fail here instead of at a later call; RTLD_LOCAL keeps
    // libcurl's symbols out of the lookup of libraries loaded afterwards.
    void* library = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
    {
        ErrorStringMsg("The HTTP transport is unavailable: %s", dlerror());
        return nullptr;
    }
    CurlLibrary loaded = {};
    const bool bound = Bind(library, "curl_global_init", loaded.globalInit) && Bind(library, "curl_easy_init", loaded.easyInit) &&
                       Bind(library, "curl_easy_setopt", loaded.easySetopt) && Bind(library, "curl_easy_perform", loaded.easyPerform) &&
                       Bind(library, "curl_easy_getinfo", loaded.easyGetinfo) && Bind(library, "curl_easy_cleanup", loaded.easyCleanup) &&
                       Bind(library, "curl_slist_append", loaded.slistAppend) && Bind(library, "curl_slist_free_all", loaded.slistFreeAll);
    if (!bound)
    {
        ErrorStringMsg("The HTTP transport is unavailable: %s lacks a function it needs", fileName);
        dlclose(library);
        return nullptr;
    }
    if (loaded.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK)
    {
        ErrorStringMsg("The HTTP transport is unavailable: %s failed its global set-up", fileName);
        return nullptr;
    }
    // Requests may still run on worker threads at exit, so the library stays mapped.
    return new CurlLibrary(loaded);
}

const CurlLibrary* GetCurlLibrary()
{
    // Initialised once, even when several threads arrive together. A failure is kept as well:
    // later calls get null without another attempt or log message.
    static const CurlLibrary* const s_Library = CurlLibrary::Load("libcurl.so.4");
    return s_Library;
}

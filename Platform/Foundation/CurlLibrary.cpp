/*
 * Opens libcurl at run time and offers its functions as a table of pointers. GetCurlLibrary calls
 * Load once; Load opens the library, binds the symbols through BindAll and runs the global set-up
 * before a caller sees the table. A failure at any of these steps gives null, so callers must
 * check the result.
 */
#include "Platform/Foundation/CurlLibrary.h"

#include <dlfcn.h>

#include "Platform/Foundation/DeviceLog.h"
#include "Platform/Foundation/LibraryFunction.h"

namespace
{
bool BindAll(void* library, CurlLibrary& loaded)
{
    // The chain stops at the first missing symbol and leaves the later pointers null, so the table
    // is usable only when this returns true.
    return BindLibraryFunction(library, "curl_global_init", loaded.globalInit) &&
           BindLibraryFunction(library, "curl_easy_init", loaded.easyInit) &&
           BindLibraryFunction(library, "curl_easy_setopt", loaded.easySetopt) &&
           BindLibraryFunction(library, "curl_easy_perform", loaded.easyPerform) &&
           BindLibraryFunction(library, "curl_easy_getinfo", loaded.easyGetinfo) &&
           BindLibraryFunction(library, "curl_easy_cleanup", loaded.easyCleanup) &&
           BindLibraryFunction(library, "curl_easy_strerror", loaded.easyStrerror) &&
           BindLibraryFunction(library, "curl_slist_append", loaded.slistAppend) &&
           BindLibraryFunction(library, "curl_slist_free_all", loaded.slistFreeAll) &&
           BindLibraryFunction(library, "curl_multi_init", loaded.multiInit) &&
           BindLibraryFunction(library, "curl_multi_add_handle", loaded.multiAddHandle) &&
           BindLibraryFunction(library, "curl_multi_remove_handle", loaded.multiRemoveHandle) &&
           BindLibraryFunction(library, "curl_multi_perform", loaded.multiPerform) &&
           BindLibraryFunction(library, "curl_multi_poll", loaded.multiPoll) &&
           BindLibraryFunction(library, "curl_multi_info_read", loaded.multiInfoRead) &&
           BindLibraryFunction(library, "curl_multi_cleanup", loaded.multiCleanup);
}
} // namespace

const CurlLibrary* CurlLibrary::Load(const char* fileName)
{
    // RTLD_NOW resolves the library's undefined functions here, so a broken dependency fails the
    // load and not a later call; RTLD_LOCAL keeps its symbols out of lookups by libraries loaded
    // afterwards.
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
    // The initialiser runs once even when several threads arrive together, and a null result is
    // kept too: a failed load is not retried.
    static const CurlLibrary* const s_Library = CurlLibrary::Load("libcurl.so.4");
    return s_Library;
}

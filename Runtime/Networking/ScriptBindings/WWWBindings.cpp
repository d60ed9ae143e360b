/*
 * Connects the managed web download class to the native WWW object. InitWWW stores a new download
 * in the managed object, the getters reach it through DownloadOf, and DestroyWWW empties the field
 * before giving the reference back. A getter called before InitWWW or after DestroyWWW therefore
 * ends in a managed exception, while DestroyWWW itself just returns. AppendWWWBindings pairs the
 * managed names with these functions, and RegisterWWWScriptingBindings passes that table on to the
 * runtime.
 */
#include "Runtime/Mono/ScriptBindings/BindingsCommon.h"
#include "Runtime/Mono/ScriptBindings/DeferredNativeRelease.h"
#include "Runtime/Networking/ScriptBindings/WWWBindings.h"

#include <cstring>
#include <string>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptBindings/InternalCallBindings.h"
#include "Runtime/Networking/WWW.h"

// Web downloads for scripts. ZolvaEngine.WWW keeps its download in the first field, holding one
// reference, until DestroyWWW clears it.
namespace
{
// Native view of the managed object's memory: the object header, then the fields. The download
// pointer must stay the first field of the managed class, or the cast in AsWrapper reads something
// else.
struct WWWWrapper
{
    char header[kScriptingObjectHeaderSize];
    WWW* download;
};

WWWWrapper* AsWrapper(ScriptingObject* object)
{
    return reinterpret_cast<WWWWrapper*>(object);
}

// Relies on the raise not returning: without that, the last line would dereference null.
WWW& DownloadOf(ScriptingObject* self)
{
    WWW* download = self != nullptr ? AsWrapper(self)->download : nullptr;
    if (download == nullptr)
        RaiseNullReferenceException("WWW class has already been disposed.");
    return *download;
}

// Gives ReleaseOnMainThread the plain function taking void* that it needs.
void ReleaseDownload(void* download)
{
    static_cast<WWW*>(download)->Release();
}

// Headers come as name/value pairs; a trailing name without a value is ignored and a repeated
// name takes the later value.
void WWW_InitWWW(ScriptingObject* self, ScriptingString* url, ScriptingArray* postData, ScriptingArray* headerPairs)
{
    const std::string address = ScriptingStringArgToStdString(url);
    WWWHeaders headers;
    const int count = ScriptingArrayLength(headerPairs);
    // Runs while a value still follows the name: with 5 entries, i takes 0 and 2, and entry 4 is
    // dropped.
    for (int i = 0; i + 1 < count; i += 2)
        headers[ScriptingStringToStdString(ScriptingArrayGetString(headerPairs, i))] = ScriptingStringToStdString(ScriptingArrayGetString(headerPairs, i + 1));
    // A null array is passed on as null with length -1, an empty one with length 0, so the two
    // cases stay distinct for CreateWWW.
    const void* data = postData != nullptr ? ScriptingArrayElementAddress(postData, 0, 1) : nullptr;
    const int length = postData != nullptr ? ScriptingArrayLength(postData) : -1;
    AsWrapper(ThrowIfNullPointer(self))->download = CreateWWW(address.c_str(), data, length, headers);
}

// Also the finalizer's call, so it never raises; the release, which may delete the download, runs
// on the main thread.
void WWW_DestroyWWW(ScriptingObject* self, ScriptingBool cancel)
{
    WWW* download = self != nullptr ? AsWrapper(self)->download : nullptr;
    if (download == nullptr)
        return;
    // Emptied before the release, so a later call returns above and the one reference is not given
    // back twice.
    AsWrapper(self)->download = nullptr;
    // Cancelling happens at once on the calling thread; the release is what gets deferred.
    if (cancel != 0)
        download->Cancel();
    ReleaseOnMainThread(&ReleaseDownload, download);
}

ScriptingBool WWW_get_isDone(ScriptingObject* self)
{
    // Asks IsDoneOrStreamed, whereas get_bytes tests IsDone, so true here does not by itself mean
    // that get_bytes has data.
    return ToScriptingBool(DownloadOf(self).IsDoneOrStreamed());
}

ScriptingString* WWW_get_error(ScriptingObject* self)
{
    const char* error = DownloadOf(self).GetError();
    // No error reaches the script as a null string, not as an empty one.
    return error != nullptr ? ScriptingStringNew(error) : nullptr;
}

ScriptingString* WWW_get_responseHeadersString(ScriptingObject* self)
{
    return ScriptingStringNew(DownloadOf(self).GetResponseHeaders());
}

ScriptingArray* WWW_get_bytes(ScriptingObject* self)
{
    WWW& download = DownloadOf(self);
    if (download.GetDownloadType() == 2)
    {
        ErrorString("WWWCached data can only be accessed using the assetBundle property!");
        return nullptr;
    }
    // Checked before any data is touched, so a refused download does not even reveal its size.
    if (!download.IsCrossDomainAllowed())
        RaiseSecurityException("No valid crossdomain policy available to allow access");
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    ScriptingClass* byteClass = common != nullptr ? common->systemByte : nullptr;
    if (byteClass == nullptr)
        RaiseZolvaException("The managed runtime is not running");
    // A download still running without an error gives an empty array rather than null. One that
    // failed goes on and returns whatever data it holds.
    if (download.GetError() == nullptr && !download.IsDone())
        return ScriptingArrayNew(byteClass, 1, 0);
    const uint8_t* data = download.GetData();
    // Null data counts as size 0, which also skips the copy below.
    const int size = data != nullptr ? int(download.GetSize()) : 0;
    ScriptingArray* bytes = ScriptingArrayNew(byteClass, 1, size);
    if (size > 0)
        memcpy(ScriptingArrayElementAddress(bytes, 0, 1), data, size_t(size));
    return bytes;
}
} // namespace

void AppendWWWBindings(InternalCallBindingList& bindings)
{
    // Inserts at the end, so entries that other families already put in the list are kept.
    bindings.insert(bindings.end(), {
                                        {"ZolvaEngine.WWW::InitWWW", ScriptingInternalCallEntry<&WWW_InitWWW>()},
                                        {"ZolvaEngine.WWW::DestroyWWW", ScriptingInternalCallEntry<&WWW_DestroyWWW>()},
                                        {"ZolvaEngine.WWW::get_isDone", ScriptingInternalCallEntry<&WWW_get_isDone>()},
                                        {"ZolvaEngine.WWW::get_error", ScriptingInternalCallEntry<&WWW_get_error>()},
                                        {"ZolvaEngine.WWW::get_responseHeadersString", ScriptingInternalCallEntry<&WWW_get_responseHeadersString>()},
                                        {"ZolvaEngine.WWW::get_bytes", ScriptingInternalCallEntry<&WWW_get_bytes>()},
                                    });
}

void RegisterWWWScriptingBindings()
{
    AddInternalCallFamilies<&AppendWWWBindings>();
}

#pragma once

#include <curl/curl.h>

// The HTTP transport's functions, loaded on first use: most runs never make a request, and the
// transport's library brings some two dozen more (TLS, Kerberos, LDAP…) that a process would
// otherwise load and relocate at every start.
struct CurlLibrary
{
    CURLcode (*globalInit)(long flags);
    CURL* (*easyInit)();
    CURLcode (*easySetopt)(CURL* handle, CURLoption option, ...);
    CURLcode (*easyPerform)(CURL* handle);
    CURLcode (*easyGetinfo)(CURL* handle, CURLINFO info, ...);
    void (*easyCleanup)(CURL* handle);
    const char* (*easyStrerror)(CURLcode code);
    curl_slist* (*slistAppend)(curl_slist* list, const char* text);
    void (*slistFreeAll)(curl_slist* list);
    // The multi interface lets a transfer wait in short polls, so a cancel is seen at once.
    CURLM* (*multiInit)();
    CURLMcode (*multiAddHandle)(CURLM* multi, CURL* handle);
    CURLMcode (*multiRemoveHandle)(CURLM* multi, CURL* handle);
    CURLMcode (*multiPerform)(CURLM* multi, int* running);
    CURLMcode (*multiPoll)(CURLM* multi, curl_waitfd* extra, unsigned count, int timeoutMilliseconds, int* ready);
    CURLMsg* (*multiInfoRead)(CURLM* multi, int* remaining);
    CURLMcode (*multiCleanup)(CURLM* multi);

    // The library of that file name with every function and its global set-up done, or null
    // after logging why not (device log). Each call loads again; the process keeps what it loads.
    static const CurlLibrary* Load(const char* fileName);
};

// The system's transport, loaded and set up once per process (null, logged once, when missing).
const CurlLibrary* GetCurlLibrary();

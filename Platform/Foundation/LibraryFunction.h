#pragma once

#include <dlfcn.h>

// Points function at the named symbol of a library opened with dlopen; false (function null) when
// the library has no such symbol. For libraries loaded on first use.
template<class Function>
bool BindLibraryFunction(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

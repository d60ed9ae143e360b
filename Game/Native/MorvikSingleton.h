#pragma once

#include <mutex>

#include "Platform/UIKit/PlatformAssert.h"

// Holds the one instance of a native manager class. Creation is serialised by one recursive lock
// (a manager's creation may ask for the instance again); the instance lives until the process
// ends.
template<class T>
class MorvikSingleton
{
public:
    // The instance; create makes it (through Record) on the first call.
    template<class Create>
    T* Get(Create create)
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        if (m_Instance == nullptr)
            create();
        return m_Instance;
    }

    // Makes and records the instance. A second one is a programming error: the platform's
    // assertion stops the process.
    template<class Make>
    T* Record(Make make)
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        if (m_Instance != nullptr)
            PlatformAssertionFailure(__FILE__, "Attempted to allocate a second instance of a singleton.\n");
        m_Instance = make();
        return m_Instance;
    }

private:
    std::recursive_mutex m_Mutex;
    T* m_Instance = nullptr;
};

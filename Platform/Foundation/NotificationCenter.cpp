#include "Platform/Foundation/NotificationCenter.h"

#include <algorithm>

NotificationCenter& NotificationCenter::Default()
{
    // Never destroyed: observers held by other statics unregister during exit, in whatever order
    // those statics go.
    static NotificationCenter* center = new NotificationCenter();
    return *center;
}

void NotificationCenter::AddObserver(const void* observer, const std::string& name, Handler handler)
{
    m_Observers.push_back({observer, name, std::move(handler), m_NextSerial++});
}

void NotificationCenter::RemoveObserver(const void* observer, const std::string& name)
{
    std::erase_if(m_Observers, [&](const Entry& e) { return e.observer == observer && e.name == name; });
}

void NotificationCenter::RemoveObserver(const void* observer)
{
    std::erase_if(m_Observers, [&](const Entry& e) { return e.observer == observer; });
}

void NotificationCenter::Post(const std::string& name, const void* object, const void* userInfo)
{
    const Notification note{name, object, userInfo};
    const unsigned lastSerial = m_NextSerial;
    // Handlers may change the list, so each step looks the next registration up again by serial.
    unsigned serial = 0;
    for (;;)
    {
        auto it = std::find_if(m_Observers.begin(), m_Observers.end(),
                               [&](const Entry& e) { return e.serial > serial && e.serial < lastSerial && e.name == name; });
        if (it == m_Observers.end())
            break;
        serial = it->serial;
        Handler handler = it->handler;
        handler(note);
    }
}

/*
 * Keeps a list of observer registrations and passes property changes on to them. Derived classes
 * supply the value through currentValue, so they must store a new value before they call
 * didChange.
 */
#include "Platform/Media/MediaObservation.h"

#include <algorithm>

void MediaObservable::addObserver(MediaObserver* observer, const std::string& keyPath, uint32_t options, intptr_t context)
{
    m_Observers.push_back({observer, keyPath, context});
    if (options & kMediaObservingOptionInitial)
        observer->observeValueForKeyPath(keyPath, this, currentValue(keyPath), context);
}

void MediaObservable::removeObserver(MediaObserver* observer, const std::string& keyPath)
{
    std::erase_if(m_Observers, [&](const Registration& r) { return r.observer == observer && r.keyPath == keyPath; });
}

void MediaObservable::didChange(const std::string& keyPath)
{
    // Read once, so observers told in this round get the same value even if one of them changes
    // the property again.
    const MediaChange change = currentValue(keyPath);
    // A copy: an observer may remove itself or others while it is told.
    const std::vector<Registration> observers = m_Observers;
    for (const Registration& r : observers)
    {
        if (r.keyPath != keyPath)
            continue;
        // An observer removed earlier in this round may already be destroyed, so the live list is
        // checked before its pointer is used.
        const bool stillRegistered = std::any_of(m_Observers.begin(), m_Observers.end(), [&](const Registration& live) {
            return live.observer == r.observer && live.keyPath == r.keyPath && live.context == r.context;
        });
        if (stillRegistered)
            r.observer->observeValueForKeyPath(keyPath, this, change, r.context);
    }
}

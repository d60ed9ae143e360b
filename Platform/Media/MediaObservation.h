#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Key-value observation of the media objects' properties: an observer registered for a key path
// hears every change of that property on the main thread, and once at registration when it asks
// for the initial value. Only the options below exist; the new value is the only one reported.
enum : uint32_t
{
    kMediaObservingOptionNew = 1u << 0,
    kMediaObservingOptionInitial = 1u << 2,
};

// The new value: an object property reports whether it is null, a number property its value.
struct MediaChange
{
    bool newIsNull = true;
    int64_t newValue = 0;
};

class MediaObserver
{
public:
    virtual ~MediaObserver() = default;
    virtual void observeValueForKeyPath(const std::string& keyPath, const void* object, const MediaChange& change,
                                        intptr_t context) = 0;
};

class MediaObservable
{
public:
    virtual ~MediaObservable() = default;
    // observer is borrowed: it must be removed before it goes away.
    void addObserver(MediaObserver* observer, const std::string& keyPath, uint32_t options, intptr_t context);
    // Removes the observer's registrations for the key path; an unknown pair is ignored.
    void removeObserver(MediaObserver* observer, const std::string& keyPath);
    size_t observerCount() const { return m_Observers.size(); }

protected:
    virtual MediaChange currentValue(const std::string& keyPath) const = 0;
    // Tells every observer of the key path, in registration order.
    void didChange(const std::string& keyPath);

private:
    struct Registration
    {
        MediaObserver* observer;
        std::string keyPath;
        intptr_t context;
    };
    std::vector<Registration> m_Observers;
};

#pragma once

#include <functional>
#include <string>
#include <vector>

// The process-wide notification centre of the shell: named notifications with an object and
// an opaque payload, delivered synchronously on the posting thread in registration order.
// It implements only observers keyed by name (any sender) and their removal; there are no
// queues, no sender filters and no thread hopping.
struct Notification
{
    std::string name;
    const void* object = nullptr;
    const void* userInfo = nullptr;
};

class NotificationCenter
{
public:
    using Handler = std::function<void(const Notification&)>;

    static NotificationCenter& Default();

    // observer is an identity only; it is never dereferenced. The handler is copied.
    void AddObserver(const void* observer, const std::string& name, Handler handler);
    // Removes every registration of the observer for that name; unknown pairs are ignored.
    void RemoveObserver(const void* observer, const std::string& name);
    void RemoveObserver(const void* observer);
    // Handlers may add or remove observers; a handler added during a post is not called by it.
    void Post(const std::string& name, const void* object, const void* userInfo = nullptr);

    size_t ObserverCount() const { return m_Observers.size(); }

private:
    struct Entry
    {
        const void* observer;
        std::string name;
        Handler handler;
        unsigned serial;
    };
    std::vector<Entry> m_Observers;
    unsigned m_NextSerial = 1;
};

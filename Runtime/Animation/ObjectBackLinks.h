#pragma once

#include <cstdint>

#include "Runtime/CoreServices/Memory/DynamicArray.h"

class Object;
struct MessageIdentifier;
class ObjectBackLinkList;

// Bookkeeping of the objects that depend on an asset, so that the asset can tell them when it
// changes or goes away. A dependent either holds an ObjectBackLink linked into the asset's list
// (one-way) or links its own list with the asset's (two-way). Every removal is constant time: the
// last entry moves into the freed place and its back-reference is fixed.

// Held by a dependent; its first member is the dependent, who receives the messages.
struct ObjectBackLink
{
    Object* owner = nullptr;
    ObjectBackLinkList* list = nullptr;
    int32_t index = -1;

    explicit ObjectBackLink(Object* linkOwner = nullptr) : owner(linkOwner) {}
    // The list it was in, or null when it was not linked.
    ObjectBackLinkList* Unlink();
    bool IsLinked() const { return list != nullptr; }
};

// Embedded in the object it belongs to; its first member is that object.
class ObjectBackLinkList
{
public:
    // A one-way entry names an ObjectBackLink and has index -1; a two-way entry names the other
    // list and the position of the entry there that points back here.
    struct Entry
    {
        void* record;
        int32_t index;
    };

    ObjectBackLinkList(Object* owner, MemLabelId label) : m_Owner(owner),
                                                          m_Entries(label) {}
    ObjectBackLinkList(const ObjectBackLinkList&) = delete;
    ObjectBackLinkList& operator=(const ObjectBackLinkList&) = delete;

    // Moves the record here from whatever list held it.
    void Link(ObjectBackLink& link);
    // Links the two lists to each other.
    static void LinkBoth(ObjectBackLinkList& a, ObjectBackLinkList& b);
    void RemoveAt(int position);
    // Unlinks every record and removes this list from every list linked with it, then frees the
    // entries; afterwards nothing refers to this list.
    void ClearAll();
    // Sends the message to every entry's owner, last first; a receiver that unlinks itself
    // meanwhile is not messaged twice.
    void SendMessage(const MessageIdentifier& message);
    void Reserve(size_t capacity);
    Entry& PushBack();

    Object* GetOwner() const { return m_Owner; }
    int GetCount() const { return int(m_Entries.size()); }
    const Entry& GetEntry(int position) const { return m_Entries[size_t(position)]; }

private:
    // Both records begin with their owner.
    static Object* OwnerOf(const Entry& entry) { return *static_cast<Object* const*>(entry.record); }

    Object* m_Owner;
    dynamic_array<Entry> m_Entries;
};

static_assert(sizeof(ObjectBackLinkList::Entry) == 16);

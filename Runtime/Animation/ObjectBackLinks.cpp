/*
 * Keeps both ends of every link in step while entries move about. Each list entry records where
 * its counterpart points back, so removing by moving the last entry needs just one patch on the
 * other side. Index -1 tells a one-way ObjectBackLink from a two-way list.
 */
#include "Runtime/Animation/ObjectBackLinks.h"

#include <algorithm>

#include "Runtime/ObjectModel/EngineMessages.h"
#include "Runtime/ObjectModel/MessageHandler.h"

ObjectBackLinkList* ObjectBackLink::Unlink()
{
    ObjectBackLinkList* previous = list;
    if (previous == nullptr)
        return nullptr;
    // Uses index, so it has to run before the two fields are reset.
    previous->RemoveAt(index);
    list = nullptr;
    index = -1;
    return previous;
}

void ObjectBackLinkList::Link(ObjectBackLink& link)
{
    link.Unlink();
    link.list = this;
    link.index = GetCount();
    PushBack() = Entry{&link, -1};
}

void ObjectBackLinkList::LinkBoth(ObjectBackLinkList& a, ObjectBackLinkList& b)
{
    // Both counts are taken before either push, as they are the positions the new entries will
    // get: with 2 entries in a and none in b, a's entry stores 0 and b's stores 2.
    const int countA = a.GetCount();
    const int countB = b.GetCount();
    a.PushBack() = Entry{&b, countB};
    b.PushBack() = Entry{&a, countA};
}

void ObjectBackLinkList::RemoveAt(int position)
{
    const int last = GetCount() - 1;
    if (position != last)
    {
        Entry& moved = m_Entries[size_t(position)];
        // Only the moved entry's counterpart is patched here; the removed record's own side is
        // left to the caller.
        moved = m_Entries[size_t(last)];
        if (moved.index == -1)
            static_cast<ObjectBackLink*>(moved.record)->index = position;
        else
            static_cast<ObjectBackLinkList*>(moved.record)->m_Entries[size_t(moved.index)].index = position;
    }
    m_Entries.pop_back();
}

void ObjectBackLinkList::ClearAll()
{
    for (const Entry& entry : m_Entries)
    {
        if (entry.index == -1)
        {
            auto* link = static_cast<ObjectBackLink*>(entry.record);
            link->list = nullptr;
            link->index = -1;
        }
        else
        {
            // The other side's removal may move its last entry, which can name a later entry of
            // ours: RemoveAt fixes our entry's index in place, and the loop reads it afterwards.
            static_cast<ObjectBackLinkList*>(entry.record)->RemoveAt(entry.index);
        }
    }
    m_Entries = dynamic_array<Entry>(m_Entries.get_memory_label());
}

void ObjectBackLinkList::SendMessage(const MessageIdentifier& message)
{
    int i = GetCount();
    while (i > 0)
    {
        MessageArgument argument;
        MessageHandler::SendMessageToObject(*OwnerOf(m_Entries[size_t(i - 1)]), message, argument);
        // The count is read again because a receiver may remove entries: if the fifth of 5 removes
        // three, i becomes 2 instead of 4.
        i = std::min(GetCount(), i - 1);
    }
}

void ObjectBackLinkList::Reserve(size_t capacity)
{
    m_Entries.reserve(capacity);
}

ObjectBackLinkList::Entry& ObjectBackLinkList::PushBack()
{
    // Capacity grows 1, 2, 4, 8. The returned entry is uninitialized, so callers assign it whole,
    // and the reference lasts only until the next growth.
    if (m_Entries.size() == m_Entries.capacity())
        m_Entries.reserve(std::max<size_t>(1, m_Entries.capacity() * 2));
    return *m_Entries.append_uninitialized(1);
}

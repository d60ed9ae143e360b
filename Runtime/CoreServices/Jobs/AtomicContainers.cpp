#include "Runtime/CoreServices/Jobs/AtomicContainers.h"

#include <cstring>

namespace
{
using Head128 = unsigned __int128;

inline Head128 Pack(AtomicHead head)
{
    Head128 value;
    memcpy(&value, &head, sizeof(value));
    return value;
}

inline AtomicHead Unpack(Head128 value)
{
    AtomicHead head;
    memcpy(&head, &value, sizeof(head));
    return head;
}

inline Head128* AsWord(AtomicHead* head)
{
    return reinterpret_cast<Head128*>(head);
}
}

AtomicHead AtomicLoadHead(AtomicHead* head)
{
    // A compare-and-swap with equal operands is the only lock-free 16-byte atomic read on x86-64.
    return Unpack(__sync_val_compare_and_swap(AsWord(head), Head128(0), Head128(0)));
}

bool AtomicCompareExchangeHead(AtomicHead* head, AtomicHead expected, AtomicHead desired)
{
    return __sync_bool_compare_and_swap(AsWord(head), Pack(expected), Pack(desired));
}

void AtomicStoreHead(AtomicHead* head, AtomicHead value)
{
    AtomicHead current = AtomicLoadHead(head);
    while (!AtomicCompareExchangeHead(head, current, value))
        current = AtomicLoadHead(head);
}

AtomicStack::AtomicStack()
{
    AtomicStoreHead(&m_Head, AtomicHead{nullptr, 0});
}

void AtomicStack::Push(AtomicNode* node)
{
    PushAll(node, node);
}

void AtomicStack::PushAll(AtomicNode* first, AtomicNode* last)
{
    AtomicHead current = AtomicLoadHead(&m_Head);
    for (;;)
    {
        last->next = static_cast<AtomicNode*>(current.pointer);
        AtomicHead desired{first, current.tag + 1};
        if (AtomicCompareExchangeHead(&m_Head, current, desired))
            return;
        current = AtomicLoadHead(&m_Head);
    }
}

AtomicNode* AtomicStack::Pop()
{
    AtomicHead current = AtomicLoadHead(&m_Head);
    for (;;)
    {
        AtomicNode* top = static_cast<AtomicNode*>(current.pointer);
        if (top == nullptr)
            return nullptr;
        // Nodes are recycled, never returned to the heap while the stack lives, so reading the
        // next word of a node another thread just took is safe; the tag rejects the stale value.
        AtomicHead desired{top->next, current.tag + 1};
        if (AtomicCompareExchangeHead(&m_Head, current, desired))
            return top;
        current = AtomicLoadHead(&m_Head);
    }
}

AtomicNode* AtomicStack::PopAll()
{
    AtomicHead current = AtomicLoadHead(&m_Head);
    for (;;)
    {
        if (current.pointer == nullptr)
            return nullptr;
        if (AtomicCompareExchangeHead(&m_Head, current, AtomicHead{nullptr, current.tag + 1}))
            return static_cast<AtomicNode*>(current.pointer);
        current = AtomicLoadHead(&m_Head);
    }
}

AtomicQueue::AtomicQueue(AtomicQueueNode* dummy)
{
    dummy->next = nullptr;
    AtomicStoreHead(&m_Head, AtomicHead{dummy, 0});
    m_Tail.store(dummy, std::memory_order_release);
}

void AtomicQueue::Enqueue(AtomicQueueNode* node)
{
    EnqueueAll(node, node);
}

void AtomicQueue::EnqueueAll(AtomicQueueNode* first, AtomicQueueNode* last)
{
    last->next = nullptr;
    AtomicQueueNode* previous = m_Tail.exchange(last, std::memory_order_acq_rel);
    __atomic_store_n(&previous->next, static_cast<AtomicNode*>(first), __ATOMIC_RELEASE);
}

AtomicQueueNode* AtomicQueue::Dequeue()
{
    AtomicHead current = AtomicLoadHead(&m_Head);
    for (;;)
    {
        AtomicQueueNode* head = static_cast<AtomicQueueNode*>(current.pointer);
        AtomicQueueNode* next = static_cast<AtomicQueueNode*>(__atomic_load_n(&head->next, __ATOMIC_ACQUIRE));
        if (next == nullptr)
            return nullptr;
        void* payload[3] = {next->data[0], next->data[1], next->data[2]};
        if (AtomicCompareExchangeHead(&m_Head, current, AtomicHead{next, current.tag + 1}))
        {
            head->data[0] = payload[0];
            head->data[1] = payload[1];
            head->data[2] = payload[2];
            return head;
        }
        current = AtomicLoadHead(&m_Head);
    }
}

AtomicQueueNode* AtomicQueue::GetDummy()
{
    return static_cast<AtomicQueueNode*>(AtomicLoadHead(&m_Head).pointer);
}

bool AtomicQueue::MayHaveItems() const
{
    const AtomicQueueNode* dummy = static_cast<const AtomicQueueNode*>(__atomic_load_n(&m_Head.pointer, __ATOMIC_ACQUIRE));
    return dummy != nullptr && __atomic_load_n(&dummy->next, __ATOMIC_RELAXED) != nullptr;
}

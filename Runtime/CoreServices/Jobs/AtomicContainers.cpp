#include "Runtime/CoreServices/Jobs/AtomicContainers.h"

namespace
{
using Head128 = unsigned __int128;
}

AtomicHead AtomicLoadHead(AtomicHead* head)
{
    // A compare-and-swap with equal operands is the only lock-free 16-byte atomic read on x86-64.
    return __builtin_bit_cast(AtomicHead, __sync_val_compare_and_swap(reinterpret_cast<Head128*>(head), Head128(0), Head128(0)));
}

bool AtomicCompareExchangeHead(AtomicHead* head, AtomicHead& expected, AtomicHead desired)
{
    Head128 wanted = __builtin_bit_cast(Head128, expected);
    Head128 found = __sync_val_compare_and_swap(reinterpret_cast<Head128*>(head), wanted, __builtin_bit_cast(Head128, desired));
    if (found == wanted)
        return true;
    expected = __builtin_bit_cast(AtomicHead, found);
    return false;
}

void AtomicStoreHead(AtomicHead* head, AtomicHead value)
{
    AtomicHead current = AtomicPeekHead(head);
    while (!AtomicCompareExchangeHead(head, current, value))
    {
    }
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
    AtomicHead current = AtomicPeekHead(&m_Head);
    for (;;)
    {
        last->SetNext(static_cast<AtomicNode*>(current.pointer));
        if (AtomicCompareExchangeHead(&m_Head, current, AtomicHead{first, current.tag + 1}))
            return;
    }
}

AtomicNode* AtomicStack::Pop()
{
    AtomicHead current = AtomicPeekHead(&m_Head);
    for (;;)
    {
        AtomicNode* top = static_cast<AtomicNode*>(current.pointer);
        if (top == nullptr)
            return nullptr;
        // Nodes are recycled, never returned to the heap while the stack lives, so reading the
        // next word of a node another thread just took is safe; the tag rejects the stale value.
        AtomicNode* next = __atomic_load_n(&top->next, __ATOMIC_RELAXED);
        if (AtomicCompareExchangeHead(&m_Head, current, AtomicHead{next, current.tag + 1}))
            return top;
    }
}

AtomicNode* AtomicStack::PopAll()
{
    AtomicHead current = AtomicPeekHead(&m_Head);
    for (;;)
    {
        if (current.pointer == nullptr)
            return nullptr;
        if (AtomicCompareExchangeHead(&m_Head, current, AtomicHead{nullptr, current.tag + 1}))
            return static_cast<AtomicNode*>(current.pointer);
    }
}

AtomicQueue::AtomicQueue(AtomicQueueNode* dummy)
{
    dummy->SetNext(nullptr);
    AtomicStoreHead(&m_Head, AtomicHead{dummy, 0});
    m_Tail.store(dummy, std::memory_order_release);
}

void AtomicQueue::Enqueue(AtomicQueueNode* node)
{
    EnqueueAll(node, node);
}

void AtomicQueue::EnqueueAll(AtomicQueueNode* first, AtomicQueueNode* last)
{
    last->SetNext(nullptr);
    AtomicQueueNode* previous = m_Tail.exchange(last, std::memory_order_acq_rel);
    __atomic_store_n(&previous->next, static_cast<AtomicNode*>(first), __ATOMIC_RELEASE);
}

AtomicQueueNode* AtomicQueue::Dequeue()
{
    return DequeueMatching(nullptr);
}

AtomicQueueNode* AtomicQueue::DequeueIfFirstCarries(const void* first, const void* second)
{
    const void* const match[2] = {first, second};
    return DequeueMatching(match);
}

AtomicQueueNode* AtomicQueue::DequeueMatching(const void* const* match)
{
    AtomicHead current = AtomicPeekHead(&m_Head);
    for (;;)
    {
        AtomicQueueNode* head = static_cast<AtomicQueueNode*>(current.pointer);
        AtomicQueueNode* next = static_cast<AtomicQueueNode*>(__atomic_load_n(&head->next, __ATOMIC_ACQUIRE));
        if (next == nullptr)
            return nullptr;
        // The payload is read before the claim, so a thread that loses the claim has read it while
        // the winner hands the node back: both sides access it atomically (relaxed).
        void* data[3];
        for (int i = 0; i < 3; ++i)
            data[i] = __atomic_load_n(&next->data[i], __ATOMIC_RELAXED);
        // A successful swap proves the head unchanged since it was read (the tag grows with every
        // dequeue), so the node checked is the one taken.
        if (match != nullptr && (data[0] != match[0] || data[1] != match[1]))
            return nullptr;
        if (AtomicCompareExchangeHead(&m_Head, current, AtomicHead{next, current.tag + 1}))
        {
            for (int i = 0; i < 3; ++i)
                __atomic_store_n(&head->data[i], data[i], __ATOMIC_RELAXED);
            return head;
        }
    }
}

AtomicQueueNode* AtomicQueue::GetDummy()
{
    return static_cast<AtomicQueueNode*>(AtomicLoadHead(&m_Head).pointer);
}

bool AtomicQueue::MayHaveItems() const
{
    // The tail moves past the dummy as soon as a node is enqueued (its link follows a moment
    // later, which a dequeue then waits out by finding the queue empty once more).
    return m_Tail.load(std::memory_order_acquire) != __atomic_load_n(&m_Head.pointer, __ATOMIC_ACQUIRE);
}

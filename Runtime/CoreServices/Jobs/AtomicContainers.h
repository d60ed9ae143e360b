#pragma once

#include <atomic>
#include <cstdint>

// Lock-free stack and queue over intrusive nodes. Each head is a {pointer, tag} pair swapped with
// a 128-bit compare-and-swap; every successful change increments the tag, so a node that was
// popped and pushed back is never mistaken for the state it left.

struct AtomicNode
{
    AtomicNode* next;

    // A node is recycled, never freed, while its containers live, so a thread that lost a race for
    // it may still read its link: the link is written atomically (relaxed; a plain store on the
    // processors this runs on).
    void SetNext(AtomicNode* node) { __atomic_store_n(&next, node, __ATOMIC_RELAXED); }
};

// A queue node carries three payload words; a dequeue hands back the old dummy node with the
// payload of the node that became the new dummy.
struct AtomicQueueNode : AtomicNode
{
    void* data[3];
};

struct alignas(16) AtomicHead
{
    void* pointer;
    uint64_t tag;
};

// 128-bit atomic access to a head.
AtomicHead AtomicLoadHead(AtomicHead* head);
void AtomicStoreHead(AtomicHead* head, AtomicHead value);

// On failure, expected receives the head's current value.
bool AtomicCompareExchangeHead(AtomicHead* head, AtomicHead& expected, AtomicHead desired);

// Reads the two words separately, without a locked operation: the pair may be torn, so it only
// serves as the expected value of a compare-and-swap (which rejects a torn pair) or where each
// word is used on its own.
inline AtomicHead AtomicPeekHead(const AtomicHead* head)
{
    return AtomicHead{__atomic_load_n(&head->pointer, __ATOMIC_ACQUIRE), __atomic_load_n(&head->tag, __ATOMIC_ACQUIRE)};
}

class AtomicStack
{
public:
    AtomicStack();
    AtomicStack(const AtomicStack&) = delete;
    AtomicStack& operator=(const AtomicStack&) = delete;

    void Push(AtomicNode* node);
    // Pushes the chain first..last (linked through next) in one step.
    void PushAll(AtomicNode* first, AtomicNode* last);
    AtomicNode* Pop();
    // Takes the whole stack; returns the old top.
    AtomicNode* PopAll();
    // A hint without a locked operation: whether the stack held a node a moment ago.
    bool MayHaveItems() const { return __atomic_load_n(&m_Head.pointer, __ATOMIC_RELAXED) != nullptr; }
    // A hint like MayHaveItems: the node on top a moment ago, which may have been taken since.
    AtomicNode* PeekTop() const { return static_cast<AtomicNode*>(__atomic_load_n(&m_Head.pointer, __ATOMIC_ACQUIRE)); }

private:
    AtomicHead m_Head;
};

// Head and tail share a line: a poller learns whether the queue holds a node from that line
// alone, without touching the nodes the producers and consumers are writing.
class alignas(64) AtomicQueue
{
public:
    // The queue owns one dummy node at all times; it is handed in and taken back by the owner.
    explicit AtomicQueue(AtomicQueueNode* dummy);
    AtomicQueue(const AtomicQueue&) = delete;
    AtomicQueue& operator=(const AtomicQueue&) = delete;

    void Enqueue(AtomicQueueNode* node);
    void EnqueueAll(AtomicQueueNode* first, AtomicQueueNode* last);
    AtomicQueueNode* Dequeue();
    // Dequeues only when the first node carries first and second as its first two words; null
    // otherwise.
    AtomicQueueNode* DequeueIfFirstCarries(const void* first, const void* second);
    // The current dummy; only meaningful once the queue is empty and no longer used.
    AtomicQueueNode* GetDummy();
    // A hint without a locked operation: whether the queue held a node a moment ago.
    bool MayHaveItems() const;
    // The node enqueued last, a hint: it changes with every enqueue.
    const void* PeekTail() const { return m_Tail.load(std::memory_order_relaxed); }

private:
    // match null: any first node; else its first two words.
    AtomicQueueNode* DequeueMatching(const void* const* match);

    AtomicHead m_Head;
    std::atomic<AtomicQueueNode*> m_Tail;
};

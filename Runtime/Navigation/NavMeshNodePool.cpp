/*
 * Keeps the working memory of a path search: nodes found by polygon reference through chained hash
 * buckets, and a binary heap of node pointers with the lowest total on top. Nodes sit in one fixed
 * array and name each other by index, so emptying the pool means resetting the bucket heads alone.
 * The heap borrows its pointers from the pool, so both have to be cleared together before a new
 * search.
 */
#include <cstring>
#include <new>

#include "Runtime/Navigation/NavMemory.h"
#include "Runtime/Navigation/NavMeshQuery.h"

namespace
{
const uint16_t kNullIndex = 0xFFFF;

// The shifts and multiplications carry the reference's high bits down into the low ones, since the
// mask keeps just those: with 32 buckets the result is h & 31. This is why hashSize has to be a
// power of two.
uint32_t NodeBucket(NavMeshPolyRef ref, int hashSize)
{
    uint64_t h = ref;
    h = ~h + (h << 18);
    h ^= h >> 31;
    h *= 21;
    h ^= h >> 11;
    h *= 65;
    h ^= h >> 22;
    return uint32_t(h) & uint32_t(hashSize - 1);
}
}

NavMeshNodePool* NavMeshNodePool::Create(int maxNodes, int hashSize)
{
    // With at most 65535 nodes the highest index is 65534, so kNullIndex can never name a real
    // node.
    if (maxNodes <= 0 || maxNodes > 0xFFFF || hashSize <= 0 || (hashSize & (hashSize - 1)) != 0)
        return nullptr;
    void* memory = navAlloc(sizeof(NavMeshNodePool));
    if (memory == nullptr)
        return nullptr;
    NavMeshNodePool* pool = new (memory) NavMeshNodePool();
    pool->m_MaxNodes = maxNodes;
    pool->m_HashSize = hashSize;
    pool->m_Nodes = static_cast<NavMeshNode*>(navAlloc(sizeof(NavMeshNode) * size_t(maxNodes)));
    pool->m_First = static_cast<uint16_t*>(navAlloc(sizeof(uint16_t) * size_t(hashSize)));
    pool->m_Next = static_cast<uint16_t*>(navAlloc(sizeof(uint16_t) * size_t(maxNodes)));
    if (pool->m_Nodes == nullptr || pool->m_First == nullptr || pool->m_Next == nullptr)
    {
        Destroy(pool);
        return nullptr;
    }
    std::memset(pool->m_Nodes, 0, sizeof(NavMeshNode) * size_t(maxNodes));
    std::memset(pool->m_Next, 0xFF, sizeof(uint16_t) * size_t(maxNodes));
    pool->clear();
    return pool;
}

void NavMeshNodePool::Destroy(NavMeshNodePool* pool)
{
    if (pool == nullptr)
        return;
    navFree(pool->m_Nodes);
    navFree(pool->m_First);
    navFree(pool->m_Next);
    pool->~NavMeshNodePool();
    navFree(pool);
}

void NavMeshNodePool::clear()
{
    // Old nodes and m_Next entries stay as they are: no chain reaches them once the heads hold
    // kNullIndex, and getNode resets a slot before linking it.
    std::memset(m_First, 0xFF, sizeof(uint16_t) * size_t(m_HashSize));
    m_NodeCount = 0;
}

NavMeshNode* NavMeshNodePool::findNode(NavMeshPolyRef ref)
{
    for (uint16_t i = m_First[NodeBucket(ref, m_HashSize)]; i != kNullIndex; i = m_Next[i])
    {
        if (m_Nodes[i].ref == ref)
            return &m_Nodes[i];
    }
    return nullptr;
}

// A new node has state 0 but keeps its slot's former pos, which the caller must set. Null means
// the pool is full; references already in it are still found.
NavMeshNode* NavMeshNodePool::getNode(NavMeshPolyRef ref)
{
    if (NavMeshNode* node = findNode(ref))
        return node;
    if (m_NodeCount >= m_MaxNodes)
        return nullptr;
    const uint16_t index = uint16_t(m_NodeCount++);
    NavMeshNode& node = m_Nodes[index];
    node.cost = 0.0f;
    node.total = 0.0f;
    node.state = 0;
    node.ref = ref;
    const uint32_t bucket = NodeBucket(ref, m_HashSize);
    m_Next[index] = m_First[bucket];
    m_First[bucket] = index;
    return &node;
}

// The parent is stored as its index plus one, so slot 6 is kept as 7 and 0 is left to mean no
// parent.
NavMeshNode* NavMeshNodePool::parentOf(const NavMeshNode& node)
{
    const uint32_t parent = node.state & kNavNodeParentMask;
    return parent != 0 ? &m_Nodes[parent - 1] : nullptr;
}

void NavMeshNodePool::setParent(NavMeshNode& node, const NavMeshNode* parent)
{
    const uint32_t index = parent != nullptr ? nodeIndex(parent) + 1 : 0;
    node.state = (node.state & ~kNavNodeParentMask) | index;
}

NavMeshNodeQueue* NavMeshNodeQueue::Create(int capacity)
{
    void* memory = navAlloc(sizeof(NavMeshNodeQueue));
    if (memory == nullptr)
        return nullptr;
    NavMeshNodeQueue* queue = new (memory) NavMeshNodeQueue();
    queue->m_Capacity = capacity;
    queue->m_Heap = static_cast<NavMeshNode**>(navAlloc(sizeof(NavMeshNode*) * (size_t(capacity) + 1)));
    if (queue->m_Heap == nullptr)
    {
        Destroy(queue);
        return nullptr;
    }
    return queue;
}

void NavMeshNodeQueue::Destroy(NavMeshNodeQueue* queue)
{
    if (queue == nullptr)
        return;
    navFree(queue->m_Heap);
    queue->~NavMeshNodeQueue();
    navFree(queue);
}

void NavMeshNodeQueue::bubbleUp(int index, NavMeshNode* node)
{
    int parent = (index - 1) / 2;
    while (index > 0 && m_Heap[parent]->total > node->total)
    {
        m_Heap[index] = m_Heap[parent];
        index = parent;
        parent = (index - 1) / 2;
    }
    m_Heap[index] = node;
}

// Sinks the gap to a leaf along the smaller children without looking at node, then lets bubbleUp
// raise node from there to its place.
void NavMeshNodeQueue::trickleDown(int index, NavMeshNode* node)
{
    int child = index * 2 + 1;
    while (child < m_Size)
    {
        if (child + 1 < m_Size && m_Heap[child]->total > m_Heap[child + 1]->total)
            ++child;
        m_Heap[index] = m_Heap[child];
        index = child;
        child = index * 2 + 1;
    }
    bubbleUp(index, node);
}

void NavMeshNodeQueue::push(NavMeshNode* node)
{
    // Every node of the pool is in the heap at most once, so it never overflows.
    if (m_Size > m_Capacity)
        return;
    ++m_Size;
    bubbleUp(m_Size - 1, node);
}

// The heap must not be empty: the size is lowered without a test, so callers ask empty() first.
NavMeshNode* NavMeshNodeQueue::pop()
{
    NavMeshNode* top = m_Heap[0];
    --m_Size;
    if (m_Size > 0)
        trickleDown(0, m_Heap[m_Size]);
    return top;
}

// Call after lowering a queued node's total. The node can only move up from here, so a raised
// total would break the heap order; a node not in the heap is ignored.
void NavMeshNodeQueue::modify(NavMeshNode* node)
{
    for (int i = 0; i < m_Size; ++i)
    {
        if (m_Heap[i] == node)
        {
            bubbleUp(i, node);
            return;
        }
    }
}

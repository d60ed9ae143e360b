/*
 * Stresses the lock-free stack and queue with several threads that keep recycling a small set of
 * nodes, then checks totals on one thread after all have joined. The containers link nodes by
 * address and the tests own the storage, so the node vectors are sized once and never grow. A node
 * belongs to a single thread from the moment it is popped or dequeued until it is pushed or
 * enqueued again.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Runtime/CoreServices/Jobs/AtomicContainers.h"

namespace
{
// Counts the threads that hold the node between Pop and Push; a correct stack keeps it at 0 or 1.
struct OwnedNode : AtomicNode
{
    std::atomic<int> holders{0};
};
}

TEST(AtomicStack, NodesPoppedAndPushedBackByManyThreadsAreNeverHeldTwice)
{
    // Few nodes cycling fast through many threads is where a stale head would hand one node to
    // two threads at once.
    const int nodeCount = 6;
    const int threads = 4;
    const int rounds = 100000;
    std::vector<OwnedNode> nodes(nodeCount);
    AtomicStack stack;
    for (OwnedNode& node : nodes)
        stack.Push(&node);

    std::atomic<int> doubleHeld{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
    {
        workers.emplace_back([&] {
            for (int i = 0; i < rounds; ++i)
            {
                OwnedNode* node = static_cast<OwnedNode*>(stack.Pop());
                if (node == nullptr)
                    continue;
                // The old value comes back: 0 means this thread is the sole holder, 1 means
                // another thread got the same node. The count drops again before the Push, since
                // another thread may pop the node immediately afterwards.
                if (node->holders.fetch_add(1) != 0)
                    doubleHeld.fetch_add(1);
                node->holders.fetch_sub(1);
                stack.Push(node);
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(0, doubleHeld.load());

    // With all threads joined, the detached chain must hold all six nodes. Fewer means one was
    // lost, more means one was linked twice.
    int found = 0;
    for (AtomicNode* node = stack.PopAll(); node != nullptr; node = node->next)
        ++found;
    EXPECT_EQ(nodeCount, found);
    EXPECT_EQ(nullptr, stack.Pop());
}

TEST(AtomicQueue, RecycledNodesDeliverEveryPayloadOnceInProducerOrder)
{
    // Nodes handed back by Dequeue are recycled through a stack and enqueued again, as the job
    // queue does with its group nodes.
    const int producers = 2;
    const int consumers = 2;
    const intptr_t perProducer = 50000;
    std::vector<AtomicQueueNode> storage(64);
    AtomicStack freeNodes;
    for (size_t i = 1; i < storage.size(); ++i)
        freeNodes.Push(&storage[i]);
    // The queue takes storage[0] as its starting node, which is why the loop above begins at 1 and
    // 63 nodes circulate.
    AtomicQueue queue(&storage[0]);

    std::atomic<intptr_t> received{0};
    std::atomic<int> outOfOrder{0};
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p)
    {
        threads.emplace_back([&, p] {
            // Sequences start at 1 so that the consumers' initial 0 lies below every real one.
            for (intptr_t sequence = 1; sequence <= perProducer; ++sequence)
            {
                AtomicQueueNode* node;
                // 63 nodes carry 100000 payloads, so producers regularly run dry and must wait for
                // consumers to hand nodes back.
                while ((node = static_cast<AtomicQueueNode*>(freeNodes.Pop())) == nullptr)
                    std::this_thread::yield();
                // A consumer that lost the claim of this node may still read its payload.
                __atomic_store_n(&node->data[0], reinterpret_cast<void*>(intptr_t(p)), __ATOMIC_RELAXED);
                __atomic_store_n(&node->data[1], reinterpret_cast<void*>(sequence), __ATOMIC_RELAXED);
                queue.Enqueue(node);
            }
        });
    }
    // Each consumer writes only to its own row, so the sums need no atomics; they are read after
    // the join.
    std::vector<std::vector<intptr_t>> sums(consumers, std::vector<intptr_t>(producers, 0));
    for (int c = 0; c < consumers; ++c)
    {
        threads.emplace_back([&, c] {
            // Gaps are normal, because the other consumer takes the payloads in between: 1, 4, 5
            // is in order, 4 followed by 3 is not.
            std::vector<intptr_t> last(producers, 0);
            // Consumers stop on the total received, not on an empty queue, which may only mean
            // that the producers are behind.
            while (received.load() < producers * perProducer)
            {
                AtomicQueueNode* node = queue.Dequeue();
                if (node == nullptr)
                {
                    std::this_thread::yield();
                    continue;
                }
                // Both words are read before the node goes back to the free stack; after that a
                // producer may pop it and overwrite them.
                intptr_t producer = reinterpret_cast<intptr_t>(node->data[0]);
                intptr_t sequence = reinterpret_cast<intptr_t>(node->data[1]);
                freeNodes.Push(node);
                // One consumer sees each producer's payloads in the order they were enqueued.
                if (sequence <= last[producer])
                    outOfOrder.fetch_add(1);
                last[producer] = sequence;
                sums[c][producer] += sequence;
                received.fetch_add(1);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(0, outOfOrder.load());
    EXPECT_EQ(nullptr, queue.Dequeue());
    for (int p = 0; p < producers; ++p)
    {
        intptr_t total = 0;
        for (int c = 0; c < consumers; ++c)
            total += sums[c][p];
        // Each producer's sequences add up to 50000 × 50001 / 2 = 1250025000, so a single lost or
        // repeated payload shifts the sum.
        EXPECT_EQ(perProducer * (perProducer + 1) / 2, total) << "producer " << p;
    }
}

// A conditional dequeue takes the first node only when it carries both payload words named; the
// queue reads as empty once its last node is taken.
TEST(AtomicQueue, ConditionalDequeueTakesOnlyTheFirstNodeWhenItCarriesThePayload)
{
    std::vector<AtomicQueueNode> storage(3);
    AtomicQueue queue(&storage[0]);
    int first = 0;
    int second = 0;
    EXPECT_FALSE(queue.MayHaveItems());
    EXPECT_EQ(nullptr, queue.DequeueIfFirstCarries(&first, nullptr));
    storage[1].data[0] = &first;
    storage[2].data[0] = &second;
    queue.Enqueue(&storage[1]);
    queue.Enqueue(&storage[2]);
    EXPECT_TRUE(queue.MayHaveItems());

    // The payload asked for is in the queue, but behind the first node, so nothing is taken. The
    // next call matches the first word and not the second, and is refused as well.
    EXPECT_EQ(nullptr, queue.DequeueIfFirstCarries(&second, nullptr));
    EXPECT_EQ(nullptr, queue.DequeueIfFirstCarries(&first, &second));
    AtomicQueueNode* node = queue.DequeueIfFirstCarries(&first, nullptr);
    ASSERT_NE(nullptr, node);
    EXPECT_EQ(&first, node->data[0]);
    EXPECT_TRUE(queue.MayHaveItems());
    node = queue.Dequeue();
    ASSERT_NE(nullptr, node);
    EXPECT_EQ(&second, node->data[0]);
    EXPECT_FALSE(queue.MayHaveItems());
    EXPECT_EQ(nullptr, queue.DequeueIfFirstCarries(&second, nullptr));
}

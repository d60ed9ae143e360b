/*
 * Exercises the queue that carries named script messages from any thread to game objects, and the
 * conversion of message arguments to script objects. Hooks replace the scripting runtime: they
 * build fake values and log each delivery as "object.method(argument)". Tests queue messages,
 * deliver a frame, and compare the log. The fake values, the log and the receive callback are
 * shared globals, reset by the fixture around each test.
 */
#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/ObjectModel/ScriptMessageQueue.h"
#include "Runtime/ObjectModel/Tests/ObjectModelTestSupport.h"

namespace
{
// Stand-ins for managed objects.
struct FakeValue
{
    std::string text;
    std::vector<FakeValue*> elements;
    bool isArray = false;
};

// A deque keeps existing elements in place when it grows at the end. The script object pointers
// handed out point straight into it, so a vector would leave them dangling on reallocation.
std::deque<FakeValue> s_Values;
std::vector<std::string> s_Received;
// Optional reaction to a delivery. Its result says whether the object had a receiver for the
// method; when unset, every message counts as received.
std::function<bool(const std::string& method)> s_OnReceive;

ScriptingObject* NewValue(std::string text)
{
    s_Values.push_back(FakeValue{std::move(text), {}, false});
    return reinterpret_cast<ScriptingObject*>(&s_Values.back());
}

// Recurses through arrays and puts a comma after each element, so an array holding one integer 7
// reads "[i7,]". Null has its own text, distinct from an empty string.
std::string Describe(ScriptingObject* object)
{
    if (object == nullptr)
        return "null";
    FakeValue* value = reinterpret_cast<FakeValue*>(object);
    if (!value->isArray)
        return value->text;
    std::string text = "[";
    for (FakeValue* element : value->elements)
        text += Describe(reinterpret_cast<ScriptingObject*>(element)) + ",";
    return text + "]";
}

// Logs before running the callback, so a message is on record even when the callback rejects it.
bool Send(GameObject& gameObject, const char* method, ScriptingObject* argument)
{
    s_Received.push_back(std::string(gameObject.GetName()) + "." + method + "(" + Describe(argument) + ")");
    return s_OnReceive ? s_OnReceive(method) : true;
}

ScriptMessageHooks FakeHooks()
{
    ScriptMessageHooks hooks;
    hooks.sendScriptMessageToGameObject = &Send;
    hooks.newInteger = [](int32_t value) { return NewValue("i" + std::to_string(value)); };
    // One decimal is kept by scaling, so 2.5 becomes "f25".
    hooks.newFloat = [](float value) { return NewValue("f" + std::to_string(int(value * 10))); };
    // Uses the given length instead of looking for a terminator, and the quotes keep an empty
    // string visible as ''.
    hooks.newString = [](const char* bytes, uint32_t length) { return NewValue("'" + std::string(bytes, length) + "'"); };
    hooks.newObjectArray = [](int32_t count) {
        s_Values.push_back(FakeValue{"", std::vector<FakeValue*>(size_t(count), nullptr), true});
        return reinterpret_cast<ScriptingObject*>(&s_Values.back());
    };
    hooks.setArrayElement = [](ScriptingObject* array, int32_t index, ScriptingObject* value) {
        reinterpret_cast<FakeValue*>(array)->elements[size_t(index)] = reinterpret_cast<FakeValue*>(value);
    };
    return hooks;
}

class ScriptMessageQueueTest : public testing::Test
{
protected:
    // Hooks come first, so they are in place before any object exists. Only the instance ID of the
    // target object is kept.
    void SetUp() override
    {
        SetScriptMessageHooks(FakeHooks());
        s_Received.clear();
        s_OnReceive = nullptr;
        m_Shop = CreateGameObject("Shop", "Transform", nullptr)->GetInstanceID();
    }
    // The queue is global, so leftovers are delivered while the hooks and the target object still
    // exist. The values are freed last, once nothing more will be delivered that points to them.
    void TearDown() override
    {
        DeliverQueuedScriptMessages(GetScriptMessageQueue());
        SetScriptMessageHooks(ScriptMessageHooks());
        DestroyObjectImmediately(FindLiveObject(m_Shop), false);
        s_OnReceive = nullptr;
        s_Values.clear();
    }

    // Clears the log first, so the result holds only what this one delivery produced.
    static std::vector<std::string> DeliverFrame()
    {
        s_Received.clear();
        DeliverQueuedScriptMessages(GetScriptMessageQueue());
        return s_Received;
    }

    using Log = std::vector<std::string>;
    InstanceID m_Shop = 0;
};

// Queueing alone calls no script, and a delivered message does not come back in the next frame.
TEST_F(ScriptMessageQueueTest, DeliveredInQueueOrderOncePerFrame)
{
    QueueScriptMessage("Shop", "Products", "a");
    QueueScriptMessage("Shop", "Transaction", "b");
    EXPECT_EQ(s_Received, Log{});
    EXPECT_EQ(DeliverFrame(), (Log{"Shop.Products('a')", "Shop.Transaction('b')"}));
    EXPECT_EQ(DeliverFrame(), Log{});
}

// An unknown object is never sent to, while a missing receiver is noticed only after the send
// returns false, so that message still shows in the log. Null names act as empty ones, hence the
// double space in the last printed line. The second frame is empty because failures are not
// retried.
TEST_F(ScriptMessageQueueTest, MissingObjectsAndReceiversArePrintedAndDropped)
{
    s_OnReceive = [](const std::string& method) { return method != "Missing"; };
    QueueScriptMessage("Nobody", "HideLoading", "");
    QueueScriptMessage("Shop", "Missing", "x");
    QueueScriptMessage(nullptr, nullptr, nullptr);
    LogCapture capture;
    EXPECT_EQ(DeliverFrame(), (Log{"Shop.Missing('x')"}));
    EXPECT_EQ(DeliverFrame(), Log{});
    std::string printed = capture.Take();
    EXPECT_EQ(printed,
              "SendMessage: object Nobody not found!\n"
              "SendMessage: object Shop does not have receiver for function Missing!\n"
              "SendMessage: object  not found!\n");
}

// Third is queued while First is being handled, so it lands behind Second but is still taken by
// the same delivery.
TEST_F(ScriptMessageQueueTest, MessagesQueuedDuringDeliveryArriveInTheSameFrame)
{
    s_OnReceive = [](const std::string& method) {
        if (method == "First")
            QueueScriptMessage("Shop", "Third", "3");
        return true;
    };
    QueueScriptMessage("Shop", "First", "1");
    QueueScriptMessage("Shop", "Second", "2");
    EXPECT_EQ(DeliverFrame(), (Log{"Shop.First('1')", "Shop.Second('2')", "Shop.Third('3')"}));
}

TEST_F(ScriptMessageQueueTest, EmptyTextArrivesAsAnEmptyString)
{
    QueueScriptMessage("Shop", "language", "");
    EXPECT_EQ(DeliverFrame(), Log{"Shop.language('')"});
}

// Threads may interleave freely, but each one's own messages must stay in order. Every message
// carries its thread and a running number.
TEST_F(ScriptMessageQueueTest, MessagesFromOtherThreadsKeepTheirOrder)
{
    const int kThreads = 4;
    const int kPerThread = 200;
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t)
    {
        producers.emplace_back([t] {
            for (int i = 0; i < kPerThread; ++i)
                QueueScriptMessage("Shop", "Products", (std::to_string(t) + ":" + std::to_string(i)).c_str());
        });
    }
    // All producers finish before delivery starts, so a single frame must hold all 4 * 200 = 800
    // messages.
    for (std::thread& producer : producers)
        producer.join();

    Log received = DeliverFrame();
    ASSERT_EQ(received.size(), size_t(kThreads * kPerThread));
    std::vector<int> next(kThreads, 0);
    for (const std::string& line : received)
    {
        // Reads one digit right after the opening quote, which works only for up to ten threads.
        int thread = line[std::string("Shop.Products('").size()] - '0';
        EXPECT_EQ(line, "Shop.Products('" + std::to_string(thread) + ":" + std::to_string(next[thread]) + "')");
        ++next[thread];
    }
    EXPECT_EQ(DeliverFrame(), Log{});
}

// A second thread queues a message while the script callback is still running. If delivery held
// the queue's lock during script calls, that thread would block until the callback returned.
TEST_F(ScriptMessageQueueTest, ProducersNeverWaitForScriptCalls)
{
    std::atomic<bool> queued{false};
    bool queuedWhileScriptRan = false;
    std::thread producer;
    s_OnReceive = [&](const std::string& method) {
        // The message queued by the thread comes through this callback too. Without the early
        // return it would assign a new thread over one not yet joined, which ends the program.
        if (method != "Products")
            return true;
        producer = std::thread([&] {
            QueueScriptMessage("Shop", "Transaction", "from thread");
            queued = true;
        });
        // The deadline turns a blocked producer into a failed check instead of a test that hangs.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!queued && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Sampled inside the callback, because once the thread is joined the flag is set whether
        // or not it had to wait.
        queuedWhileScriptRan = queued;
        return true;
    };
    QueueScriptMessage("Shop", "Products", "p");
    Log received = DeliverFrame();
    producer.join();
    EXPECT_TRUE(queuedWhileScriptRan);
    EXPECT_EQ(received, (Log{"Shop.Products('p')", "Shop.Transaction('from thread')"}));
}

// An argument with no type set converts to null; the others go through the hook for their type.
TEST_F(ScriptMessageQueueTest, ArgumentsConvertByType)
{
    SendMessageArgument none;
    EXPECT_EQ(Describe(none.ToScriptingObject()), "null");
    SendMessageArgument integer;
    integer.type = SendMessageArgument::kInteger;
    integer.intValue = 7;
    EXPECT_EQ(Describe(integer.ToScriptingObject()), "i7");
    SendMessageArgument real;
    real.type = SendMessageArgument::kFloat;
    real.floatValue = 2.5f;
    EXPECT_EQ(Describe(real.ToScriptingObject()), "f25");

    // Twelve nested arrays around a string: levels beyond ten convert to null.
    SendMessageArgument nested;
    nested.type = SendMessageArgument::kString;
    nested.stringValue = MessageString("leaf");
    for (int level = 0; level < 12; ++level)
    {
        // Each pass wraps a copy of the previous value in a new one-element array. Ten arrays are
        // converted and the eleventh becomes null, so the text at the centre is never reached.
        SendMessageArgument outer;
        outer.type = SendMessageArgument::kArray;
        outer.arrayValue.push_back(nested);
        nested = outer;
    }
    EXPECT_EQ(Describe(nested.ToScriptingObject()), "[[[[[[[[[[null,],],],],],],],],],]");

    // Copies are deep.
    SendMessageArgument copy = nested;
    nested.arrayValue.clear();
    EXPECT_EQ(copy.arrayValue.size(), 1u);
}
} // namespace

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "Platform/StoreKit/SKPaymentQueue.h"
#include "Platform/StoreKit/SKProductsRequest.h"
#include "Platform/StoreKit/StoreCatalogue.h"
#include "Platform/UIKit/Tests/HeadlessRunLoop.h"
#include "Runtime/CoreServices/Tests/ScratchPath.h"

namespace
{
// Writes every answer it gets as one line.
class RecordingStoreClient : public SKProductsRequestDelegate, public SKPaymentTransactionObserver
{
public:
    void productsRequestDidReceiveResponse(SKProductsRequest&, const SKProductsResponse& response) override
    {
        std::string line = "products";
        for (const SKProduct& product : response.products)
            line += " " + product.productIdentifier + "=" + std::to_string(int(product.price * 100 + 0.5)) + "@" +
                    product.priceLocale.localeIdentifier();
        for (const std::string& invalid : response.invalidProductIdentifiers)
            line += " !" + invalid;
        events.push_back(line);
    }
    void requestDidFailWithError(SKProductsRequest&, const PlatformError& error) override
    {
        events.push_back("request failed " + std::to_string(error.code));
    }
    void requestDidFinish(SKProductsRequest&) override { events.push_back("request finished"); }
    void paymentQueueUpdatedTransactions(SKPaymentQueue&, const SKPaymentTransactionList& transactions) override
    {
        std::string line = "updated";
        for (const auto& transaction : transactions)
        {
            line += " " + transaction->payment().productIdentifier + ":" + std::to_string(transaction->transactionState());
            if (transaction->error() != nullptr)
                line += "/" + std::to_string(transaction->error()->code);
            latest.push_back(transaction);
        }
        events.push_back(line);
    }
    void paymentQueueRestoreCompletedTransactionsFinished(SKPaymentQueue& queue) override
    {
        events.push_back("restore finished with " + std::to_string(queue.transactions().size()));
    }
    void paymentQueueRestoreCompletedTransactionsFailedWithError(SKPaymentQueue&, const PlatformError& error) override
    {
        events.push_back("restore failed " + std::to_string(error.code));
    }

    std::vector<std::string> Take() { return std::exchange(events, {}); }

    std::vector<std::string> events;
    SKPaymentTransactionList latest;
};

class StoreKitTest : public testing::Test
{
protected:
    void SetUp() override
    {
        StoreCatalogue::Shared().Reset();
        SKPaymentQueue::defaultQueue().addTransactionObserver(&client);
    }
    void TearDown() override
    {
        SKPaymentQueue& queue = SKPaymentQueue::defaultQueue();
        for (const auto& transaction : SKPaymentTransactionList(queue.transactions()))
            queue.finishTransaction(transaction);
        runLoop.Turn();
        EXPECT_TRUE(queue.transactions().empty());
        queue.removeTransactionObserver(&client);
        StoreCatalogue::Shared().Reset();
    }

    void Request(std::set<std::string> identifiers)
    {
        auto request = std::make_shared<SKProductsRequest>(std::move(identifiers));
        request->setDelegate(&client);
        request->start();
    }

    HeadlessRunLoop runLoop;
    RecordingStoreClient client;
};
}

TEST_F(StoreKitTest, ProductsAnswerOnALaterTurnInTheCataloguesOrder)
{
    StoreCatalogue::Shared().SetProducts({{"B", 1.99, "de_DE"}, {"A", 0.49, "en_US"}, {"C", 3.0, "ja_JP"}});
    Request({"A", "B", "X"});
    EXPECT_TRUE(client.events.empty()) << "nothing before the run loop turns";
    runLoop.Turn();
    EXPECT_EQ((std::vector<std::string>{"products B=199@de_DE A=49@en_US !X", "request finished"}), client.Take());
}

TEST_F(StoreKitTest, TheUnscriptedStoreSellsEveryIdentifierAndAScriptedFailureAnswersAlone)
{
    Request({"Z", "Y"});
    runLoop.Turn();
    EXPECT_EQ((std::vector<std::string>{"products Y=99@en_US Z=99@en_US", "request finished"}), client.Take());

    StoreCatalogue::Shared().SetRequestFailure(0);
    Request({"Y"});
    runLoop.Turn();
    EXPECT_EQ((std::vector<std::string>{"request failed 0"}), client.Take());
}

TEST_F(StoreKitTest, APaymentIsPurchasingOneTurnLaterThenReachesItsScriptedOutcome)
{
    struct Case
    {
        const char* name;
        StorePurchaseOutcome outcome;
        int64_t code;
        bool allowed;
        const char* settled;
    };
    const Case cases[] = {
        {"purchased", StorePurchaseOutcome::Purchased, 0, true, "updated P:1"},
        {"cancelled", StorePurchaseOutcome::Failed, 2, true, "updated P:2/2"},
        {"failed", StorePurchaseOutcome::Failed, 5, true, "updated P:2/5"},
        {"deferred", StorePurchaseOutcome::Deferred, 0, true, "updated P:4"},
        {"payments off", StorePurchaseOutcome::Purchased, 0, false, "updated P:2/3"},
    };
    SKPaymentQueue& queue = SKPaymentQueue::defaultQueue();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StoreCatalogueProduct product{"P"};
        product.outcome = c.outcome;
        product.errorCode = c.code;
        StoreCatalogue::Shared().SetProducts({product});
        StoreCatalogue::Shared().SetCanMakePayments(c.allowed);
        EXPECT_EQ(c.allowed, SKPaymentQueue::canMakePayments());
        queue.addPayment(SKPayment::paymentWithProduct(SKProduct{"P", 0.99, Locale()}));
        runLoop.Turn();
        EXPECT_EQ((std::vector<std::string>{"updated P:0"}), client.Take());
        EXPECT_EQ(1u, queue.transactions().size());
        runLoop.Turn();
        EXPECT_EQ((std::vector<std::string>{c.settled}), client.Take());

        queue.finishTransaction(client.latest.back());
        EXPECT_EQ(1u, queue.transactions().size()) << "still listed until the next turn";
        runLoop.Turn();
        EXPECT_TRUE(queue.transactions().empty());
        client.latest.clear();
    }
}

TEST_F(StoreKitTest, APurchasingTransactionCannotBeFinished)
{
    DeviceLogRecorder log;
    SKPaymentQueue& queue = SKPaymentQueue::defaultQueue();
    queue.addPayment(SKPayment{"P", 1});
    runLoop.Turn();
    queue.finishTransaction(client.latest.back());
    runLoop.Turn();
    EXPECT_EQ((std::vector<std::string>{"Cannot finish a purchasing transaction (P)"}), log.Take());
    EXPECT_EQ(1u, queue.transactions().size()) << "purchased now, and not finished";
    EXPECT_EQ(SKPaymentTransactionStatePurchased, queue.transactions()[0]->transactionState());
}

TEST_F(StoreKitTest, ARestoreBringsBackThePurchasesOrItsScriptedListOrFails)
{
    SKPaymentQueue& queue = SKPaymentQueue::defaultQueue();
    queue.restoreCompletedTransactions();
    runLoop.Turn();
    EXPECT_EQ((std::vector<std::string>{"restore finished with 0"}), client.Take());

    queue.addPayment(SKPayment{"Bought", 1});
    runLoop.Turn(2);
    queue.finishTransaction(client.latest.back());
    runLoop.Turn();
    client.Take();
    queue.restoreCompletedTransactions();
    runLoop.Turn();
    EXPECT_EQ((std::vector<std::string>{"updated Bought:3", "restore finished with 1"}), client.Take());

    StoreCatalogue::Shared().SetRestoredIdentifiers({"R1", "R2"});
    queue.restoreCompletedTransactions();
    runLoop.Turn();
    // The restored transaction of before is still listed: nobody finished it.
    EXPECT_EQ((std::vector<std::string>{"updated R1:3 R2:3", "restore finished with 3"}), client.Take());

    StoreCatalogue::Shared().SetRestoreFailure(7);
    queue.restoreCompletedTransactions();
    runLoop.Turn();
    EXPECT_EQ((std::vector<std::string>{"restore failed 7"}), client.Take());
}

TEST_F(StoreKitTest, AScriptFileSetsTheStoreAndABadOneIsRefusedWhole)
{
    std::string folder = ScratchPath("zolva-store-script-XXXXXX");
    ASSERT_NE(nullptr, mkdtemp(folder.data()));
    const std::string path = std::string(folder) + "/store.txt";
    auto write = [&path](const char* text) {
        FILE* file = fopen(path.c_str(), "w");
        ASSERT_NE(nullptr, file);
        fputs(text, file);
        fclose(file);
    };
    StoreCatalogue& store = StoreCatalogue::Shared();
    write("# the store\n"
          "product A 1,99 de_DE failed 2\n"
          "product B 0.99 en_US   # purchased\n"
          "product C 2 en_GB deferred\n"
          "restore A C\n"
          "request-fails 4\n"
          "payments off\n");
    ASSERT_TRUE(store.LoadScript(path));
    EXPECT_FALSE(store.CanMakePayments());
    ASSERT_TRUE(store.Find("A"));
    EXPECT_EQ(StorePurchaseOutcome::Failed, store.Find("A")->outcome);
    EXPECT_EQ(2, store.Find("A")->errorCode);
    EXPECT_DOUBLE_EQ(1.99, store.Find("A")->price);
    EXPECT_EQ(StorePurchaseOutcome::Purchased, store.Find("B")->outcome);
    EXPECT_EQ(StorePurchaseOutcome::Deferred, store.Find("C")->outcome);
    EXPECT_FALSE(store.Find("D"));
    EXPECT_EQ((std::vector<std::string>{"A", "C"}), store.IdentifiersToRestore());
    ASSERT_TRUE(store.RequestFailure());
    EXPECT_EQ(4, store.RequestFailure()->code);

    DeviceLogRecorder log;
    for (const char* bad : {"product A\n", "product A x en_US\n", "product A 1 en_US failed\n", "payments maybe\n", "sell A\n"})
    {
        SCOPED_TRACE(bad);
        write((std::string("restore A\n") + bad).c_str());
        EXPECT_FALSE(store.LoadScript(path));
        EXPECT_EQ((std::vector<std::string>{"Store script " + path + ":2: not understood: " + std::string(bad, strlen(bad) - 1)}),
                  log.Take());
        EXPECT_EQ((std::vector<std::string>{"A", "C"}), store.IdentifiersToRestore()) << "unchanged";
    }
    unlink(path.c_str());
    rmdir(folder.c_str());
    EXPECT_FALSE(store.LoadScript(path));
    EXPECT_EQ(1u, log.Take().size());
}

/*
 * Checks the store manager against a catalogue whose products, outcomes and failures are set by
 * the tests. Answers come on later run loop turns, so the tests turn the loop a fixed number of
 * times and then take the messages and log lines. The manager, the catalogue and the payment queue
 * are shared by the process, and the tear-down clears them so that one test's products and
 * transactions do not reach the next. The last test stands outside the fixture because it expects
 * the process to stop.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/Native/MorvikStoreManager.h"
#include "Game/Native/Tests/NativeTestSupport.h"
#include "Platform/StoreKit/StoreCatalogue.h"
#include "Platform/UIKit/Tests/HeadlessRunLoop.h"

namespace
{
using Lines = std::vector<std::string>;

class MorvikStoreManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        StoreCatalogue::Shared().Reset();
        manager = MorvikStoreManager::sharedInstance();
        TakeScriptMessages();
    }
    void TearDown() override
    {
        SKPaymentQueue& queue = SKPaymentQueue::defaultQueue();
        // Finishes whatever a test left open, walking a copy because finishing changes the queue's
        // own list.
        for (const auto& transaction : SKPaymentTransactionList(queue.transactions()))
            queue.finishTransaction(transaction);
        // Finished transactions leave the queue on a later turn, so one runs before the next test
        // can look at it.
        runLoop.Turn();
        manager->setProductArr({});
        StoreCatalogue::Shared().Reset();
        TakeScriptMessages();
    }

    // The products of the catalogue loaded into the manager, the log and messages taken.
    void LoadProducts(std::vector<StoreCatalogueProduct> products)
    {
        // The identifiers are collected first because the products are moved into the catalogue
        // below.
        std::vector<std::string> identifiers;
        for (const StoreCatalogueProduct& product : products)
            identifiers.push_back(product.identifier);
        StoreCatalogue::Shared().SetProducts(std::move(products));
        manager->requestProductData(identifiers);
        // One turn is enough for the response to arrive and fill the manager's list, which buy
        // needs.
        runLoop.Turn();
        // Discards the lines of the loading, so the tests compare only what they cause themselves.
        log.Take();
        TakeScriptMessages();
    }

    HeadlessRunLoop runLoop;
    DeviceLogRecorder log;
    MorvikStoreManager* manager = nullptr;
};
}

TEST_F(MorvikStoreManagerTest, ProductsAreSentInAscendingPriceWithTheirLocalesPrices)
{
    struct Case
    {
        const char* name;
        std::vector<StoreCatalogueProduct> catalogue;
        std::vector<std::string> requested;
        const char* text;
        Lines logLines;
    };
    // The catalogue lists B, A, C, but the text runs C, A, B by the bare numbers 0.49, 0.99 and
    // 1.99, although C is priced in euros. "Missing" is not in the catalogue and leaves no trace.
    // With no products the message is still sent, with empty text.
    const Case cases[] = {
        {"unsorted prices",
         {{"B", 1.99, "en_US"}, {"A", 0.99, "en_US"}, {"C", 0.49, "de_DE"}},
         {"A", "B", "C", "Missing"},
         "C,0,49 \xE2\x82\xAC,A,$0.99,B,$1.99,",
         {"---------Request product information------------", "-----------Getting product information--------------",
          "Product identifier: C", "0,49 \xE2\x82\xAC", "Product identifier: A", "$0.99", "Product identifier: B", "$1.99",
          "----------Request finished--------------"}},
        {"no product",
         {},
         {"A"},
         "",
         {"---------Request product information------------", "-----------Getting product information--------------",
          "----------Request finished--------------"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StoreCatalogue::Shared().SetProducts(c.catalogue);
        manager->requestProductData(c.requested);
        EXPECT_TRUE(TakeScriptMessages().empty()) << "answers come on a later turn";
        runLoop.Turn();
        EXPECT_EQ(Lines{"Shop.Products(" + std::string(c.text) + ")"}, TakeScriptMessages());
        EXPECT_EQ(c.logLines, log.Take());
        // productArr keeps the response's order, not the price order.
        std::vector<std::string> kept;
        for (const SKProduct& product : manager->productArr())
            kept.push_back(product.productIdentifier);
        // The response follows the catalogue's order, not the order of the request, so the kept
        // list is compared with the catalogue.
        std::vector<std::string> listed;
        for (const StoreCatalogueProduct& product : c.catalogue)
            listed.push_back(product.identifier);
        EXPECT_EQ(listed, kept);
    }
}

TEST_F(MorvikStoreManagerTest, AFailedProductsRequestAlertsAndHidesTheIndicator)
{
    StoreCatalogue::Shared().SetRequestFailure(0);
    manager->requestProUpgradeProductData("A");
    runLoop.Turn();
    EXPECT_EQ(Lines{"Shop.HideLoading()"}, TakeScriptMessages());
    // There is no "Request finished" line here: a failed request ends in the failure callback
    // alone.
    EXPECT_EQ((Lines{"---------Request product information------------", "-------Show fail message----------",
                     "Alert \"Alert\": \"Cannot connect to the store.\" [Close]"}),
              log.Take());
}

TEST_F(MorvikStoreManagerTest, EachTransactionOutcomeGivesItsMessagesAlertsFinishesAndLogLines)
{
    const std::string alert = "Alert \"Failed\": \"Sorry, your transcation failed, try again.\" [Close]";
    struct Case
    {
        const char* name;
        StorePurchaseOutcome outcome;
        int64_t code;
        Lines messages;
        Lines logLines;
        bool finished;
    };
    // Codes 5 and 2 both come as failed transactions, but 2 is the player's cancellation and shows
    // no alert. A deferred purchase sends nothing and is the one case that stays in the queue.
    const Case cases[] = {
        {"purchased",
         StorePurchaseOutcome::Purchased,
         0,
         {"Shop.Transaction(P)"},
         {"-----Payment result--------", "-----completeTransaction--------", "-----Transaction purchased--------"},
         true},
        {"failed",
         StorePurchaseOutcome::Failed,
         5,
         {"Shop.HideLoading()"},
         {"-----Payment result--------", "Failed", alert, "-----Transaction Failed--------"},
         true},
        {"cancelled",
         StorePurchaseOutcome::Failed,
         2,
         {"Shop.HideLoading()"},
         {"-----Payment result--------", "Failed", "-----Transaction Failed--------"},
         true},
        {"deferred", StorePurchaseOutcome::Deferred, 0, {}, {"-----Payment result--------"}, false},
    };
    SKPaymentQueue& queue = SKPaymentQueue::defaultQueue();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StoreCatalogueProduct product{"P"};
        product.outcome = c.outcome;
        product.errorCode = c.code;
        // Loads the product anew for each case, so that its outcome and error code are those of
        // this case.
        LoadProducts({product});

        manager->buy("P");
        // buy logs both lines at once; the queue's first update needs a turn.
        EXPECT_EQ((Lines{"P", "---------Request payment------------"}), log.Take());
        // The first turn reports the purchasing state, the next one the outcome, and the third
        // lets a finished transaction leave the queue.
        runLoop.Turn();
        EXPECT_EQ((Lines{"-----Payment result--------", "-----Transcation puchasing--------"}), log.Take());
        EXPECT_TRUE(TakeScriptMessages().empty()) << "purchasing only logs";
        runLoop.Turn();
        EXPECT_EQ(c.messages, TakeScriptMessages());
        EXPECT_EQ(c.logLines, log.Take());
        runLoop.Turn();
        EXPECT_EQ(c.finished ? 0u : 1u, queue.transactions().size());
        // The deferred transaction is still open here and is finished by hand, so the queue ends
        // empty.
        for (const auto& transaction : SKPaymentTransactionList(queue.transactions()))
            queue.finishTransaction(transaction);
        runLoop.Turn();
    }
}

TEST_F(MorvikStoreManagerTest, BuyingAnIdentifierThatIsNotLoadedPaysNothingAndHidesTheIndicator)
{
    LoadProducts({{"P"}});
    manager->buy("Other");
    // Three turns would be enough for a payment to show its log lines, so the lone "Other" shows
    // that none was added.
    runLoop.Turn(3);
    EXPECT_EQ(Lines{"Other"}, log.Take());
    EXPECT_EQ(Lines{"Shop.HideLoading()"}, TakeScriptMessages());
    EXPECT_TRUE(SKPaymentQueue::defaultQueue().transactions().empty());
}

TEST_F(MorvikStoreManagerTest, RestoresSendTheirTransactionsOrHideTheIndicator)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> restored;
        bool fails;
        Lines messages;
        Lines logLines;
    };
    // For R1 and R2 the queue's update finishes both without a message, and the walk at the end of
    // the restore finishes them again and sends the messages. That is why the restore line appears
    // four times but each product is announced once. With none, or on failure, HideLoading is the
    // only message.
    const Case cases[] = {
        {"with transactions",
         {"R1", "R2"},
         false,
         {"Shop.Transaction(R1)", "Shop.Transaction(R2)"},
         {"restoreTransaction", "-----Payment result--------", "-----Restore transaction--------",
          "----- Already buy this product--------", "-----Restore transaction--------",
          "----- Already buy this product--------", "-----Restore transaction--------", "-----Restore transaction--------",
          "Alert \"Congratulation\": \"Restore Transaction suceed\" [OK]"}},
        {"with none",
         {},
         false,
         {"Shop.HideLoading()"},
         {"restoreTransaction", "Alert \"Completed\": \"Restore 0 transactions\" [Close]"}},
        {"failed",
         {},
         true,
         {"Shop.HideLoading()"},
         {"restoreTransaction", "-------restoreCompletedTransactionsFailedWithError----",
          "Alert \"Failed\": \"Sorry, your restore purchases failed\" [Close]"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StoreCatalogue::Shared().SetRestoredIdentifiers(c.restored);
        // Set in both directions for each case, so a failure does not stay in force for a later
        // one.
        StoreCatalogue::Shared().SetRestoreFailure(c.fails ? std::optional<int64_t>(0) : std::nullopt);
        manager->restoreTransaction();
        // The transactions' update and the end of the restore both arrive within this one turn.
        runLoop.Turn();
        EXPECT_EQ(c.messages, TakeScriptMessages());
        EXPECT_EQ(c.logLines, log.Take());
        // The finished transactions are still listed after the first turn, so the queue is checked
        // one turn later.
        runLoop.Turn();
        EXPECT_TRUE(SKPaymentQueue::defaultQueue().transactions().empty()) << "every restored transaction finished";
    }
}

TEST_F(MorvikStoreManagerTest, PaymentsFollowTheDevicesPermission)
{
    EXPECT_TRUE(manager->CanMakePay());
    // The manager asks the queue each time and keeps no answer of its own, so the change shows at
    // once.
    StoreCatalogue::Shared().SetCanMakePayments(false);
    EXPECT_FALSE(manager->CanMakePay());
}

TEST(MorvikStoreManagerDeathTest, ASecondInstanceIsRefused)
{
    // In this style the child process runs the test binary afresh up to the death statement,
    // instead of going on from a fork of a process that may have other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Creates the instance first. alloc would simply succeed as the first creation, and the
    // assertion fires only when one is already recorded.
    ASSERT_NE(nullptr, MorvikStoreManager::sharedInstance());
    EXPECT_EQ(MorvikStoreManager::sharedInstance(), MorvikStoreManager::sharedInstance());
    // The expected text is a regular expression matched against the child's error output, so the
    // full stop is escaped.
    EXPECT_DEATH(MorvikStoreManager::alloc(), "reason: 'Attempted to allocate a second instance of a singleton\\.");
}

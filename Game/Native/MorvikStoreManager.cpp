/*
 * Runs the store side of the game: product requests, purchases and restores go out through
 * StoreKit, and their callbacks come back to the same object. A products response fills the list
 * that buy searches, so a purchase finds its product only once that list has been filled. Queue
 * updates are split by transaction state; purchased, failed and restored transactions are
 * finished, and the others stay in the queue. Results go to the scripts as queued messages for the
 * "Shop" object.
 */
#include "Game/Native/MorvikStoreManager.h"

#include <algorithm>
#include <mutex>

#include "Game/Native/MorvikAlert.h"
#include "Game/Native/MorvikSingleton.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/DeviceLog.h"
#include "Platform/Foundation/Locale.h"
#include "Platform/Foundation/PlatformError.h"
#include "Runtime/ObjectModel/ScriptMessageQueue.h"

namespace
{
MorvikSingleton<MorvikStoreManager> s_Instance;

void SendToShop(const char* method, const std::string& argument)
{
    QueueScriptMessage("Shop", method, argument.c_str());
}
}

MorvikStoreManager* MorvikStoreManager::sharedInstance()
{
    // Get holds the lock while it calls alloc, which enters Record and takes the same lock again
    // on the same thread, so the mutex has to be recursive. Record stores the pointer that Get
    // then returns.
    return s_Instance.Get([] { return alloc(); });
}

MorvikStoreManager* MorvikStoreManager::alloc()
{
    return s_Instance.Record([] { return new MorvikStoreManager(); });
}

// Record stores the pointer after this constructor returns, so the object is registered with the
// payment queue through this, before the shared pointer is set.
MorvikStoreManager::MorvikStoreManager()
{
    initialStore();
}

void MorvikStoreManager::initialStore()
{
    SKPaymentQueue::defaultQueue().addTransactionObserver(this);
}

// Undoes the registration only. The object and its product list stay, and initialStore can
// register it again.
void MorvikStoreManager::releaseStore()
{
    SKPaymentQueue::defaultQueue().removeTransactionObserver(this);
}

void MorvikStoreManager::requestProductData(const std::vector<std::string>& identifiers)
{
    // The set drops duplicates and the caller's order; the order the scripts see is decided by
    // price when the response arrives.
    StartProductsRequest(std::set<std::string>(identifiers.begin(), identifiers.end()));
}

void MorvikStoreManager::requestProUpgradeProductData(const std::string& identifier)
{
    StartProductsRequest({identifier});
}

void MorvikStoreManager::StartProductsRequest(std::set<std::string> identifiers)
{
    DeviceLog("---------Request product information------------\n");
    auto request = std::make_shared<SKProductsRequest>(std::move(identifiers));
    // The delegate is set before the start, so the answer has a receiver.
    request->setDelegate(this);
    request->start();
}

void MorvikStoreManager::productsRequestDidReceiveResponse(SKProductsRequest& request, const SKProductsResponse& response)
{
    DeviceLog("-----------Getting product information--------------\n");
    std::vector<SKProduct> byPrice = response.products;
    // Compares the bare numbers without regard to currency, so 0.49 euros comes before 0.99
    // dollars. The stable sort keeps equal prices in the response's order.
    std::stable_sort(byPrice.begin(), byPrice.end(), [](const SKProduct& a, const SKProduct& b) { return a.price < b.price; });
    std::string text;
    for (const SKProduct& product : byPrice)
    {
        DeviceLog("Product identifier: %s\n", product.productIdentifier.c_str());
        NumberFormatter formatter;
        formatter.setFormatterBehavior(NumberFormatterBehavior10_4);
        formatter.setNumberStyle(NumberFormatterCurrencyStyle);
        // The currency sign and the decimal mark follow the product's locale, not the device's, so
        // each product gets its own formatter.
        formatter.setLocale(product.priceLocale);
        const std::string price = formatter.stringFromNumber(product.price);
        DeviceLog("%s\n", price.c_str());
        text += product.productIdentifier + "," + price + ",";
    }
    // Replaces the list of any earlier response. buy searches it, so it has to be in place when
    // the scripts act on the message below.
    setProductArr(response.products);
    SendToShop("Products", text);
}

// The product list is left as it was, so products from an earlier response can still be bought.
void MorvikStoreManager::requestDidFailWithError(SKProductsRequest& request, const PlatformError& error)
{
    DeviceLog("-------Show fail message----------\n");
    MorvikShowAlert(Bundle::Main().localizedStringForKey("Alert", "", ""), error.localizedDescription, "Close");
    SendToShop("HideLoading", "");
}

void MorvikStoreManager::requestDidFinish(SKProductsRequest& request)
{
    DeviceLog("----------Request finished--------------\n");
}

void MorvikStoreManager::buy(const std::string& identifier)
{
    const SKProduct* chosen = nullptr;
    // The walk does not stop at a match, so the last of several equal identifiers would win. The
    // pointer leads into m_ProductArr and holds only until that list is replaced.
    for (const SKProduct& product : m_ProductArr)
    {
        if (product.productIdentifier == identifier)
            chosen = &product;
    }
    DeviceLog("%s\n", identifier.c_str());
    if (chosen == nullptr)
    {
        SendToShop("HideLoading", "");
        return;
    }
    const SKPayment payment = SKPayment::paymentWithProduct(*chosen);
    DeviceLog("---------Request payment------------\n");
    SKPaymentQueue::defaultQueue().addPayment(payment);
}

bool MorvikStoreManager::CanMakePay() const
{
    return SKPaymentQueue::canMakePayments();
}

void MorvikStoreManager::restoreTransaction()
{
    DeviceLog("restoreTransaction");
    SKPaymentQueue::defaultQueue().restoreCompletedTransactions();
}

// One purchase passes through here more than once: first as purchasing, then again with its
// outcome.
void MorvikStoreManager::paymentQueueUpdatedTransactions(SKPaymentQueue& queue, const SKPaymentTransactionList& transactions)
{
    DeviceLog("-----Payment result--------\n");
    for (const std::shared_ptr<SKPaymentTransaction>& transaction : transactions)
    {
        switch (transaction->transactionState())
        {
            case SKPaymentTransactionStatePurchased:
                completeTransaction(transaction);
                DeviceLog("-----Transaction purchased--------\n");
                break;
            case SKPaymentTransactionStateFailed:
                failedTransaction(transaction);
                DeviceLog("-----Transaction Failed--------\n");
                break;
            case SKPaymentTransactionStateRestored:
                restoreTransactionCompleted(transaction);
                DeviceLog("----- Already buy this product--------\n");
                break;
            // StoreKit does not allow a transaction to be finished in this state, so it is only
            // logged until a later update brings the outcome.
            case SKPaymentTransactionStatePurchasing:
                DeviceLog("-----Transcation puchasing--------\n");
                break;
            // A deferred transaction lands here: nothing is sent and it stays unfinished in the
            // queue.
            default:
                break;
        }
    }
}

void MorvikStoreManager::completeTransaction(const std::shared_ptr<SKPaymentTransaction>& transaction)
{
    DeviceLog("-----completeTransaction--------\n");
    SendToShop("Transaction", transaction->payment().productIdentifier);
    // StoreKit hands an unfinished transaction to the observer again, so this call is what ends
    // its delivery.
    SKPaymentQueue::defaultQueue().finishTransaction(transaction);
}

void MorvikStoreManager::failedTransaction(const std::shared_ptr<SKPaymentTransaction>& transaction)
{
    DeviceLog("Failed\n");
    const PlatformError* error = transaction->error();
    // A cancellation is the player's own choice and raises no alert; a failure without an error
    // object does. Both are finished and take the loading indicator down.
    if (error == nullptr || error->code != SKErrorPaymentCancelled)
        MorvikShowAlert("Failed", "Sorry, your transcation failed, try again.", "Close");
    SKPaymentQueue::defaultQueue().finishTransaction(transaction);
    SendToShop("HideLoading", "");
}

// Queues nothing for the scripts. A restored transaction comes here twice, from the queue's update
// and from the walk at the end of the restore; the message is sent from that walk alone, so each
// product is announced once.
void MorvikStoreManager::restoreTransactionCompleted(const std::shared_ptr<SKPaymentTransaction>& transaction)
{
    DeviceLog("-----Restore transaction--------\n");
    SKPaymentQueue::defaultQueue().finishTransaction(transaction);
}

// Sends a single transaction through the same state switch as the queue's own updates, so its
// state, not this method's name, decides what happens.
void MorvikStoreManager::purchasedTransaction(const std::shared_ptr<SKPaymentTransaction>& transaction)
{
    paymentQueueUpdatedTransactions(SKPaymentQueue::defaultQueue(), {transaction});
}

void MorvikStoreManager::paymentQueueRestoreCompletedTransactionsFinished(SKPaymentQueue& queue)
{
    // Finishing leaves the list as it is until a later turn; the copy guards the walk all the same.
    for (const std::shared_ptr<SKPaymentTransaction>& transaction : SKPaymentTransactionList(queue.transactions()))
    {
        if (transaction->transactionState() != SKPaymentTransactionStateRestored)
            continue;
        restoreTransactionCompleted(transaction);
        SendToShop("Transaction", transaction->payment().productIdentifier);
    }
    // Relies on finished transactions still being listed: after R1 and R2 are restored and
    // finished above, the list is not empty and the first alert shows. With an empty list no
    // Transaction message went out, so HideLoading is sent instead.
    if (!queue.transactions().empty())
        MorvikShowAlert("Congratulation", "Restore Transaction suceed", "OK");
    else
    {
        MorvikShowAlert("Completed", "Restore 0 transactions", "Close");
        SendToShop("HideLoading", "");
    }
}

void MorvikStoreManager::paymentQueueRestoreCompletedTransactionsFailedWithError(SKPaymentQueue& queue, const PlatformError& error)
{
    DeviceLog("-------restoreCompletedTransactionsFailedWithError----\n");
    MorvikShowAlert("Failed", "Sorry, your restore purchases failed", "Close");
    SendToShop("HideLoading", "");
}

#include "Platform/StoreKit/SKPaymentQueue.h"

#include <algorithm>

#include "Platform/Foundation/DeviceLog.h"
#include "Platform/StoreKit/SKProduct.h"
#include "Platform/StoreKit/StoreCatalogue.h"
#include "Platform/UIKit/UIApplication.h"

SKPayment SKPayment::paymentWithProduct(const SKProduct& product)
{
    return SKPayment{product.productIdentifier, 1};
}

SKPaymentQueue& SKPaymentQueue::defaultQueue()
{
    static SKPaymentQueue queue;
    return queue;
}

bool SKPaymentQueue::canMakePayments()
{
    return StoreCatalogue::Shared().CanMakePayments();
}

void SKPaymentQueue::addTransactionObserver(SKPaymentTransactionObserver* observer)
{
    if (observer != nullptr && std::find(m_Observers.begin(), m_Observers.end(), observer) == m_Observers.end())
        m_Observers.push_back(observer);
}

void SKPaymentQueue::removeTransactionObserver(SKPaymentTransactionObserver* observer)
{
    std::erase(m_Observers, observer);
}

void SKPaymentQueue::NotifyUpdated(const SKPaymentTransactionList& transactions)
{
    // An observer may add or remove observers while it is told.
    const std::vector<SKPaymentTransactionObserver*> observers = m_Observers;
    for (SKPaymentTransactionObserver* observer : observers)
        observer->paymentQueueUpdatedTransactions(*this, transactions);
}

void SKPaymentQueue::addPayment(const SKPayment& payment)
{
    auto transaction = std::make_shared<SKPaymentTransaction>(payment, SKPaymentTransactionStatePurchasing);
    UIApplication::shared().performOnMainThread([this, transaction] {
        m_Transactions.push_back(transaction);
        NotifyUpdated({transaction});
        UIApplication::shared().performOnMainThread([this, transaction] { Settle(transaction); });
    });
}

void SKPaymentQueue::Settle(const std::shared_ptr<SKPaymentTransaction>& transaction)
{
    StoreCatalogue& store = StoreCatalogue::Shared();
    const std::string& identifier = transaction->m_Payment.productIdentifier;
    const std::optional<StoreCatalogueProduct> product = store.Find(identifier);
    if (!store.CanMakePayments())
    {
        transaction->m_State = SKPaymentTransactionStateFailed;
        transaction->m_Error = PlatformError{"StoreKit", SKErrorPaymentNotAllowed, "Payments are not allowed on this device."};
    }
    else if (!product)
    {
        transaction->m_State = SKPaymentTransactionStateFailed;
        transaction->m_Error = PlatformError{"StoreKit", SKErrorUnknown, "The product is not available."};
    }
    else if (product->outcome == StorePurchaseOutcome::Failed)
    {
        transaction->m_State = SKPaymentTransactionStateFailed;
        const bool cancelled = product->errorCode == SKErrorPaymentCancelled;
        transaction->m_Error = PlatformError{"StoreKit", product->errorCode,
                                             cancelled ? "The payment was cancelled." : "The purchase could not be completed."};
    }
    else if (product->outcome == StorePurchaseOutcome::Deferred)
        transaction->m_State = SKPaymentTransactionStateDeferred;
    else
    {
        transaction->m_State = SKPaymentTransactionStatePurchased;
        store.RecordPurchase(identifier);
    }
    NotifyUpdated({transaction});
}

void SKPaymentQueue::finishTransaction(const std::shared_ptr<SKPaymentTransaction>& transaction)
{
    if (!transaction || transaction->m_Finished)
        return;
    if (transaction->m_State == SKPaymentTransactionStatePurchasing)
    {
        DeviceLog("Cannot finish a purchasing transaction (%s)", transaction->m_Payment.productIdentifier.c_str());
        return;
    }
    transaction->m_Finished = true;
    UIApplication::shared().performOnMainThread([this, transaction] { std::erase(m_Transactions, transaction); });
}

void SKPaymentQueue::restoreCompletedTransactions()
{
    UIApplication::shared().performOnMainThread([this] { Restore(); });
}

void SKPaymentQueue::Restore()
{
    const StoreCatalogue& store = StoreCatalogue::Shared();
    const std::vector<SKPaymentTransactionObserver*> observers = m_Observers;
    if (const std::optional<PlatformError> failure = store.RestoreFailure())
    {
        for (SKPaymentTransactionObserver* observer : observers)
            observer->paymentQueueRestoreCompletedTransactionsFailedWithError(*this, *failure);
        return;
    }
    SKPaymentTransactionList restored;
    for (const std::string& identifier : store.IdentifiersToRestore())
    {
        restored.push_back(std::make_shared<SKPaymentTransaction>(SKPayment{identifier, 1}, SKPaymentTransactionStateRestored));
        m_Transactions.push_back(restored.back());
    }
    if (!restored.empty())
        NotifyUpdated(restored);
    for (SKPaymentTransactionObserver* observer : observers)
        observer->paymentQueueRestoreCompletedTransactionsFinished(*this);
}

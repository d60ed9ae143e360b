#pragma once

#include <memory>
#include <vector>

#include "Platform/StoreKit/SKPaymentTransaction.h"

class SKPaymentQueue;
struct PlatformError;

using SKPaymentTransactionList = std::vector<std::shared_ptr<SKPaymentTransaction>>;

// Told about the queue's transactions on the main run loop.
class SKPaymentTransactionObserver
{
public:
    virtual ~SKPaymentTransactionObserver() = default;
    virtual void paymentQueueUpdatedTransactions(SKPaymentQueue& queue, const SKPaymentTransactionList& transactions) = 0;
    virtual void paymentQueueRestoreCompletedTransactionsFinished(SKPaymentQueue& queue) {}
    virtual void paymentQueueRestoreCompletedTransactionsFailedWithError(SKPaymentQueue& queue, const PlatformError& error) {}
};

// The payment queue, answered by the scripted store (StoreCatalogue). Every answer reaches the
// observers on a later turn of the main run loop: a payment is reported purchasing one turn after
// it was added and reaches its scripted outcome (purchased, failed or deferred) on the turn after
// that; a restore reports its restored transactions and then its end on the turn after the
// request, or its failure. A transaction stays in transactions() until it has been finished and
// one more turn has passed. Observers are borrowed: remove one before it goes. Main thread only.
class SKPaymentQueue
{
public:
    static SKPaymentQueue& defaultQueue();
    // Whether this device may make payments (the store script's switch).
    static bool canMakePayments();

    void addTransactionObserver(SKPaymentTransactionObserver* observer);
    void removeTransactionObserver(SKPaymentTransactionObserver* observer);

    void addPayment(const SKPayment& payment);
    // A transaction still purchasing cannot be finished: that is logged and ignored. Finishing
    // twice does nothing more.
    void finishTransaction(const std::shared_ptr<SKPaymentTransaction>& transaction);
    void restoreCompletedTransactions();
    const SKPaymentTransactionList& transactions() const { return m_Transactions; }

private:
    void Settle(const std::shared_ptr<SKPaymentTransaction>& transaction);
    void Restore();
    void NotifyUpdated(const SKPaymentTransactionList& transactions);

    std::vector<SKPaymentTransactionObserver*> m_Observers;
    SKPaymentTransactionList m_Transactions;
};

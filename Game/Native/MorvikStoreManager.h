#pragma once

#include <string>
#include <vector>

#include "Platform/StoreKit/SKPaymentQueue.h"
#include "Platform/StoreKit/SKProductsRequest.h"

// The game's native bridge to the store: asks for the product information of identifiers, writes
// each price in its product's currency, starts purchases and restores, observes the payment queue
// and shows the store's alerts. Every outcome reaches the scripts as a message to the scene object
// "Shop" ("Products", "Transaction", "HideLoading"), delivered at the next frame's message step.
// One instance per process, created on first use and never destroyed; it observes the default
// payment queue from its creation on. Main thread only, except sharedInstance.
class MorvikStoreManager : public SKProductsRequestDelegate, public SKPaymentTransactionObserver
{
public:
    static MorvikStoreManager* sharedInstance();
    // Creates and initialises the one instance. A second is a programming error: the platform
    // assertion "Attempted to allocate a second instance of a singleton.\n" stops the process.
    static MorvikStoreManager* alloc();

    // The products of the latest products response, in the response's order; empty before one.
    const std::vector<SKProduct>& productArr() const { return m_ProductArr; }
    void setProductArr(std::vector<SKProduct> products) { m_ProductArr = std::move(products); }

    void initialStore();
    void releaseStore();
    void requestProductData(const std::vector<std::string>& identifiers);
    void requestProUpgradeProductData(const std::string& identifier);
    // Pays for the loaded product of that identifier. An identifier not among the loaded products
    // starts nothing and sends "HideLoading", so the scripts' loading indicator comes down.
    void buy(const std::string& identifier);
    bool CanMakePay() const;
    void restoreTransaction();
    void completeTransaction(const std::shared_ptr<SKPaymentTransaction>& transaction);
    void failedTransaction(const std::shared_ptr<SKPaymentTransaction>& transaction);
    void restoreTransactionCompleted(const std::shared_ptr<SKPaymentTransaction>& transaction);
    void purchasedTransaction(const std::shared_ptr<SKPaymentTransaction>& transaction);

    // The store's callbacks.
    void productsRequestDidReceiveResponse(SKProductsRequest& request, const SKProductsResponse& response) override;
    void requestDidFailWithError(SKProductsRequest& request, const PlatformError& error) override;
    void requestDidFinish(SKProductsRequest& request) override;
    void paymentQueueUpdatedTransactions(SKPaymentQueue& queue, const SKPaymentTransactionList& transactions) override;
    void paymentQueueRestoreCompletedTransactionsFinished(SKPaymentQueue& queue) override;
    void paymentQueueRestoreCompletedTransactionsFailedWithError(SKPaymentQueue& queue, const PlatformError& error) override;

private:
    MorvikStoreManager();
    ~MorvikStoreManager() override = default;
    MorvikStoreManager(const MorvikStoreManager&) = delete;
    MorvikStoreManager& operator=(const MorvikStoreManager&) = delete;

    void StartProductsRequest(std::set<std::string> identifiers);

    std::vector<SKProduct> m_ProductArr;
};

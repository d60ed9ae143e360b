#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Platform/StoreKit/SKProduct.h"

struct PlatformError;
class SKProductsRequest;

struct SKProductsResponse
{
    // In the order the store lists them.
    std::vector<SKProduct> products;
    std::vector<std::string> invalidProductIdentifiers;
};

// Receives the answer of a products request on the main run loop: the response and then the
// finish, or the failure alone.
class SKProductsRequestDelegate
{
public:
    virtual ~SKProductsRequestDelegate() = default;
    virtual void productsRequestDidReceiveResponse(SKProductsRequest& request, const SKProductsResponse& response) = 0;
    virtual void requestDidFailWithError(SKProductsRequest& request, const PlatformError& error) {}
    virtual void requestDidFinish(SKProductsRequest& request) {}
};

// Asks the store for the products of a set of identifiers. Once started, the request keeps
// itself alive until its delegate has the answer, one run-loop turn or more later; the delegate
// is borrowed and must outlive the answer. Main thread only.
class SKProductsRequest : public std::enable_shared_from_this<SKProductsRequest>
{
public:
    explicit SKProductsRequest(std::set<std::string> productIdentifiers) : m_Identifiers(std::move(productIdentifiers)) {}

    void setDelegate(SKProductsRequestDelegate* delegate) { m_Delegate = delegate; }
    SKProductsRequestDelegate* delegate() const { return m_Delegate; }
    // A request answers once: starting it again does nothing.
    void start();

private:
    void Answer();

    std::set<std::string> m_Identifiers;
    SKProductsRequestDelegate* m_Delegate = nullptr;
    bool m_Started = false;
};

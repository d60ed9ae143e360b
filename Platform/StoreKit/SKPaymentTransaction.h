#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Platform/Foundation/PlatformError.h"

struct SKProduct;

enum SKPaymentTransactionState : int64_t
{
    SKPaymentTransactionStatePurchasing = 0,
    SKPaymentTransactionStatePurchased = 1,
    SKPaymentTransactionStateFailed = 2,
    SKPaymentTransactionStateRestored = 3,
    SKPaymentTransactionStateDeferred = 4,
};

// The store's error codes that callers tell apart.
enum : int64_t
{
    SKErrorUnknown = 0,
    SKErrorPaymentCancelled = 2,
    SKErrorPaymentNotAllowed = 3,
};

// A request to buy one product. Copied by value.
struct SKPayment
{
    static SKPayment paymentWithProduct(const SKProduct& product);

    std::string productIdentifier;
    int64_t quantity = 1;
};

// One payment's way through the payment queue, which owns it and changes its state; observers
// receive shared references and may keep them.
class SKPaymentTransaction
{
public:
    SKPaymentTransaction(SKPayment payment, SKPaymentTransactionState state) : m_Payment(std::move(payment)),
                                                                               m_State(state) {}

    SKPaymentTransactionState transactionState() const { return m_State; }
    const SKPayment& payment() const { return m_Payment; }
    // Set in the failed state only; null otherwise.
    const PlatformError* error() const { return m_Error ? &*m_Error : nullptr; }

private:
    friend class SKPaymentQueue;

    SKPayment m_Payment;
    SKPaymentTransactionState m_State;
    std::optional<PlatformError> m_Error;
    bool m_Finished = false;
};

#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/Foundation/PlatformError.h"
#include "Platform/StoreKit/SKProduct.h"

enum class StorePurchaseOutcome
{
    Purchased,
    Failed,
    Deferred,
};

// A product the scripted store sells and how buying it ends.
struct StoreCatalogueProduct
{
    std::string identifier;
    double price = 0.99;
    std::string priceLocale = "en_US";
    StorePurchaseOutcome outcome = StorePurchaseOutcome::Purchased;
    // The error code of a failed purchase; 2 is a cancellation.
    int64_t errorCode = 0;
};

// The store that answers the StoreKit stand-in. Unscripted, everything succeeds: every requested
// identifier is a product at 0.99 in en_US whose purchase goes through, a restore brings back the
// purchases made so far in this process, and payments are allowed. Tests script it directly; a run
// reads a script file named by ZOLVA_STORE_SCRIPT when the store is first used:
//
//   # one entry per line; '#' starts a comment
//   product Animal_001 0.99 en_US                 purchased (the default outcome)
//   product Animal_002 1,99 de_DE failed 2        failed with that code (2 = cancelled)
//   product Animal_003 0.99 en_US deferred
//   restore Animal_001 Animal_003                 what a restore brings back (none: nothing)
//   restore-fails 0                               a restore fails with that code
//   request-fails 0                               products requests fail with that code
//   payments off                                  canMakePayments answers false
//
// Once a product is listed, only listed products exist. Prices take '.' or ',' as the decimal
// mark. A file that cannot be read or holds a bad line is refused as a whole, with a log line
// naming the file and line. Main thread only.
class StoreCatalogue
{
public:
    static StoreCatalogue& Shared();

    // Back to the unscripted store; the record of purchases is cleared too.
    void Reset();
    // False, with the reason logged, when the file cannot be read or a line is bad; the store is
    // then unchanged.
    bool LoadScript(const std::string& path);

    void SetProducts(std::vector<StoreCatalogueProduct> products);
    // What a restore brings back from then on, in place of the purchases made.
    void SetRestoredIdentifiers(std::vector<std::string> identifiers) { m_Restored = std::move(identifiers); }
    void SetRestoreFailure(std::optional<int64_t> code) { m_RestoreFailure = code; }
    void SetRequestFailure(std::optional<int64_t> code) { m_RequestFailure = code; }
    void SetCanMakePayments(bool allowed) { m_CanMakePayments = allowed; }

    // What the kit asks.
    bool CanMakePayments() const { return m_CanMakePayments; }
    std::optional<PlatformError> RequestFailure() const;
    std::optional<PlatformError> RestoreFailure() const;
    // The products of the identifiers, in the catalogue's order; the others go to invalid.
    std::vector<SKProduct> ProductsFor(const std::set<std::string>& identifiers, std::vector<std::string>& invalid) const;
    // Empty for an identifier the store does not sell.
    std::optional<StoreCatalogueProduct> Find(const std::string& identifier) const;
    void RecordPurchase(const std::string& identifier);
    std::vector<std::string> IdentifiersToRestore() const;

private:
    struct Unscripted
    {
    };
    // The shared store reads the script named by the environment; this one starts unscripted.
    StoreCatalogue();
    explicit StoreCatalogue(Unscripted) {}

    bool m_Listed = false;
    std::vector<StoreCatalogueProduct> m_Products;
    std::optional<std::vector<std::string>> m_Restored;
    std::optional<int64_t> m_RestoreFailure;
    std::optional<int64_t> m_RequestFailure;
    bool m_CanMakePayments = true;
    std::vector<std::string> m_Purchased;
};

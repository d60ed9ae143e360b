#include "Platform/StoreKit/StoreCatalogue.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "Platform/Foundation/DeviceLog.h"
#include "Platform/StoreKit/SKPaymentTransaction.h"

namespace
{
const char kStoreErrorDomain[] = "StoreKit";

PlatformError StoreError(int64_t code, const char* description)
{
    return PlatformError{kStoreErrorDomain, code, description};
}

bool ParseCode(const std::string& text, int64_t& code)
{
    char* end = nullptr;
    errno = 0;
    const long long value = strtoll(text.c_str(), &end, 10);
    if (text.empty() || errno != 0 || *end != '\0')
        return false;
    code = value;
    return true;
}

bool ParsePrice(std::string text, double& price)
{
    std::replace(text.begin(), text.end(), ',', '.');
    char* end = nullptr;
    const double value = strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !(value >= 0.0) || value > 1e9)
        return false;
    price = value;
    return true;
}

// One script line into the catalogue being built; false when it is not a line of the script.
bool ParseLine(const std::vector<std::string>& words, StoreCatalogue& store, std::vector<StoreCatalogueProduct>& products,
               std::vector<std::string>& restored, bool& restoreListed)
{
    const std::string& kind = words[0];
    if (kind == "product")
    {
        StoreCatalogueProduct product;
        if (words.size() < 4 || !ParsePrice(words[2], product.price))
            return false;
        product.identifier = words[1];
        product.priceLocale = words[3];
        if (words.size() == 5 && words[4] == "deferred")
            product.outcome = StorePurchaseOutcome::Deferred;
        else if (words.size() == 6 && words[4] == "failed")
        {
            product.outcome = StorePurchaseOutcome::Failed;
            if (!ParseCode(words[5], product.errorCode))
                return false;
        }
        else if (words.size() != 4 && !(words.size() == 5 && words[4] == "purchased"))
            return false;
        products.push_back(product);
        return true;
    }
    if (kind == "restore")
    {
        restored.insert(restored.end(), words.begin() + 1, words.end());
        restoreListed = true;
        return true;
    }
    int64_t code = 0;
    if (kind == "restore-fails" && words.size() == 2 && ParseCode(words[1], code))
    {
        store.SetRestoreFailure(code);
        return true;
    }
    if (kind == "request-fails" && words.size() == 2 && ParseCode(words[1], code))
    {
        store.SetRequestFailure(code);
        return true;
    }
    if (kind == "payments" && words.size() == 2 && (words[1] == "on" || words[1] == "off"))
    {
        store.SetCanMakePayments(words[1] == "on");
        return true;
    }
    return false;
}
}

StoreCatalogue& StoreCatalogue::Shared()
{
    static StoreCatalogue store;
    return store;
}

StoreCatalogue::StoreCatalogue()
{
    if (const char* path = getenv("ZOLVA_STORE_SCRIPT"); path != nullptr && path[0] != '\0')
        LoadScript(path);
}

void StoreCatalogue::Reset()
{
    *this = StoreCatalogue(Unscripted{});
}

bool StoreCatalogue::LoadScript(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
    {
        DeviceLog("Store script %s: cannot read it: %s", path.c_str(), strerror(errno));
        return false;
    }
    StoreCatalogue scripted{Unscripted{}};
    std::vector<StoreCatalogueProduct> products;
    std::vector<std::string> restored;
    bool restoreListed = false;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number)
    {
        std::istringstream stream(line.substr(0, line.find('#')));
        std::vector<std::string> words;
        for (std::string word; stream >> word;)
            words.push_back(word);
        if (words.empty())
            continue;
        if (!ParseLine(words, scripted, products, restored, restoreListed))
        {
            DeviceLog("Store script %s:%d: not understood: %s", path.c_str(), number, line.c_str());
            return false;
        }
    }
    if (!products.empty())
        scripted.SetProducts(std::move(products));
    if (restoreListed)
        scripted.SetRestoredIdentifiers(std::move(restored));
    *this = std::move(scripted);
    return true;
}

void StoreCatalogue::SetProducts(std::vector<StoreCatalogueProduct> products)
{
    m_Products = std::move(products);
    m_Listed = true;
}

std::optional<PlatformError> StoreCatalogue::RequestFailure() const
{
    if (!m_RequestFailure)
        return std::nullopt;
    return StoreError(*m_RequestFailure, "Cannot connect to the store.");
}

std::optional<PlatformError> StoreCatalogue::RestoreFailure() const
{
    if (!m_RestoreFailure)
        return std::nullopt;
    return StoreError(*m_RestoreFailure, "Cannot connect to the store.");
}

std::vector<SKProduct> StoreCatalogue::ProductsFor(const std::set<std::string>& identifiers, std::vector<std::string>& invalid) const
{
    std::vector<SKProduct> products;
    auto add = [&products](const StoreCatalogueProduct& product) {
        products.push_back(SKProduct{product.identifier, product.price, Locale(product.priceLocale)});
    };
    for (const StoreCatalogueProduct& product : m_Products)
    {
        if (identifiers.count(product.identifier) != 0)
            add(product);
    }
    for (const std::string& identifier : identifiers)
    {
        const std::optional<StoreCatalogueProduct> product = Find(identifier);
        if (!product)
            invalid.push_back(identifier);
        else if (!m_Listed)
            add(*product);
    }
    return products;
}

std::optional<StoreCatalogueProduct> StoreCatalogue::Find(const std::string& identifier) const
{
    if (!m_Listed)
    {
        StoreCatalogueProduct product;
        product.identifier = identifier;
        return product;
    }
    for (const StoreCatalogueProduct& product : m_Products)
    {
        if (product.identifier == identifier)
            return product;
    }
    return std::nullopt;
}

void StoreCatalogue::RecordPurchase(const std::string& identifier)
{
    if (std::find(m_Purchased.begin(), m_Purchased.end(), identifier) == m_Purchased.end())
        m_Purchased.push_back(identifier);
}

std::vector<std::string> StoreCatalogue::IdentifiersToRestore() const
{
    return m_Restored ? *m_Restored : m_Purchased;
}

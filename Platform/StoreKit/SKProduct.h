#pragma once

#include <string>

#include "Platform/Foundation/Locale.h"

// One product of a products response: its identifier and its price in the currency of its price
// locale. Copied by value.
struct SKProduct
{
    std::string productIdentifier;
    double price = 0.0;
    Locale priceLocale;
};

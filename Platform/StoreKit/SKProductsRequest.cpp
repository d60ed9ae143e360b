#include "Platform/StoreKit/SKProductsRequest.h"

#include "Platform/StoreKit/StoreCatalogue.h"
#include "Platform/UIKit/UIApplication.h"

void SKProductsRequest::start()
{
    if (m_Started)
        return;
    m_Started = true;
    std::shared_ptr<SKProductsRequest> self = shared_from_this();
    UIApplication::shared().performOnMainThread([self] { self->Answer(); });
}

void SKProductsRequest::Answer()
{
    if (m_Delegate == nullptr)
        return;
    const StoreCatalogue& store = StoreCatalogue::Shared();
    if (const std::optional<PlatformError> failure = store.RequestFailure())
    {
        m_Delegate->requestDidFailWithError(*this, *failure);
        return;
    }
    SKProductsResponse response;
    response.products = store.ProductsFor(m_Identifiers, response.invalidProductIdentifiers);
    m_Delegate->productsRequestDidReceiveResponse(*this, response);
    m_Delegate->requestDidFinish(*this);
}

/*
 * Gets a page through a URLConnection or takes its text directly, and reports progress to the
 * delegate. For each request a new Loader gathers the body and hands the result back through
 * Finished or Failed. m_Connection identifies the load that counts: once it is replaced or
 * cleared, results of an earlier load are ignored.
 */
#include "Platform/UIKit/UIWebView.h"

#include "Platform/Foundation/URLConnection.h"

// Collects one load's body for its view; a view gone or moved on to another load hears nothing.
class UIWebView::Loader : public URLConnectionDelegate
{
public:
    Loader(std::weak_ptr<UIView> view, URL url) : m_View(std::move(view)),
                                                  m_Url(std::move(url)) {}

    void connectionDidReceiveData(URLConnection&, const uint8_t* bytes, size_t length) override
    {
        m_Body.append(reinterpret_cast<const char*>(bytes), length);
    }
    void connectionDidFinishLoading(URLConnection& connection) override
    {
        if (UIWebView* view = ViewOf(connection))
            view->Finished(m_Body, m_Url);
    }
    void connectionDidFailWithError(URLConnection& connection, const PlatformError& error) override
    {
        if (UIWebView* view = ViewOf(connection))
            view->Failed(error);
    }

private:
    UIWebView* ViewOf(URLConnection& connection)
    {
        const std::shared_ptr<UIView> view = m_View.lock();
        auto* webView = static_cast<UIWebView*>(view.get());
        // The downcast above holds because loadRequest creates the Loader with the web view's own
        // weak_from_this.
        return webView != nullptr && webView->m_Connection.get() == &connection ? webView : nullptr;
    }

    std::weak_ptr<UIView> m_View;
    URL m_Url;
    std::string m_Body;
};

UIWebView::~UIWebView()
{
    stopLoading();
}

void UIWebView::loadRequest(const MutableURLRequest& request)
{
    stopLoading();
    // Stored before the delegate is told, so isLoading already reflects the new load there. The
    // old page stays until Finished replaces it.
    m_Connection = URLConnection::connectionWithRequest(request, std::make_shared<Loader>(weak_from_this(), request.url()));
    if (m_Delegate != nullptr)
        m_Delegate->webViewDidStartLoad(*this);
}

void UIWebView::loadHTMLString(const std::string& html, const std::optional<URL>& baseURL)
{
    stopLoading();
    // No connection is involved, so isLoading is false even during webViewDidStartLoad.
    m_Page = html;
    m_PageURL = baseURL;
    if (m_Delegate != nullptr)
    {
        m_Delegate->webViewDidStartLoad(*this);
        m_Delegate->webViewDidFinishLoad(*this);
    }
}

void UIWebView::stopLoading()
{
    // The delegate hears nothing from here about a stopped load.
    if (m_Connection)
        m_Connection->cancel();
    m_Connection.reset();
}

void UIWebView::Finished(const std::string& body, const URL& url)
{
    // The message running this keeps its connection alive until it returns.
    m_Connection.reset();
    m_Page = body;
    m_PageURL = url;
    if (m_Delegate != nullptr)
        m_Delegate->webViewDidFinishLoad(*this);
}

void UIWebView::Failed(const PlatformError& error)
{
    // The page and its URL are left alone, so a failed load keeps the previous page.
    m_Connection.reset();
    if (m_Delegate != nullptr)
        m_Delegate->webViewDidFailLoadWithError(*this, error);
}

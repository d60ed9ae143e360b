#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/PlatformError.h"
#include "Platform/Foundation/URL.h"
#include "Platform/Foundation/URLRequest.h"
#include "Platform/UIKit/UIView.h"

class UIWebView;
class URLConnection;

class UIWebViewDelegate
{
public:
    virtual ~UIWebViewDelegate() = default;
    virtual void webViewDidStartLoad(UIWebView& webView) {}
    virtual void webViewDidFinishLoad(UIWebView& webView) {}
    virtual void webViewDidFailLoadWithError(UIWebView& webView, const PlatformError& error) {}
};

// A web view that loads pages through the URL connection, or takes an HTML text. Pages are not
// rendered: the view keeps the text it shows. Delegate messages arrive on the main run loop.
// Main thread only.
class UIWebView : public UIView
{
public:
    explicit UIWebView(CGRect frame) : UIView(frame) {}
    ~UIWebView() override;

    // Not owned; null for none.
    UIWebViewDelegate* delegate() const { return m_Delegate; }
    void setDelegate(UIWebViewDelegate* delegate) { m_Delegate = delegate; }
    bool scalesPageToFit = false;

    // Starts loading the request, stopping a load in progress; the page is shown once it finished.
    void loadRequest(const MutableURLRequest& request);
    // Shows html at once (relative to baseURL, when given) and stops a load in progress.
    void loadHTMLString(const std::string& html, const std::optional<URL>& baseURL);
    void stopLoading();
    bool isLoading() const { return m_Connection != nullptr; }

    // The page shown: the last finished load's body or HTML text.
    const std::string& pageText() const { return m_Page; }
    const std::optional<URL>& pageURL() const { return m_PageURL; }

private:
    class Loader;
    friend class Loader;
    void Finished(const std::string& body, const URL& url);
    void Failed(const PlatformError& error);

    UIWebViewDelegate* m_Delegate = nullptr;
    std::shared_ptr<URLConnection> m_Connection;
    std::string m_Page;
    std::optional<URL> m_PageURL;
};

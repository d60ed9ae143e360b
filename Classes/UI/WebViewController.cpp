/*
 * Shows a web page with a Close button in the key window and reports load failures inside the page
 * itself. A URL that doesn't parse and a load that fails both end in webViewDidFailLoadWithError,
 * which replaces the page with a small error document. Closing just detaches the two views, so the
 * same object can load again.
 */
#include "Classes/UI/WebViewController.h"

#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIWindow.h"
#include "Runtime/Player/PlayerStartup.h"

namespace
{
const char kErrorPageBefore[] = "<html><center><font size=+5 color='red'>An error occurred:<br>";
const char kErrorPageAfter[] = "</font></center></html>";
}

WebViewController::WebViewController()
    : m_WebView(std::make_shared<UIWebView>(CGRect{{0, 16}, {320, 432}})),
      m_CloseButton(UIButton::buttonWithType(UIButtonTypeRoundedRect))
{
    m_WebView->scalesPageToFit = true;
    m_WebView->setDelegate(this);
    // The page spans y 16 to 448 (16 + 432), so the button starts exactly where the page ends.
    m_CloseButton->setFrame({{0, 448}, {320, 32}});
    m_CloseButton->setTitle("Close", UIControlStateNormal);
    m_CloseButton->addTarget(
        this, [this] { action(); }, UIControlEventTouchUpInside);
}

WebViewController::~WebViewController()
{
    // The web view holds a plain pointer to this object and is shared, so the pointer is cleared
    // before the object goes.
    m_WebView->setDelegate(nullptr);
    m_WebView->removeFromSuperview();
    m_CloseButton->removeFromSuperview();
}

void WebViewController::load(const std::string& url)
{
    UIWindow* window = UIApplication::shared().keyWindow();
    // Without a key window the views are not attached, but the request still goes out.
    if (window != nullptr)
    {
        window->addSubview(m_WebView);
        window->addSubview(m_CloseButton);
    }
    UIApplication::shared().setStatusBarHidden(false);
    const std::optional<URL> parsed = URL::Parse(url);
    if (!parsed)
    {
        webViewDidFailLoadWithError(*m_WebView, PlatformError{"URLErrorDomain", -1000, "bad URL"});
        return;
    }
    m_WebView->loadRequest(MutableURLRequest(*parsed));
}

void WebViewController::action()
{
    m_WebView->removeFromSuperview();
    m_CloseButton->removeFromSuperview();
    UIApplication::shared().setStatusBarHidden(true);
    SetPlayerPause(0);
}

void WebViewController::webViewDidFailLoadWithError(UIWebView& webView, const PlatformError& error)
{
    webView.loadHTMLString(kErrorPageBefore + error.localizedDescription + kErrorPageAfter, std::nullopt);
}

#pragma once

#include <memory>
#include <string>

#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIViewController.h"
#include "Platform/UIKit/UIWebView.h"

// A web page over the key window with a Close button beneath it, for the application's native
// code (the engine creates none). Closing resumes the player. The frames are fixed, whatever the
// screen's size. Main thread only.
class WebViewController : public UIViewController, public UIWebViewDelegate
{
public:
    WebViewController();
    ~WebViewController() override;

    // Adds the page and the button to the key window, shows the status bar and loads url.
    void load(const std::string& url);
    // The button's action: takes both views away, hides the status bar and resumes the player.
    void action();

    void webViewDidFailLoadWithError(UIWebView& webView, const PlatformError& error) override;

    UIWebView* webView() const { return m_WebView.get(); }
    UIButton* closeButton() const { return m_CloseButton.get(); }

private:
    std::shared_ptr<UIWebView> m_WebView;
    std::shared_ptr<UIButton> m_CloseButton;
};

#pragma once

#include <cstdint>
#include <memory>

#include "Platform/UIKit/UIView.h"

class CAMetalLayer;
class UIScreen;

// The base of every rendering view: its backing layer matches the selected rendering API.
class ZolvaRenderingView : public UIView
{
public:
    using UIView::UIView;
    // Installs the answer of layerClass for the API (2 or 3: the OpenGL ES layer, 4: Metal's).
    static void InitializeForAPI(int32_t api);
    // The backing layer's class name; null before InitializeForAPI.
    static const char* layerClass();
    // The view's Metal layer, made on first request, when layerClass is Metal's; else null.
    // OpenGL ES needs no layer object here: its presentable buffer is a renderbuffer.
    const std::shared_ptr<CAMetalLayer>& metalLayer();

private:
    std::shared_ptr<CAMetalLayer> m_MetalLayer;
};

// A subview that wants to hear about the main view's layout passes.
class ZolvaViewLayoutListener
{
public:
    virtual ~ZolvaViewLayoutListener() = default;
    virtual void onZolvaUpdateViewLayout() = 0;
};

// The single view the engine renders into on the main screen: forwards touches to the engine,
// tells it the size in pixels and the content orientation, and recreates the main display's
// surface when its size or the rendering settings change.
class ZolvaView : public ZolvaRenderingView
{
public:
    ZolvaView(CGRect frame, double scale);
    explicit ZolvaView(CGRect frame) : ZolvaView(frame, 1.0) {}
    static std::shared_ptr<ZolvaView> initFromMainScreen();

    void onUpdateSurfaceSize(CGSize size);
    void layoutSubviews() override;
    void willRotateToOrientation(int64_t to, int64_t from);
    void didRotate();
    void recreateGLESSurfaceIfNeeded();
    void recreateGLESSurface();
    int32_t contentOrientation() const { return m_CurOrientation; }
    bool needsSurfaceRecreation() const { return m_RecreateView; }

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

private:
    void initImpl(CGRect frame, double scale);

    CGSize m_SurfaceSize;
    int32_t m_CurOrientation = 0;
    bool m_RecreateView = false;
};

// The screen's scale (this platform has no separate native scale).
float ZolvaScreenScale();
// The screen's native scale.
float ZolvaScreenScale(const UIScreen* screen);

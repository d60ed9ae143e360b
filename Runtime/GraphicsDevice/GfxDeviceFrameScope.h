#pragma once

#include "Runtime/GraphicsDevice/GfxDevice.h"

// Rendering outside the player's frame (a capture, a bake, a shader warm-up) brackets its work in
// a frame of its own: begun here when none is open, ended at End() or when the scope closes.
// Inside an open frame it does nothing.
class GfxDeviceFrameScope
{
public:
    explicit GfxDeviceFrameScope(GfxDevice& device) : m_Device(device),
                                                      m_Began(!device.IsInsideFrame())
    {
        if (m_Began)
            m_Device.BeginFrame();
    }
    ~GfxDeviceFrameScope() { End(); }
    GfxDeviceFrameScope(const GfxDeviceFrameScope&) = delete;
    GfxDeviceFrameScope& operator=(const GfxDeviceFrameScope&) = delete;

    bool Began() const { return m_Began; }

    void End()
    {
        if (m_Began)
            m_Device.EndFrame();
        m_Began = false;
    }

private:
    GfxDevice& m_Device;
    bool m_Began;
};

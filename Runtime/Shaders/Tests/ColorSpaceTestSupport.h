#pragma once

#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/Player/PlayerSettings.h"

// Player settings that ask for the given colour space on a device that can render it, for
// the scope's life; the previous settings slot and sRGB capability come back afterwards.
class ColorSpaceScope
{
public:
    explicit ColorSpaceScope(int colorSpace)
        : m_PreviousSettings(GetGameManagerAt(kGameManagerSlotPlayerSettings)),
          m_PreviousSRGB(GetGraphicsCaps().hasSRGBReadWrite)
    {
        m_Settings = static_cast<PlayerSettings*>(
            Object::Produce(kPlayerSettingsClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Settings->m_ActiveColorSpace = colorSpace;
        GetGraphicsCaps().hasSRGBReadWrite = true;
        SetGameManagerAt(kGameManagerSlotPlayerSettings, m_Settings);
    }
    ~ColorSpaceScope()
    {
        SetGameManagerAt(kGameManagerSlotPlayerSettings, m_PreviousSettings);
        GetGraphicsCaps().hasSRGBReadWrite = m_PreviousSRGB;
        DestroySingleObject(m_Settings);
    }
    ColorSpaceScope(const ColorSpaceScope&) = delete;
    ColorSpaceScope& operator=(const ColorSpaceScope&) = delete;

private:
    Object* m_PreviousSettings;
    bool m_PreviousSRGB;
    PlayerSettings* m_Settings;
};

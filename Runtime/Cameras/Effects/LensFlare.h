#pragma once

#include <cstdint>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/Effects/Flare.h"
#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/ObjectModel/TransferSlots.h"

struct MessageArgument;

enum
{
    kLensFlareClassID = 123
};

// Puts a flare asset at its game object's position, or for a directional flare infinitely far
// away against its forward axis. Owns a flare-manager slot from enable to disable; transform
// changes and awakes refresh it, other changes take effect at the next refresh.
class LensFlare : public Behaviour
{
public:
    enum
    {
        kClassID = kLensFlareClassID
    };

    explicit LensFlare(MemLabelId label);
    ~LensFlare() override;

    void SetDefaults() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    int GetClassIDVirtual() const override { return kClassID; }
    ZOLVA_TRANSFER_SLOTS

    static const char* GetTypeString() { return "LensFlare"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Behaviour::Transfer(transfer);
        transfer.Transfer(m_Flare, "m_Flare", 0x800);
        transfer.Transfer(m_Color, "m_Color", 0x800);
        transfer.Transfer(m_Brightness, "m_Brightness");
        transfer.Transfer(m_FadeSpeed, "m_FadeSpeed");
        transfer.Transfer(m_IgnoreLayers, "m_IgnoreLayers");
        transfer.Transfer(m_Directional, "m_Directional");
        transfer.Align();
    }

    // Null when the reference does not resolve.
    Flare* GetFlare() const;
    void SetFlare(Flare* flare) { m_Flare = PPtr<Flare>(flare); }
    const ColorRGBA& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBA& color) { m_Color = color; }
    float GetBrightness() const { return m_Brightness; }
    void SetBrightness(float brightness) { m_Brightness = brightness; }
    float GetFadeSpeed() const { return m_FadeSpeed; }
    void SetFadeSpeed(float speed) { m_FadeSpeed = speed; }
    uint32_t GetIgnoreLayers() const { return m_IgnoreLayers.m_Bits; }
    void SetIgnoreLayers(uint32_t layers) { m_IgnoreLayers.m_Bits = layers; }
    bool GetDirectional() const { return m_Directional; }
    void SetDirectional(bool directional) { m_Directional = directional; }
    // -1 while it owns no slot.
    int GetHandle() const { return m_Handle; }

    // Writes position (or direction), flare, colour and the other settings into the slot.
    void UpdateSlot();

    static void RegisterClass();
    static void InstallClassCallbacks();

private:
    static void InitializeClass();
    static void OnTransformChangedMessage(Object* receiver, int messageID, MessageArgument& argument);

    PPtr<Flare> m_Flare;
    ColorRGBA m_Color{1.0f, 1.0f, 1.0f, 0.0f};
    float m_Brightness = 1.0f;
    float m_FadeSpeed = 3.0f;
    CameraBitField m_IgnoreLayers{6u};
    bool m_Directional = false;
    int m_Handle = -1;
};

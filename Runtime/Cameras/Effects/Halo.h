#pragma once

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/ComponentRequirements.h"
#include "Runtime/ObjectModel/TransferSlots.h"

struct MessageArgument;

enum
{
    kHaloLayerClassID = 125
};

// A glow around its game object's position. Owns an entry of the scene's halo manager from
// enable to disable (none while the scene has no halo manager); transform changes and awakes
// refresh it.
class Halo : public Behaviour
{
public:
    enum
    {
        kClassID = kHaloClassID
    };

    explicit Halo(MemLabelId label);
    ~Halo() override;

    void SetDefaults() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    int GetClassIDVirtual() const override { return kClassID; }
    ZOLVA_TRANSFER_SLOTS

    static const char* GetTypeString() { return "Halo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Behaviour::Transfer(transfer);
        transfer.Transfer(m_Color, "m_Color", 0x800);
        transfer.Transfer(m_Size, "m_Size", 0x800);
    }

    const ColorRGBA32& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBA32& color) { m_Color = color; }
    float GetSize() const { return m_Size; }
    void SetSize(float size) { m_Size = size; }
    // 0 while it owns no entry.
    int GetHandle() const { return m_Handle; }

    // Writes position, colour, size and layer bit into its entry.
    void UpdateEntry();

    static void RegisterClass();
    static void InstallClassCallbacks();

private:
    static void InitializeClass();
    static void OnTransformChangedMessage(Object* receiver, int messageID, MessageArgument& argument);

    ColorRGBA32 m_Color{128, 128, 128, 255};
    float m_Size = 5.0f;
    int m_Handle = 0;
};

// A camera's halo layer: kept with the scene, it changes nothing.
class HaloLayer : public Behaviour
{
public:
    enum
    {
        kClassID = kHaloLayerClassID
    };

    explicit HaloLayer(MemLabelId label) : Behaviour(label) {}
    ~HaloLayer() override;
    void AddToManager() override {}
    void RemoveFromManager() override {}
    int GetClassIDVirtual() const override { return kClassID; }
    ZOLVA_TRANSFER_SLOTS

    static const char* GetTypeString() { return "HaloLayer"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Behaviour::Transfer(transfer);
    }

    static void RegisterClass();
    static void InstallClassCallbacks();
};

#pragma once

#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/ComponentRequirements.h"
#include "Runtime/ObjectModel/TransferSlots.h"

class Camera;

// Makes the camera beside it show lens flares: while enabled the camera has fades in the flare
// manager, and its render draws the flares after the scene.
class FlareLayer : public Behaviour
{
public:
    enum
    {
        kClassID = kFlareLayerClassID
    };

    explicit FlareLayer(MemLabelId label);
    ~FlareLayer() override;

    void AddToManager() override;
    void RemoveFromManager() override;
    int GetClassIDVirtual() const override { return kClassID; }
    ZOLVA_TRANSFER_SLOTS

    static const char* GetTypeString() { return "FlareLayer"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Behaviour::Transfer(transfer);
    }

    static void RegisterClass();
    static void InstallClassCallbacks();

private:
    // The camera registered at enable, so the same one leaves the manager whatever happened to the
    // game object's components since.
    const Camera* m_Camera = nullptr;
};

// Whether the camera's game object has an enabled flare layer.
bool HasEnabledFlareLayer(const Camera& camera);

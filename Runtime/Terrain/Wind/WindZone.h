#pragma once

#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Math/Vector4.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/TransferSlots.h"

class WindZone;

// A zone's membership in the wind manager's list; unlinked while both links are null.
struct WindZoneNode
{
    WindZoneNode* previous = nullptr;
    WindZoneNode* next = nullptr;
    WindZone* owner = nullptr;

    bool IsLinked() const { return next != nullptr; }
    void Unlink();
    // Links this node before position.
    void InsertBefore(WindZoneNode& position);
};

// Blows wind: a directional zone along its forward axis everywhere, a spherical one outwards
// from its position within its radius. In the wind manager's list exactly while enabled and
// active. Nothing is cached: a changed field counts at the next query. Main thread.
class WindZone final : public Behaviour
{
public:
    enum
    {
        kClassID = 182
    };
    enum
    {
        kDirectional = 0,
        kSpherical = 1
    };

    explicit WindZone(MemLabelId label);
    ~WindZone() override;

    int GetClassIDVirtual() const override { return kClassID; }
    ZOLVA_TRANSFER_SLOTS
    void AddToManager() override;
    void RemoveFromManager() override;

    // False when a spherical zone does not reach the box.
    bool GetWindDirectionAndStrength(const AABB& box, Vector3f& direction, float& strength) const;
    // The pulsing wind force (xyz) and turbulence (w) at time.
    Vector4f ComputeWindVector(const AABB& box, float time) const;

    int GetMode() const { return m_Mode; }
    void SetMode(int mode) { m_Mode = mode; }
    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius) { m_Radius = radius; }
    float GetWindMain() const { return m_WindMain; }
    void SetWindMain(float value) { m_WindMain = value; }
    float GetWindTurbulence() const { return m_WindTurbulence; }
    void SetWindTurbulence(float value) { m_WindTurbulence = value; }
    float GetWindPulseMagnitude() const { return m_WindPulseMagnitude; }
    void SetWindPulseMagnitude(float value) { m_WindPulseMagnitude = value; }
    float GetWindPulseFrequency() const { return m_WindPulseFrequency; }
    void SetWindPulseFrequency(float value) { m_WindPulseFrequency = value; }
    Vector3f GetPosition() const;
    // The world direction of the local z axis, normalised.
    Vector3f GetForward() const;
    const WindZoneNode& GetNode() const { return m_Node; }

    static const char* GetTypeString() { return "WindZone"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Behaviour::Transfer(transfer);
        transfer.Transfer(m_Mode, "m_Mode");
        transfer.Transfer(m_Radius, "m_Radius");
        transfer.Transfer(m_WindMain, "m_WindMain");
        transfer.Transfer(m_WindTurbulence, "m_WindTurbulence");
        transfer.Transfer(m_WindPulseMagnitude, "m_WindPulseMagnitude");
        transfer.Transfer(m_WindPulseFrequency, "m_WindPulseFrequency");
    }

    static void RegisterClass();
    static void InstallClassCallbacks();

private:
    // 1 - d² / r² from the zone's position to the box; the zone reaches the box when it is above 0.
    float Falloff(const AABB& box) const;
    // Outwards from the zone to the point halfway between the box's centre and its top.
    Vector3f OutwardDirection(const AABB& box) const;

    int32_t m_Mode = kDirectional;
    float m_Radius = 20.0f;
    float m_WindMain = 1.0f;
    float m_WindTurbulence = 1.0f;
    float m_WindPulseMagnitude = 0.5f;
    float m_WindPulseFrequency = 0.01f;
    WindZoneNode m_Node;
};

// The active wind zones, in the order they became active: a circular list around a sentinel
// that the runtime's start-up makes and its clean-up frees (unlinking every zone first).
namespace WindManager
{
// Null before start-up and after clean-up.
WindZoneNode* GetWindZones();
// The sum of direction × strength over the zones of mode that reach the box.
Vector3f ComputeWindForce(const AABB& box, int mode);
// The sum of every zone's pulsing wind vector at the time since the level loaded.
Vector4f ComputeWindVector(const AABB& box);
} // namespace WindManager

/*
 * Supplies a component for animation tests whose single Transfer function defines how its fields
 * are read, written and described in a type tree. Tests can therefore find a field by its
 * serialized name, animate it and read the public member back.
 */
#pragma once

#include "Runtime/ObjectModel/Component.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Serialization/CheckedReader.h"
#include "Runtime/Serialization/NativeStreamReader.h"
#include "Runtime/Serialization/NativeStreamWriter.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/SwappedStreamReader.h"
#include "Runtime/Serialization/TransferSlots.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Shaders/Material.h"

// Only the sprite reference's type name is needed here.
class Sprite;
template<>
struct SerializedClassName<Sprite>
{
    static const char* Get() { return "Sprite"; }
};

enum
{
    kAnimatedFieldsClassID = 297
};

// A test component with one field of each kind generic curves bind, counting the wake-ups the
// blend sends after writing its fields.
class AnimatedFields : public Component
{
public:
    explicit AnimatedFields(MemLabelId label) : Component(label) {}
    int GetClassIDVirtual() const override { return kAnimatedFieldsClassID; }
    static const char* GetTypeString() { return "AnimatedFields"; }
    void AwakeAfterLoad(AwakeFromLoadMode mode) override
    {
        // Awakes in other modes are not counted, so a test sees just the default ones.
        if (mode == kDefaultAwakeFromLoad)
            ++m_Awakes;
    }

    float m_Speed = 0.0f;
    float m_Height = 0.0f;
    bool m_Visible = false;
    uint8_t m_Flagged = 0;
    uint8_t m_Plain = 0;
    int32_t m_Count = 0;
    PPtr<Material> m_Material;
    PPtr<Sprite> m_Sprite;
    // Left out of Transfer, so it is neither stored nor overwritten by a read.
    int m_Awakes = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The base's fields come first, and the order of the calls is the stored layout; moving
        // one changes the data and the type tree together.
        Component::Transfer(transfer);
        transfer.Transfer(m_Speed, "m_Speed");
        transfer.Transfer(m_Height, "m_Height");
        transfer.Transfer(m_Visible, "m_Visible");
        // The same C++ type as m_Plain, told apart only by this flag.
        transfer.Transfer(m_Flagged, "m_Flagged", 0x100);
        transfer.Transfer(m_Plain, "m_Plain");
        // Three one-byte fields precede this point; aligning puts m_Count back on a four-byte
        // boundary.
        transfer.Align();
        transfer.Transfer(m_Count, "m_Count");
        transfer.Transfer(m_Material, "m_Material");
        transfer.Transfer(m_Sprite, "m_Sprite");
    }
    ZOLVA_INLINE_TRANSFER_SLOTS

    static void RegisterClass()
    {
        // The factory lets Object::Produce create the component from its class ID.
        Object::RegisterClass(kAnimatedFieldsClassID, kComponentClassID, "AnimatedFields", sizeof(AnimatedFields),
                              &Object::ProduceHelper<AnimatedFields>, false);
    }
};

/*
 * Supplies a component whose fields cover the cases the binding code tells apart: plain floats,
 * one float flagged as not animatable, a bool, a byte flagged as a bool and a byte without that
 * flag. Transfer gives each field its name and flags, which is how a curve finds it, and
 * AwakeAfterLoad counts the wake-ups that follow a write. A second path serves root motion:
 * InitializeClass ties the message to a static callback, which stores the motion it receives and
 * may claim it.
 */
#pragma once

#include "Runtime/ObjectModel/Component.h"
#include "Runtime/ObjectModel/EngineMessages.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/RootMotionData.h"
#include "Runtime/Serialization/CheckedReader.h"
#include "Runtime/Serialization/NativeStreamReader.h"
#include "Runtime/Serialization/NativeStreamWriter.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/SwappedStreamReader.h"
#include "Runtime/Serialization/TransferSlots.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

enum
{
    kBoundFieldsClassID = 296
};

// A test component with fields an animator binds (one of them marked not animatable), counting
// the wake-ups animation sends after writing it.
class BoundFields : public Component
{
public:
    enum
    {
        kNotAnimatable = 0x800000,
        kUInt8AsBool = 0x100
    };

    explicit BoundFields(MemLabelId label) : Component(label) {}
    int GetClassIDVirtual() const override { return kBoundFieldsClassID; }
    static const char* GetTypeString() { return "BoundFields"; }
    void AwakeAfterLoad(AwakeFromLoadMode mode) override
    {
        // Wake-ups of other load modes go uncounted, so tests can compare the counter with exact
        // numbers.
        if (mode == kAnimationAwakeFromLoad)
            ++m_AnimationAwakes;
    }

    float m_Weight = 0.0f;
    float m_Other = 0.0f;
    float m_Hidden = 0.0f;
    bool m_Lit = false;
    uint8_t m_Flag = 0;
    uint8_t m_Plain = 0;
    int m_AnimationAwakes = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Component::Transfer(transfer);
        transfer.Transfer(m_Weight, "m_Weight");
        transfer.Transfer(m_Other, "m_Other");
        transfer.Transfer(m_Hidden, "m_Hidden", kNotAnimatable);
        transfer.Transfer(m_Lit, "m_Lit");
        // Without the flag a byte stays unbound, as m_Plain shows; with it the byte binds like a
        // bool.
        transfer.Transfer(m_Flag, "m_Flag", kUInt8AsBool);
        transfer.Transfer(m_Plain, "m_Plain");
        // Pads after the three one-byte fields so that whatever is transferred next starts
        // aligned.
        transfer.Align();
    }
    ZOLVA_INLINE_TRANSFER_SLOTS

    static void RegisterClass()
    {
        Object::RegisterClass(kBoundFieldsClassID, kComponentClassID, "BoundFields", sizeof(BoundFields), &Object::ProduceHelper<BoundFields>,
                              false);
    }

    // A receiver of the animator's built-in root motion, which it takes when m_TakesRootMotion.
    bool m_TakesRootMotion = false;
    int m_RootMotionCount = 0;
    RootMotionData m_RootMotion;
    static void OnAnimatorMoveBuiltin(Object* receiver, int, MessageArgument& argument)
    {
        auto& fields = *static_cast<BoundFields*>(receiver);
        auto& motion = *static_cast<RootMotionData*>(argument.pointerValue);
        ++fields.m_RootMotionCount;
        // Copied before handled is updated, so the stored copy shows the flag as it arrived.
        fields.m_RootMotion = motion;
        // An earlier claim stands even if this receiver takes nothing: true or false stays true.
        motion.handled = motion.handled || fields.m_TakesRootMotion;
    }
    static void InitializeClass()
    {
        GetMessageHandler()->RegisterMessageCallback(kBoundFieldsClassID, kAnimatorMoveBuiltin, &OnAnimatorMoveBuiltin,
                                                     kMessageParameterRootMotion);
    }
};

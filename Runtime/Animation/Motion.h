#pragma once

#include "Runtime/Animation/ObjectBackLinks.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/ObjectModel/NamedObject.h"

enum
{
    kMotionClassID = 207
};

// What the animator's state machines can play; AnimationClip is the one concrete motion. The
// objects that reference a motion link their lists with its users list, so that it can tell them
// when it changes ("OnDidModifyMotion") and unlink them when it goes away.
class Motion : public NamedObject
{
public:
    explicit Motion(MemLabelId label);
    ~Motion() override;

    // Unlinks every user.
    void CleanupBeforeDestroy() override;
    int GetClassIDVirtual() const override { return kMotionClassID; }

    virtual float GetMuscleClipLength() const = 0;
    virtual float GetAverageAngularSpeed() const = 0;
    virtual Vector3f GetAverageSpeed() const = 0;
    // |average speed| × (1 + (average angular speed / 2)²).
    virtual float GetEffectiveSpeed() const = 0;
    virtual bool IsLooping() const = 0;
    virtual bool HasHumanoidCurves() const = 0;
    virtual bool IsLegacy() const = 0;
    // Links the user's list and this motion's users to each other.
    virtual void AddObjectUser(ObjectBackLinkList& user);

    // "OnDidModifyMotion" to every user, last linked first.
    void NotifyUsers();
    ObjectBackLinkList& GetObjectUsers() { return m_ObjectUsers; }

    static void RegisterClass();

protected:
    // The effective speed of these two values.
    static float EffectiveSpeed(const Vector3f& averageSpeed, float averageAngularSpeed);

private:
    ObjectBackLinkList m_ObjectUsers;
};

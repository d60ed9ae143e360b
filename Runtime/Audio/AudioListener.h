#pragma once

#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/sound/SoundList.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/ObjectModel/TransferSlots.h"

// The ears of the scene: while enabled in an active game object it sits in the audio manager's
// listener list, where the last one added is the active listener the sources measure their
// distance to. Its position, velocity and orientation become the kit's listener 0, and the filter
// components of its game object act on every sound routed through "FX_IgnoreVol". Main thread only.
class AudioListener : public AudioBehaviour
{
public:
    enum
    {
        kClassID = 81
    };

    explicit AudioListener(MemLabelId label) : AudioBehaviour(label) {}
    ~AudioListener() override;

    int GetClassIDVirtual() const override { return kClassID; }
    ZOLVA_TRANSFER_SLOTS
    // Joins the listener list (becoming the active listener) and takes the object's filters.
    void AddToManager() override;
    void RemoveFromManager() override;

    static const char* GetTypeString() { return "AudioListener"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Sends position, velocity, forward and up to the kit's listener 0; the velocity comes from
    // position differences over the step it is updated in.
    void Update3D() override;
    // Moves the game object's filter units (built-in and script, in component order) into
    // "FX_IgnoreVol". A script filter that a source on the object plays stays with the source.
    void ApplyFilters();
    // Releases the units of the object's built-in filters (the kit output is about to go).
    void ReleaseFilterDSPs();

    const Vector3f& GetLastPosition() const { return m_LastPosition; }

    ListNode<AudioListener> m_Node{this};

    static void RegisterClass();
    static void InstallClassCallbacks();

private:
    static void InitializeClass();
    static void OnDidAddComponent(Object* receiver, int messageID, MessageArgument& argument);

    Vector3f m_LastPosition = Vector3f(0.0f, 0.0f, 0.0f);
};

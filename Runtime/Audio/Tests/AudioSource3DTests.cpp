/*
 * Tests how a source's position, curves and settings turn into kit channel parameters, and how
 * older stored layouts are converted on loading. Some tests call the calculation directly, others
 * play a looping source and inspect the channel, the call log or the rendered level. Moving an
 * object changes nothing in the kit until an update runs, so the order is play, move, update,
 * read. Velocities depend on the last position and the time step, so those tests take a fixed step
 * first.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Audio/Tests/Audio3DTestSupport.h"

using namespace SoundKit;

namespace
{
// Reads the velocity back from the kit's channel, so it shows what was really sent and not what
// the source calculated.
float KitVelocityX(SoundChannelInstance* channel)
{
    Vector position{}, velocity{};
    EXPECT_EQ(channel->GetSoundKitChannel()->get3DAttributes(&position, &velocity), kResultOK);
    return velocity.x;
}

// The first layout of a source: volume limits and a rolloff factor.
struct SourceVersion1
{
    PPtr<Object> clip;
    bool playOnAwake = false;
    float volume = 0.8f;
    float pitch = 1.0f;
    float minVolume = 0.1f;
    float maxVolume = 0.6f;
    float rolloffFactor = 1.0f;
    bool loop = true;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version number is what makes the reader take its upgrade path. The field names have
        // to match the stored layout, because this struct stands for old data.
        transfer.SetVersion(1);
        transfer.Transfer(clip, "m_audioClip");
        transfer.Transfer(playOnAwake, "m_PlayOnAwake");
        // A bool does not fill an aligned slot, so the stream is padded before the float that
        // follows.
        transfer.Align();
        transfer.Transfer(volume, "m_Volume");
        transfer.Transfer(pitch, "m_Pitch");
        transfer.Transfer(minVolume, "m_MinVolume");
        transfer.Transfer(maxVolume, "m_MaxVolume");
        transfer.Transfer(rolloffFactor, "m_RolloffFactor");
        transfer.Transfer(loop, "Loop");
        transfer.Align();
    }
};

// The second layout: today's fields, curves over absolute distances.
struct SourceVersion2
{
    // This is the divisor for the curve upgrade, so it is stored along with the curves. With 500,
    // a key at 250 lands at 0.5.
    float maxDistance = 500.0f;
    AnimationCurve rolloff{kMemDynamicArray};
    AnimationCurve panLevel{kMemDynamicArray};
    AnimationCurve spread{kMemDynamicArray};
    AnimationCurve reverbMix{kMemDynamicArray};

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(maxDistance, "MaxDistance");
        transfer.Transfer(rolloff, "rolloffCustomCurve");
        transfer.Transfer(panLevel, "panLevelCustomCurve");
        transfer.Transfer(spread, "spreadCustomCurve");
        transfer.Transfer(reverbMix, "reverbZoneMixCustomCurve");
    }
};

} // namespace

TEST_F(Audio3DTest, EachRolloffModeGivesItsGainAtTheEdgeDistances)
{
    struct Row
    {
        const char* name;
        int mode;
        float minDistance;
        float maxDistance;
        float rolloffScale;
        float distance;
        float expected;
    };
    // Logarithmic gain fits min / (min + scale * (distance - min)): scale 2 at distance 2 gives 1
    // / (1 + 2). The far row gives 2 / 1000 = 0.002, not 2 / 500, so the maximum does not stop
    // this mode. Linear is (max - distance) / (max - min), with equal distances giving 1 and not a
    // division by zero. Custom samples its curve at distance / max, or at 0 when the maximum is 0.
    const Row rows[] = {
        {"logarithmic at the listener", 0, 1, 500, 1, 0, 1},
        {"logarithmic inside the minimum", 0, 1, 500, 1, 0.5f, 1},
        {"logarithmic at twice the minimum", 0, 1, 500, 1, 2, 0.5f},
        {"logarithmic with rolloff scale 2", 0, 1, 500, 2, 2, 1.0f / 3.0f},
        {"logarithmic far beyond the maximum", 0, 2, 500, 1, 1000, 0.002f},
        {"linear with equal distances", 1, 5, 5, 1, 100, 1},
        {"linear half way", 1, 0, 10, 1, 5, 0.5f},
        {"linear beyond the maximum", 1, 0, 10, 1, 15, 0},
        {"linear inside the minimum", 1, 2, 10, 1, 1, 1},
        {"custom at the listener", 2, 0, 100, 1, 0, 1},
        {"custom half way", 2, 0, 100, 1, 50, 0.5f},
        {"custom beyond the maximum clamps to the last key", 2, 0, 100, 1, 200, 0},
        {"custom without a maximum distance", 2, 0, 0, 1, 5, 1},
        {"unknown mode", 5, 1, 500, 1, 100, 1},
    };
    AudioSource* source = MakeSource(nullptr);
    for (const Row& row : rows)
    {
        // The source is reused, so the minimum is cleared first. Otherwise the previous row's
        // minimum could get in the way of a smaller new maximum.
        source->SetMinDistance(0.0f);
        source->SetMaxDistance(row.maxDistance);
        source->SetMinDistance(row.minDistance);
        source->SetRolloffMode(row.mode);
        m_Manager->m_RolloffScale = row.rolloffScale;
        EXPECT_NEAR(source->CalculateRolloff(row.distance), row.expected, 1e-5f) << row.name;
    }
}

TEST_F(Audio3DTest, TheLogarithmicRolloffHalvesTheCapturedAmplitudeAtTwiceTheMinimumDistance)
{
    MakeListener();
    AudioSource* source = Make3DSource(MakeClip());
    source->GetClip()->SetLoadSettings(kAudioClipDecompressOnLoad, 0, false, true, false);
    // At 2 units the gain is 1 / 2, and at 4 units 1 / 4. Each move needs an Update before
    // rendering, or the kit would still use the old distance.
    MoveTo(*source, Vector3f(0.0f, 0.0f, 2.0f));
    source->SetLoop(true);
    source->Play(0.0);
    m_Manager->Update();
    EXPECT_NEAR(RenderOne(), kClipLevel * 0.5f, 1e-4f);
    MoveTo(*source, Vector3f(0.0f, 0.0f, 4.0f));
    m_Manager->Update();
    EXPECT_NEAR(RenderOne(), kClipLevel * 0.25f, 1e-4f);
}

TEST_F(Audio3DTest, TheReverbSendFollowsTheRoomTable)
{
    struct Row
    {
        float mix;
        bool bypass;
        int room;
    };
    // Room is in hundredths of a decibel: a mix of 0.5 gives 2000 * log10(0.5), about -602. Above
    // 1 the logarithm no longer applies, as 1.1 gives a full 1000. A mix of 0 is held at -10000,
    // and bypassing gives the same value whatever the mix.
    const Row rows[] = {{1.0f, false, 0}, {1.1f, false, 1000}, {0.5f, false, -602}, {0.0f, false, -10000}, {1.0f, true, -10000}};
    MakeListener();
    AudioSource* source = Make3DSource(MakeClip());
    source->SetLoop(true);
    source->Play(0.0);
    SoundChannelInstance* channel = source->GetMainChannel().Get();
    ASSERT_NE(channel, nullptr);
    for (const Row& row : rows)
    {
        // The key is changed in place and the channel updated directly, so one playing channel
        // serves all rows without a restart.
        source->GetReverbZoneMixCurve().GetKeys()[0].value = row.mix;
        source->SetBypassReverbZones(row.bypass);
        EXPECT_TRUE(source->UpdateChannel3D(*channel));
        ReverbChannelProperties reverb = {};
        EXPECT_EQ(channel->getReverbProperties(&reverb), kResultOK);
        EXPECT_EQ(reverb.room, row.room) << "mix " << row.mix << " bypass " << row.bypass;
    }
}

TEST_F(Audio3DTest, WithoutAListenerOnlyOrientationPositionAndVelocityAreSent)
{
    AudioSource* source = Make3DSource(MakeClip());
    source->SetLoop(true);
    source->Play(0.0);
    MoveTo(*source, Vector3f(3.0f, 0.0f, 0.0f));
    std::vector<std::string> log;
    // Logging starts after Play, so the calls made while starting the channel do not count towards
    // this single update.
    SetCallLog(&log);
    EXPECT_TRUE(source->UpdateChannel3D(*source->GetMainChannel().Get()));
    SetCallLog(nullptr);
    EXPECT_EQ(CallArguments(log, "Channel::set3DConeOrientation").size(), 1u);
    EXPECT_EQ(CallArguments(log, "Channel::set3DAttributes"), std::vector<std::string>{"3, 0, 0"});
    EXPECT_TRUE(CallArguments(log, "Channel::set3DPanLevel").empty());
    EXPECT_TRUE(CallArguments(log, "Channel::setReverbProperties").empty());
    EXPECT_TRUE(CallArguments(log, "Channel::set3DSpread").empty());
    // The last position moves on even without a listener. Otherwise a listener appearing later
    // would be met by a velocity covering the whole distance travelled in between.
    EXPECT_FLOAT_EQ(source->GetLastPosition().x, 3.0f);
}

TEST_F(Audio3DTest, AOneShotDoesNotTakeTheMainChannelsVelocity)
{
    // The fixed step sets the inverse time step to 50 per second, so a move of 3 units gives a
    // velocity of 3 * 50 = 150.
    ASSERT_TRUE(m_Time->StepFixedTime());
    ASSERT_FLOAT_EQ(m_Time->GetInvDeltaTime(), 50.0f);
    for (bool withOneShot : {false, true})
    {
        SCOPED_TRACE(withOneShot ? "with a one-shot" : "alone");
        AudioClip* clip = MakeClip();
        AudioSource* source = Make3DSource(clip);
        source->SetLoop(true);
        source->Play(0.0);
        if (withOneShot)
        {
            source->PlayOneShot(*clip, 1.0f);
            ASSERT_EQ(source->GetOneShotChannels().size(), 1u);
        }
        MoveTo(*source, Vector3f(3.0f, 0.0f, 0.0f));
        // Both channels must be measured against the same last position. If it moved on after the
        // main channel, the one-shot would see 3 - 3 = 0 and get no velocity.
        source->Update3D();
        EXPECT_FLOAT_EQ(KitVelocityX(source->GetMainChannel().Get()), 150.0f);
        if (withOneShot)
        {
            EXPECT_FLOAT_EQ(KitVelocityX(source->GetOneShotChannels()[0]), 150.0f);
        }
        EXPECT_FLOAT_EQ(source->GetLastPosition().x, 3.0f);
    }
}

TEST_F(Audio3DTest, AZeroMaximumDistanceSamplesTheCurvesAtDistanceZero)
{
    MakeListener();
    AudioSource* source = MakeSource(MakeClip());
    AnimationCurve& panLevel = source->GetPanLevelCurve();
    // The two keys hold different values, so the result shows where the curve was sampled: 0.25
    // means time 0. The spread value is a share of the full circle, so 0.5 is sent as 180 degrees.
    panLevel.GetKeys().clear();
    panLevel.AddKey(Keyframe(0.0f, 0.25f));
    panLevel.AddKey(Keyframe(1.0f, 1.0f));
    source->GetSpreadCurve().GetKeys()[0].value = 0.5f;
    source->SetMinDistance(0.0f);
    source->SetMaxDistance(0.0f);
    source->SetLoop(true);
    std::vector<std::string> log;
    SetCallLog(&log);
    source->Play(0.0);
    SetCallLog(nullptr);
    EXPECT_EQ(CallArguments(log, "Channel::set3DPanLevel"), std::vector<std::string>{"0.25"});
    EXPECT_EQ(CallArguments(log, "Channel::set3DSpread"), std::vector<std::string>{"180"});
}

TEST_F(Audio3DTest, ARigidbodyOnTheParentMovesTheUpdateToTheFixedStepWithPositionDifferenceVelocity)
{
    GameObject* body = CreateGameObjectWithTransform("Body");
    m_Objects.push_back(body);
    std::string error;
    ASSERT_NE(AddComponent(*body, kRigidbodyClassID, nullptr, &error), nullptr) << error;
    FakePhysics physics;
    // The value 7 is a decoy. The expected velocity is 50, from the change in position, so a 7 in
    // the result would mean that the physics module had been asked.
    physics.velocity = Vector3f(7.0f, 0.0f, 0.0f);
    SetIPhysics(&physics);
    AudioListener* listener = MakeListener();
    AudioSource* source = Make3DSource(MakeClip());
    source->SetLoop(true);
    listener->GetGameObject().GetTransform()->SetParent(body->GetTransform());
    source->GetGameObject().GetTransform()->SetParent(body->GetTransform());
    // The children go with the body.
    m_Objects.erase(std::remove_if(m_Objects.begin(), m_Objects.end(),
                                   [&](GameObject* gameObject) { return gameObject != body; }),
                    m_Objects.end());
    source->Play(0.0);
    SoundChannelInstance* channel = source->GetMainChannel().Get();
    ASSERT_NE(channel, nullptr);

    ASSERT_TRUE(m_Time->StepFixedTime());
    ASSERT_FLOAT_EQ(m_Time->GetInvDeltaTime(), 50.0f);
    // This first pair of updates settles the last positions at the origin. The following move of 1
    // unit then gives 1 * 50 = 50.
    m_Manager->Update();
    m_Manager->FixedUpdate();
    MoveTo(*listener, Vector3f(1.0f, 0.0f, 0.0f));
    MoveTo(*source, Vector3f(1.0f, 0.0f, 0.0f));
    // The frame update leaves both alone: their velocity belongs to the fixed step.
    std::vector<std::string> log;
    SetCallLog(&log);
    m_Manager->Update();
    EXPECT_TRUE(CallArguments(log, "System::set3DListenerAttributes").empty());
    // The frame update above sent no listener attributes, so the single entry expected in the log
    // comes from this call.
    m_Manager->FixedUpdate();
    SetCallLog(nullptr);
    EXPECT_EQ(CallArguments(log, "System::set3DListenerAttributes"),
              std::vector<std::string>{"0, position 1 0 0, velocity 50 0 0, forward 0 0 1, up 0 1 0"});
    // The body is the parent's, so the source does not ask the physics module either.
    EXPECT_FLOAT_EQ(KitVelocityX(channel), 50.0f);
}

TEST_F(Audio3DTest, ARigidbodyOnTheSourceItselfGivesThePhysicsVelocity)
{
    FakePhysics physics;
    // The physics velocity of 3 differs from the position difference, which would give 1 * 50 =
    // 50, so the result shows which of the two was used.
    physics.velocity = Vector3f(3.0f, 0.0f, 0.0f);
    SetIPhysics(&physics);
    AudioSource* source = Make3DSource(MakeClip());
    std::string error;
    ASSERT_NE(AddComponent(source->GetGameObject(), kRigidbodyClassID, nullptr, &error), nullptr) << error;
    source->SetLoop(true);
    source->Play(0.0);
    ASSERT_TRUE(m_Time->StepFixedTime());
    MoveTo(*source, Vector3f(1.0f, 0.0f, 0.0f));
    m_Manager->Update();
    m_Manager->FixedUpdate();
    EXPECT_FLOAT_EQ(KitVelocityX(source->GetMainChannel().Get()), 3.0f);
}

TEST_F(Audio3DTest, VersionTwoCurvesAreRescaledToTheMaximumDistance)
{
    SourceVersion2 stored;
    stored.rolloff.AddKey(Keyframe(0.0f, 1.0f));
    stored.rolloff.AddKey(Keyframe(250.0f, 0.5f));
    stored.panLevel.AddKey(Keyframe(0.0f, 1.0f));
    stored.panLevel.AddKey(Keyframe(100.0f, 0.0f));
    stored.spread.AddKey(Keyframe(50.0f, 0.0f));
    stored.reverbMix.AddKey(Keyframe(0.0f, 1.0f));
    stored.reverbMix.AddKey(Keyframe(250.0f, 0.0f));
    AudioSource* source = MakeSource(nullptr);
    // Key times are divided by the stored maximum of 500: 250 becomes 0.5, 100 becomes 0.2 and 50
    // becomes 0.1. The key values are left alone.
    ReadStored(stored, *source, "AudioSource");
    EXPECT_TRUE(source->IsUpgraded());
    ASSERT_EQ(source->GetRolloffCurve().GetKeyCount(), 2);
    EXPECT_FLOAT_EQ(source->GetRolloffCurve().GetKey(1).time, 0.5f);
    EXPECT_FLOAT_EQ(source->GetPanLevelCurve().GetKey(1).time, 0.2f);
    EXPECT_FLOAT_EQ(source->GetSpreadCurve().GetKey(0).time, 0.1f);
    // The reverb mix kept its distances.
    EXPECT_FLOAT_EQ(source->GetReverbZoneMixCurve().GetKey(1).time, 250.0f);
}

TEST_F(Audio3DTest, VersionOneDataBuildsACustomRolloffFromTheLegacyKeys)
{
    SourceVersion1 stored;
    AudioSource* source = MakeSource(nullptr);
    ReadStored(stored, *source, "AudioSource");
    EXPECT_TRUE(source->IsUpgraded());
    EXPECT_EQ(source->GetRolloffMode(), 2);
    EXPECT_FLOAT_EQ(source->GetVolume(), 0.8f);
    EXPECT_TRUE(source->GetLoop());
    // Key 0, then 0.1 doubling while below the maximum distance (500): 0.1 ... 409.6, then 500.
    const AnimationCurve& curve = source->GetRolloffCurve();
    // Doubling from 0.1 gives 13 keys, the last at 0.1 * 4096 = 409.6. With the key at 0 and the
    // one at 500 that makes 15.
    ASSERT_EQ(curve.GetKeyCount(), 15);
    // g(x) = 0.8 / x, kept within [0.1, 0.6]; at 0 the denominator is 0, so 0.8, lowered to 0.6.
    EXPECT_FLOAT_EQ(curve.GetKey(0).value, 0.6f);
    EXPECT_FLOAT_EQ(curve.GetKey(1).time, 0.1f);
    EXPECT_FLOAT_EQ(curve.GetKey(5).time, 1.6f);
    // Here 0.8 / 1.6 = 0.5 lies between the limits and is kept. At 409.6 the quotient is about
    // 0.002, so key 13 is raised to the minimum of 0.1.
    EXPECT_FLOAT_EQ(curve.GetKey(5).value, 0.5f);
    EXPECT_FLOAT_EQ(curve.GetKey(13).time, 409.6f);
    EXPECT_FLOAT_EQ(curve.GetKey(13).value, 0.1f);
    EXPECT_FLOAT_EQ(curve.GetKey(14).time, 500.0f);
    // Slopes come from differences over a tenth of the key's distance.
    const float x = 1.6f, step = 0.16f;
    // The two slopes are one-sided and differ: about -0.35 coming in from 1.44 and -0.28 going out
    // to 1.76. Both neighbours stay within the volume limits, so the plain quotient can be used
    // here.
    EXPECT_NEAR(curve.GetKey(5).inSlope, (0.8f / x - 0.8f / (x - step)) / step, 1e-4f);
    EXPECT_NEAR(curve.GetKey(5).outSlope, (0.8f / (x + step) - 0.8f / x) / step, 1e-4f);
}

TEST_F(Audio3DTest, AnUpgradedSourceWithA2DClipPlaysUnpositionedAndDry)
{
    AudioClip* clip = MakeClip();
    AudioSource* source = MakeSource(clip);
    SourceVersion2 stored;
    // Reading a version 2 record, even one with empty curves, marks the source as upgraded, which
    // the checks below depend on.
    ReadStored(stored, *source, "AudioSource");
    source->GetPanLevelCurve().GetKeys().clear();
    // The pan level is put to 1 by hand, so the 0 found afterwards can only come from
    // CheckConsistency.
    source->GetPanLevelCurve().AddKey(Keyframe(0.0f, 1.0f));
    source->CheckConsistency();
    EXPECT_FLOAT_EQ(source->GetPanLevelCurve().GetKey(0).value, 0.0f);
    EXPECT_FLOAT_EQ(source->GetReverbZoneMixCurve().GetKey(0).value, 0.0f);

    // The same source and curve are used again with only the clip's flag changed. The pan level
    // now stays at 1, so the clip decides whether the source is flattened.
    clip->SetLegacy3D(true);
    source->GetPanLevelCurve().GetKeys()[0].value = 1.0f;
    source->CheckConsistency();
    EXPECT_FLOAT_EQ(source->GetPanLevelCurve().GetKey(0).value, 1.0f);
}

TEST_F(Audio3DTest, TheKitAsksTheSourceForItsRolloffOnlyForChannelsItOwns)
{
    AudioSource* source = Make3DSource(MakeClip());
    source->SetRolloffMode(1);
    source->SetMinDistance(0.0f);
    source->SetMaxDistance(10.0f);
    source->SetLoop(true);
    source->Play(0.0);
    Channel* channel = source->GetMainChannel().Get()->GetSoundKitChannel();
    ASSERT_NE(channel, nullptr);
    // The source is linear from 0 to 10, so distance 5 gives 0.5. An answer of 1 would mean that
    // the callback had not found the owner.
    EXPECT_FLOAT_EQ(AudioSourceRolloffCallback(channel, 5.0f), 0.5f);
    source->Stop(true);
    m_Manager->Update();
    AudioSource* other = MakeSource(MakeClip());
    other->SetLoop(true);
    other->Play(0.0);
    Channel* unowned = other->GetMainChannel().Get()->GetSoundKitChannel();
    // Clearing the owner imitates a channel that belongs to no source; the callback then answers
    // with full gain. The owner is put back afterwards, so the channel is torn down in its normal
    // state.
    other->GetMainChannel().Get()->m_Owner = nullptr;
    EXPECT_FLOAT_EQ(AudioSourceRolloffCallback(unowned, 5.0f), 1.0f);
    other->GetMainChannel().Get()->m_Owner = other;
}

TEST_F(Audio3DTest, TheLastEnabledListenerIsActiveAndDisablingItRestoresTheOther)
{
    AudioListener* first = MakeListener("First");
    AudioListener* second = MakeListener("Second");
    EXPECT_EQ(m_Manager->GetActiveListener(), second);
    second->SetEnabled(false);
    EXPECT_EQ(m_Manager->GetActiveListener(), first);
    // Deactivating the object counts like disabling the component. The second listener is still
    // disabled at this point, so none is left.
    first->GetGameObject().SetActive(false);
    EXPECT_EQ(m_Manager->GetActiveListener(), nullptr);
    // The order matters: the second listener comes back first, so the first one is the last to be
    // enabled and becomes active.
    second->SetEnabled(true);
    first->GetGameObject().SetActive(true);
    EXPECT_EQ(m_Manager->GetActiveListener(), first);

    // The active listener's position is what sources measure from.
    MoveTo(*first, Vector3f(0.0f, 0.0f, -2.0f));
    m_Manager->Update();
    EXPECT_FLOAT_EQ(first->GetLastPosition().z, -2.0f);
    AudioSource* source = Make3DSource(MakeClip());
    source->SetLoop(true);
    source->Play(0.0);
    m_Manager->Update();
    EXPECT_NEAR(RenderOne(), kClipLevel * 0.5f, 1e-4f);
}

TEST_F(Audio3DTest, VersionTwoCurvesWithoutAMaximumDistanceKeepTheirKeyTimes)
{
    SourceVersion2 stored;
    // With a maximum of 0 there is nothing to divide by, so the upgrade has to leave the key at
    // 250.
    stored.maxDistance = 0.0f;
    stored.rolloff.AddKey(Keyframe(0.0f, 1.0f));
    stored.rolloff.AddKey(Keyframe(250.0f, 0.5f));
    AudioSource* source = MakeSource(nullptr);
    ReadStored(stored, *source, "AudioSource");
    ASSERT_EQ(source->GetRolloffCurve().GetKeyCount(), 2);
    EXPECT_FLOAT_EQ(source->GetRolloffCurve().GetKey(1).time, 250.0f);
}

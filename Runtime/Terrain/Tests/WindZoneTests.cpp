/*
 * Tests wind zones at three levels: the global list of active ones, the direction and strength one
 * zone gives for a box, and the sums WindManager makes over the list. The fixture builds real game
 * objects, so enabling, disabling and destruction run through the components themselves. The list
 * is shared state: a test expects it to start empty and to hold just its own zones. Settings a
 * test leaves alone keep their defaults, which the expected numbers include.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/CoreServices/Math/MathConstants.h"
#include "Runtime/CoreServices/Math/Rotations.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Particles/ExternalForcesModule.h"
#include "Runtime/Terrain/TerrainRegistration.h"
#include "Runtime/Terrain/Tests/TerrainTestSupport.h"
#include "Runtime/Terrain/Wind/WindZone.h"

namespace
{
class WindZoneTest : public TerrainTest
{
protected:
    WindZone* MakeZone(const char* name, int mode, const Vector3f& position)
    {
        GameObject* object = CreateGameObject(name, "Transform", "WindZone", nullptr);
        Keep(object);
        object->GetTransform()->SetPosition(position);
        WindZone* zone = static_cast<WindZone*>(object->QueryComponentExactType(WindZone::kClassID));
        zone->SetMode(mode);
        return zone;
    }

    // Walks the circular list from the node after the sentinel until it is back at the sentinel,
    // which is not read as a zone. An empty list is a sentinel pointing at itself.
    static std::vector<WindZone*> Listed()
    {
        std::vector<WindZone*> zones;
        const WindZoneNode* sentinel = WindManager::GetWindZones();
        for (const WindZoneNode* node = sentinel->next; node != sentinel; node = node->next)
            zones.push_back(node->owner);
        return zones;
    }
};

const AABB kUnitBox(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
} // namespace

TEST_F(WindZoneTest, ActiveZonesAreListedInTheOrderTheyBecameActive)
{
    ASSERT_TRUE(Listed().empty());
    WindZone* a = MakeZone("a", WindZone::kDirectional, Vector3f(0, 0, 0));
    WindZone* b = MakeZone("b", WindZone::kSpherical, Vector3f(0, 0, 0));
    WindZone* c = MakeZone("c", WindZone::kDirectional, Vector3f(0, 0, 0));
    EXPECT_EQ((std::vector<WindZone*>{a, b, c}), Listed());
    a->SetEnabled(false);
    EXPECT_EQ((std::vector<WindZone*>{b, c}), Listed());
    EXPECT_FALSE(a->GetNode().IsLinked());
    // Enabling links the zone again at the end, so a comes back behind b and c, not in its old
    // place.
    a->SetEnabled(true);
    EXPECT_EQ((std::vector<WindZone*>{b, c, a}), Listed());
    b->GetGameObject().SetActive(false);
    EXPECT_EQ((std::vector<WindZone*>{c, a}), Listed());
    DestroyObjectImmediately(&c->GetGameObject(), true);
    EXPECT_EQ((std::vector<WindZone*>{a}), Listed());
}

TEST_F(WindZoneTest, ASphericalZoneReachesOnlyBoxesInsideItsRadius)
{
    WindZone* zone = MakeZone("sphere", WindZone::kSpherical, Vector3f(0, 0, 0));
    zone->SetWindMain(3.0f);
    // Reach is measured to the nearest point of the box, and the comparison is strict. With radius
    // 4, a box centred at x 5 starts at 4 and is missed, while one centred at 4.9 starts at 3.9
    // and is reached.
    const struct
    {
        const char* what;
        float radius;
        AABB box;
        bool reaches;
    } cases[] = {
        {"radius 0 around its own position", 0.0f, kUnitBox, false},
        {"the nearest point on the sphere", 4.0f, AABB(Vector3f(5, 0, 0), Vector3f(1, 1, 1)), false},
        {"just inside", 4.0f, AABB(Vector3f(4.9f, 0, 0), Vector3f(1, 1, 1)), true},
        {"far", 4.0f, AABB(Vector3f(0, 0, 40), Vector3f(1, 1, 1)), false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        zone->SetRadius(c.radius);
        Vector3f direction(9, 9, 9);
        float strength = 0.0f;
        EXPECT_EQ(c.reaches, zone->GetWindDirectionAndStrength(c.box, direction, strength));
        const Vector4f vector = zone->ComputeWindVector(c.box, 0.0f);
        if (!c.reaches)
            EXPECT_EQ(Vector4f(0, 0, 0, 0), vector);
        else
        {
            // Out towards the point halfway up the box; the falloff does not scale the strength.
            EXPECT_FLOAT_EQ(3.0f, strength);
            // The box is centred at height 0 with half-size 1; the sampled point lies half of that
            // above the centre, at (4.9, 0.5, 0).
            const Vector3f expected = Normalize(Vector3f(4.9f, 0.5f, 0));
            EXPECT_FLOAT_EQ(expected.x, direction.x);
            EXPECT_FLOAT_EQ(expected.y, direction.y);
        }
    }
    // A sample point at the zone's position blows nowhere.
    zone->SetRadius(10.0f);
    Vector3f direction;
    float strength;
    // Without height the box's sample point is its centre, here the zone's position. The zero
    // offset must give a zero direction instead of a division by its length.
    ASSERT_TRUE(zone->GetWindDirectionAndStrength(AABB(Vector3f(0, 0, 0), Vector3f(1, 0, 1)), direction, strength));
    EXPECT_EQ(0.0f, direction.x);
    EXPECT_EQ(0.0f, direction.y);
    EXPECT_EQ(0.0f, direction.z);
}

TEST_F(WindZoneTest, DirectionalZonesBlowAlongTheirForwardAxis)
{
    EXPECT_EQ(0.0f, Magnitude(WindManager::ComputeWindForce(kUnitBox, 0)));
    EXPECT_EQ(Vector4f(0, 0, 0, 0), WindManager::ComputeWindVector(kUnitBox));
    WindZone* one = MakeZone("one", WindZone::kDirectional, Vector3f(100, 0, 0));
    WindZone* two = MakeZone("two", WindZone::kDirectional, Vector3f(-50, 3, 0));
    // A quarter turn about y, in radians, swings forward from z to x. The zones stand far apart,
    // which must make no difference.
    const Quaternionf turn = EulerToQuaternion(Vector3f(0, kPI / 2, 0));
    one->GetGameObject().GetTransform()->SetRotation(turn);
    two->GetGameObject().GetTransform()->SetRotation(turn);
    two->SetWindMain(2.0f);
    MakeZone("sphere", WindZone::kSpherical, Vector3f(0, 0, 0))->SetWindMain(10.0f);
    // Mode 0 sums the directional zones: the default strength 1 plus 2 gives 3 along x, without
    // the sphere's 10.
    const Vector3f force = WindManager::ComputeWindForce(kUnitBox, 0);
    EXPECT_NEAR(3.0f, force.x, 1e-5f);
    EXPECT_NEAR(0.0f, force.z, 1e-5f);
    const Vector3f spherical = WindManager::ComputeWindForce(kUnitBox, 1);
    EXPECT_NEAR(10.0f, spherical.y, 1e-5f);
}

TEST_F(WindZoneTest, ThePulseUsesTheRoundedThirdAndTheBoxPosition)
{
    WindZone* zone = MakeZone("zone", WindZone::kDirectional, Vector3f(0, 0, 0));
    zone->SetWindTurbulence(2.0f);
    zone->SetWindPulseMagnitude(0.0f);
    EXPECT_EQ(Vector4f(0, 0, 1, 2), zone->ComputeWindVector(AABB(Vector3f(7, 0, 3), Vector3f(1, 1, 1)), 12.0f));
    zone->SetWindPulseMagnitude(0.5f);
    // At phase 0 the three cosines are 1, so the factor is 0.5 * (3 * 0.333) + 1 = 1.4995; an
    // exact third would give 1.5.
    const Vector4f atZero = zone->ComputeWindVector(kUnitBox, 0.0f);
    EXPECT_FLOAT_EQ(1.4995f, atZero.z);
    EXPECT_FLOAT_EQ(2.0f * 1.4995f, atZero.w);
    // The phase moves with time and with the box's x and z.
    zone->SetWindPulseFrequency(0.5f);
    // Time 2 times pi times frequency 0.5, plus a tenth of x 4 and of z 6, gives pi + 1. The box's
    // height 9 plays no part.
    const float phase = 2.0f * kPI * 0.5f + 0.1f * 4.0f + 0.1f * 6.0f;
    const float pulse = 0.5f * ((std::cos(phase) + std::cos(0.375f * phase) + std::cos(0.05f * phase)) * 0.333f) + 1.0f;
    const Vector4f moved = zone->ComputeWindVector(AABB(Vector3f(4, 9, 6), Vector3f(1, 1, 1)), 2.0f);
    EXPECT_FLOAT_EQ(pulse, moved.z);

    // Spherical zones scale it by the falloff; the sum covers every mode.
    WindZone* sphere = MakeZone("sphere", WindZone::kSpherical, Vector3f(0, -2, 0));
    sphere->SetWindPulseMagnitude(0.0f);
    sphere->SetRadius(4.0f);
    // A box without size, 2 above the zone, so the falloff is 1 - 4 / 16 = 0.75.
    const AABB box(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    const Vector4f blown = sphere->ComputeWindVector(box, 0.0f);
    EXPECT_FLOAT_EQ(1.0f - 4.0f / 16.0f, blown.y);
    EXPECT_FLOAT_EQ(1.0f - 4.0f / 16.0f, blown.w);
    // The sum below is given no time, so frequency 0 takes the clock out of the phase and makes
    // the result predictable.
    zone->SetWindPulseFrequency(0.0f);
    const Vector4f sum = WindManager::ComputeWindVector(box);
    EXPECT_FLOAT_EQ(1.4995f, sum.z);
    EXPECT_FLOAT_EQ(0.75f, sum.y);
}

TEST_F(WindZoneTest, TheParticlesSeeTheListedZones)
{
    WindZone* zone = MakeZone("zone", WindZone::kSpherical, Vector3f(1, 2, 3));
    zone->GetGameObject().GetTransform()->SetLocalScale(Vector3f(2, 2, 2));
    zone->SetRadius(7.0f);
    zone->SetWindMain(4.0f);
    zone->SetWindPulseMagnitude(0.25f);
    zone->SetWindPulseFrequency(0.125f);
    // Mode 5 is out of range and has to reach the particles as 1.
    MakeZone("other", WindZone::kDirectional, Vector3f(0, 0, 0))->SetMode(5);
    dynamic_array<ParticleWindZone> zones;
    ListParticleWindZones(zones);
    ASSERT_EQ(2u, zones.size());
    EXPECT_EQ(2.0f, zones[0].position.y);
    // The direction keeps the scale.
    EXPECT_FLOAT_EQ(2.0f, zones[0].direction.z);
    EXPECT_EQ(1, zones[0].mode);
    EXPECT_EQ(7.0f, zones[0].radius);
    EXPECT_EQ(4.0f, zones[0].windMain);
    EXPECT_EQ(0.25f, zones[0].pulseMagnitude);
    EXPECT_EQ(0.125f, zones[0].pulseFrequency);
    EXPECT_EQ(1, zones[1].mode);
}

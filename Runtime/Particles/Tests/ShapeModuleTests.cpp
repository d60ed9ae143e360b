/*
 * Checks how the shape module places and aims new particles, at two levels. The first group fills
 * a particle array by hand, runs the module's Start on it through Shape, and judges the resulting
 * positions and velocities by tables of predicates or by extents. The second group builds real
 * meshes and particle systems in a fixture, wakes the module so that it caches the mesh, and emits
 * through the system. Particles start at the origin with speed 1 in most tests, so a position can
 * be read as the shape's offset and a velocity as its direction. Storage, field clamping and
 * closed-form bounds are covered beside these.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Math/MathConstants.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Rotations.h"
#include "Runtime/GraphicsDevice/GfxBuffers.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemState.h"
#include "Runtime/Particles/ShapeModule.h"
#include "Runtime/Particles/Tests/ParticleSystemTestSupport.h"
#include "Runtime/Particles/Tests/ParticleTestSupport.h"

namespace
{
// Absolute tolerance for values of about unit size; the angle checks use wider ones because acos
// loses precision near 1.
constexpr float kEpsilon = 0.0001f;
// Enough samples for the coverage checks to reach the ends of a range: if x is uniform over -1 to
// 1, the chance that 400 draws all miss the part above 0.95 is about 0.975^400, or 0.00004.
constexpr size_t kCount = 400;

// count particles at the origin moving along +z at speed 1, white, shaped by shape.
ParticleSystemParticles Shape(ShapeModule& shape, size_t count = kCount, bool withAxis = false,
                              const Vector3f& emitterScale = Vector3f(1.0f, 1.0f, 1.0f),
                              const Matrix4x4f* matrix = nullptr)
{
    ParticleSystemParticles particles;
    // The flag goes before the resize, so the axis array is already in use when the arrays get
    // their size and the loop below can index it.
    if (withAxis)
        particles.SetUsesAxisOfRotation();
    particles.array_resize(count);
    for (size_t i = 0; i < count; ++i)
    {
        // The zero position and unit speed matter to the callers: what Start adds is then the bare
        // offset, and a velocity of length 1 afterwards shows that the speed was kept.
        particles.position[i] = Vector3f(0.0f, 0.0f, 0.0f);
        particles.velocity[i] = Vector3f(0.0f, 0.0f, 1.0f);
        particles.color[i] = ColorRGBA32(200, 100, 50, 255);
        if (withAxis)
            particles.axisOfRotation[i] = Vector3f(0.0f, 0.0f, 1.0f);
    }
    ParticleSystemState state;
    // The scale travels in the state, apart from the matrix, so a test can vary one without the
    // other.
    state.emitterScale = emitterScale;
    Matrix4x4f identity;
    identity.SetIdentity();
    // A null matrix pointer means identity, which leaves the offsets and directions in the shape's
    // own axes.
    shape.Start(state, particles, matrix != nullptr ? *matrix : identity, 0);
    return particles;
}

// Angle in degrees between a direction and +z, for any nonzero length. Rounding can push the ratio
// just past 1, where acos would return NaN, hence the clamp. For (0.5, 0, 0.866) the ratio is
// 0.866 and the result 30.
float DegreesFromZ(const Vector3f& direction)
{
    return std::acos(std::clamp(direction.z / Magnitude(direction), -1.0f, 1.0f)) * 180.0f / kPI;
}

// Where a shape's points and directions must lie.
struct ShapeCase
{
    int type;
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything: the sizes
    // inside them are literals and must be changed together with Configure.
    bool (*positionInside)(const Vector3f& p);
    // Receives the position as well, since for several shapes the valid direction depends on where
    // the particle sits. The direction must have unit length.
    bool (*directionValid)(const Vector3f& p, const Vector3f& d);
};

// Serves both lengths and degrees, and is ten times looser than kEpsilon. A NaN on either side
// makes the comparison false, so it counts as a failure.
bool Near(float a, float b) { return std::fabs(a - b) <= 0.001f; }
bool Outward(const Vector3f& p, const Vector3f& d)
{
    return Magnitude(p) < 0.001f || Dot(Normalize(p), d) > 0.999f;
}
bool WithinCone(const Vector3f&, const Vector3f& d) { return DegreesFromZ(d) <= 30.0f + 0.01f; }

// Radius 2, angle 30, length 3, box (1, 2, 4), arc 90 for every row.
const ShapeCase kShapeCases[] = {
    {ShapeModule::kSphere, "sphere", [](const Vector3f& p) { return Magnitude(p) <= 2.0f + kEpsilon; }, Outward},
    {ShapeModule::kSphereShell, "sphere shell", [](const Vector3f& p) { return Near(Magnitude(p), 2.0f); }, Outward},
    {ShapeModule::kHemisphere, "hemisphere", [](const Vector3f& p) { return Magnitude(p) <= 2.0f + kEpsilon && p.z >= 0.0f; },
     Outward},
    {ShapeModule::kHemisphereShell, "hemisphere shell", [](const Vector3f& p) { return Near(Magnitude(p), 2.0f) && p.z >= 0.0f; },
     Outward},
    {ShapeModule::kCone, "cone", [](const Vector3f& p) { return p.z == 0.0f && Magnitude(p) <= 2.0f + kEpsilon; }, WithinCone},
    {ShapeModule::kBox, "box",
     [](const Vector3f& p) { return std::fabs(p.x) <= 0.5f && std::fabs(p.y) <= 1.0f && std::fabs(p.z) <= 2.0f; },
     [](const Vector3f&, const Vector3f& d) { return d == Vector3f(0.0f, 0.0f, 1.0f); }},
    {ShapeModule::kConeShell, "cone shell", [](const Vector3f& p) { return p.z == 0.0f && Near(Magnitude(p), 2.0f); },
     [](const Vector3f& p, const Vector3f& d) {
         // Through the wall at the point's own angle, exactly 30 degrees out.
         return Near(DegreesFromZ(d), 30.0f) && Dot(Vector3f(p.x, p.y, 0.0f), Vector3f(d.x, d.y, 0.0f)) > 0.0f;
     }},
    {ShapeModule::kConeVolume, "cone volume",
     [](const Vector3f& p) {
         // Inside the cone of half-angle 30 grown from the radius-2 disc, up to height 3 cos 30.
         const float height = p.z;
         // Travel along a steeper direction than the wall's can reach the full length.
         return height >= 0.0f && height <= 3.0f + kEpsilon &&
                Magnitude(Vector3f(p.x, p.y, 0.0f)) <= 2.0f + height * std::tan(kPI / 6.0f) + kEpsilon;
     },
     WithinCone},
    {ShapeModule::kConeVolumeShell, "cone volume shell",
     [](const Vector3f& p) {
         // Shell points lie on the slanted wall, so height and radius are tied. Going the full
         // length 3 along a wall at 30 degrees gives height 3 cos 30 = 2.598 and radius 2 + 2.598
         // × tan 30 = 3.5.
         const float height = p.z;
         return height >= 0.0f && height <= 3.0f * std::cos(kPI / 6.0f) + kEpsilon &&
                Near(Magnitude(Vector3f(p.x, p.y, 0.0f)), 2.0f + height * std::tan(kPI / 6.0f));
     },
     [](const Vector3f&, const Vector3f& d) { return Near(DegreesFromZ(d), 30.0f); }},
    {ShapeModule::kCircle, "circle",
     [](const Vector3f& p) { return p.z == 0.0f && Magnitude(p) <= 2.0f + kEpsilon && p.x >= -kEpsilon && p.y >= -kEpsilon; },
     Outward},
    {ShapeModule::kCircleEdge, "circle edge",
     [](const Vector3f& p) { return p.z == 0.0f && Near(Magnitude(p), 2.0f) && p.x >= -kEpsilon && p.y >= -kEpsilon; },
     Outward},
    {ShapeModule::kSingleSidedEdge, "edge", [](const Vector3f& p) { return std::fabs(p.x) <= 2.0f && p.y == 0.0f && p.z == 0.0f; },
     [](const Vector3f&, const Vector3f& d) { return d == Vector3f(0.0f, 1.0f, 0.0f); }},
};

// Radius 2, angle 30, length 3, box (1, 2, 4), arc 90 and seed 99.
void Configure(ShapeModule& shape, int type)
{
    shape.type = type;
    shape.radius = 2.0f;
    shape.angle = 30.0f;
    shape.length = 3.0f;
    // Box sizes are full side lengths, centred on the origin: sides 1, 2 and 4 give the limits
    // 0.5, 1 and 2 that the table checks.
    shape.boxX = 1.0f;
    shape.boxY = 2.0f;
    shape.boxZ = 4.0f;
    // In the table the arc shows in the circle rows: 90 degrees confines their points to the
    // quarter where x and y are not negative.
    shape.arc = 90.0f;
    // A fixed seed makes the statistical thresholds repeatable and gives two modules configured
    // alike the same pattern, which the matrix test relies on.
    shape.random.SetSeed(99);
}
} // namespace

// Runs without Configure, so neither the sizes nor the seed are set here; the limits asserted must
// hold for whatever pattern the module draws.
TEST(ShapeModule, DefaultsAreAConeOfRadiusOneAndTwentyFiveDegrees)
{
    ShapeModule shape;
    EXPECT_TRUE(shape.GetEnabled());
    EXPECT_EQ(ShapeModule::kCone, shape.type);
    EXPECT_EQ(1.0f, shape.radius);
    EXPECT_EQ(25.0f, shape.angle);
    const ParticleSystemParticles particles = Shape(shape);
    for (size_t i = 0; i < kCount; ++i)
    {
        EXPECT_LE(DegreesFromZ(particles.velocity[i]), 25.001f) << i;
        EXPECT_NEAR(1.0f, Magnitude(particles.velocity[i]), kEpsilon) << "the speed is kept";
    }
}

// Runs each table row through the same checks: every point inside, every direction valid, and a
// spread that rules out a shape collapsed to one spot. The mesh type has no row, as it needs a
// mesh to place anything.
TEST(ShapeModule, EveryTypePlacesAndPointsItsParticlesWithinItsShape)
{
    for (const ShapeCase& row : kShapeCases)
    {
        ShapeModule shape;
        Configure(shape, row.type);
        const ParticleSystemParticles particles = Shape(shape);
        // Starting from inverted infinities lets the first particle set both corners, with no
        // special case for it.
        Vector3f low(kInfinity, kInfinity, kInfinity), high(-kInfinity, -kInfinity, -kInfinity);
        for (size_t i = 0; i < kCount; ++i)
        {
            const Vector3f& p = particles.position[i];
            const Vector3f& d = particles.velocity[i];
            // ASSERT ends the test at the first bad particle, so one wrong shape does not print up
            // to 400 failures.
            ASSERT_TRUE(row.positionInside(p)) << row.name << ": particle " << i << " at " << p.x << ", " << p.y << ", " << p.z;
            // Comes before the direction check because those predicates, Outward above all,
            // presume a unit vector.
            ASSERT_NEAR(1.0f, Magnitude(d), kEpsilon) << row.name;
            ASSERT_TRUE(row.directionValid(p, d)) << row.name << ": particle " << i << " towards " << d.x << ", " << d.y << ", " << d.z;
            // Min and Max work per component, so the final difference is the diagonal of the
            // points' bounding box. The quarter circle can reach about 2.83 and the edge 4, so a
            // limit of 1 leaves ample room.
            low = Min(low, p);
            high = Max(high, p);
        }
        // The particles spread over the shape rather than gathering at one point.
        EXPECT_GT(Magnitude(high - low), 1.0f) << row.name;
    }
}

// The table proves that points do not leave their shape; this proves the reverse, that they reach
// its ends.
TEST(ShapeModule, ExtentsCoverTheBoxAndTheEdgeAndTheArc)
{
    ShapeModule box;
    Configure(box, ShapeModule::kBox);
    box.boxX = 2.0f;
    // With two sides at zero the box becomes a line along x from -1 to 1, and the other
    // coordinates must come out as exactly 0.
    box.boxY = 0.0f;
    box.boxZ = 0.0f;
    float lowest = 0.0f, highest = 0.0f;
    const ParticleSystemParticles boxed = Shape(box);
    for (size_t i = 0; i < kCount; ++i)
    {
        EXPECT_EQ(0.0f, boxed.position[i].y);
        EXPECT_EQ(0.0f, boxed.position[i].z);
        lowest = std::min(lowest, boxed.position[i].x);
        highest = std::max(highest, boxed.position[i].x);
    }
    EXPECT_LT(lowest, -0.95f);
    EXPECT_GT(highest, 0.95f);

    // A 90-degree arc fills its quarter: both ends of it are reached.
    ShapeModule circle;
    Configure(circle, ShapeModule::kCircleEdge);
    // Each starts at the opposite end of the arc, so the first particle can already move it and
    // the checks fail if no sample comes near the ends.
    float smallestAngle = 90.0f, largestAngle = 0.0f;
    const ParticleSystemParticles arced = Shape(circle);
    for (size_t i = 0; i < kCount; ++i)
    {
        // Measured from +x towards +y. A point at (0, 2) gives 90 degrees and one at (2, 0) gives
        // 0.
        const float degrees = std::atan2(arced.position[i].y, arced.position[i].x) * 180.0f / kPI;
        smallestAngle = std::min(smallestAngle, degrees);
        largestAngle = std::max(largestAngle, degrees);
    }
    EXPECT_LT(smallestAngle, 3.0f);
    EXPECT_GT(largestAngle, 87.0f);
}

// Guards the degenerate cone: no lean in the directions must not mean no spread in the positions.
// The base has radius 2, so some point should land beyond 1.8.
TEST(ShapeModule, AConeOfAngleZeroStartsStraightUpFromAllOverItsBase)
{
    ShapeModule shape;
    Configure(shape, ShapeModule::kCone);
    shape.angle = 0.0f;
    const ParticleSystemParticles particles = Shape(shape);
    float farthest = 0.0f;
    for (size_t i = 0; i < kCount; ++i)
    {
        EXPECT_NEAR(0.0f, Magnitude(particles.velocity[i] - Vector3f(0.0f, 0.0f, 1.0f)), kEpsilon);
        farthest = std::max(farthest, Magnitude(particles.position[i]));
    }
    EXPECT_GT(farthest, 1.8f);
}

// Random directions follow two rules. The flat cone types draw them within the cone's angle, while
// the others, the cone volume included, draw from the whole sphere.
TEST(ShapeModule, RandomDirectionsStayInsideConesAndCoverEveryWayForOtherShapes)
{
    for (int type : {int(ShapeModule::kCone), int(ShapeModule::kConeShell)})
    {
        ShapeModule shape;
        Configure(shape, type);
        shape.randomDirection = true;
        const ParticleSystemParticles particles = Shape(shape);
        bool differsFromWall = false;
        for (size_t i = 0; i < kCount; ++i)
        {
            EXPECT_LE(DegreesFromZ(particles.velocity[i]), 30.001f) << type;
            // Has most force for the cone shell, whose ordinary directions the table pins to
            // exactly 30 degrees: one direction more than a degree away shows that the flag took
            // effect.
            differsFromWall = differsFromWall || std::fabs(DegreesFromZ(particles.velocity[i]) - 30.0f) > 1.0f;
        }
        EXPECT_TRUE(differsFromWall) << "directions no longer follow the wall, type " << type;
    }
    for (int type : {int(ShapeModule::kBox), int(ShapeModule::kSingleSidedEdge), int(ShapeModule::kHemisphere),
                     int(ShapeModule::kConeVolume)})
    {
        ShapeModule shape;
        Configure(shape, type);
        shape.randomDirection = true;
        const ParticleSystemParticles particles = Shape(shape);
        int octants = 0;
        for (size_t i = 0; i < kCount; ++i)
        {
            const Vector3f& d = particles.velocity[i];
            EXPECT_NEAR(1.0f, Magnitude(d), kEpsilon);
            // Builds an octant number from the three signs and sets that bit. For (0.5, -0.5, 0.7)
            // the number is 1 | 0 | 4 = 5, so bit 5 is set; all eight octants together give 0xff.
            octants |= 1 << ((d.x > 0.0f ? 1 : 0) | (d.y > 0.0f ? 2 : 0) | (d.z > 0.0f ? 4 : 0));
        }
        EXPECT_EQ(0xff, octants) << "every octant is reached, type " << type;
    }
}

// Compares a scaled and turned run with a plain one, particle by particle. This works because both
// modules are configured alike, seed included, and shape the same number of particles.
TEST(ShapeModule, EmitterScaleAndTheMatrixMoveAndTurnTheOffsetAndDirection)
{
    ShapeModule shape;
    Configure(shape, ShapeModule::kSingleSidedEdge);
    Matrix4x4f matrix;
    // The angles are in radians: a quarter turn about z takes (x, y) to (-y, x). The translation
    // is deliberately large, so that it would stand out if it reached the positions.
    matrix.SetTR(Vector3f(5.0f, 6.0f, 7.0f), EulerToQuaternion(Vector3f(0.0f, 0.0f, kPI * 0.5f)));
    ShapeModule reference;
    Configure(reference, ShapeModule::kSingleSidedEdge);
    const ParticleSystemParticles unscaled = Shape(reference, 20);
    const ParticleSystemParticles particles = Shape(shape, 20, false, Vector3f(3.0f, 1.0f, 1.0f), &matrix);
    for (size_t i = 0; i < 20; ++i)
    {
        // The edge's x, scaled by 3, turned onto y; the translation is left to the initial module.
        EXPECT_NEAR(0.0f, particles.position[i].x, kEpsilon);
        // An offset of (0.5, 0, 0) is scaled to (1.5, 0, 0) and then turned to (0, 1.5, 0).
        // Scaling has to come before the turn: after it, the factor 3 on x would multiply a zero.
        EXPECT_NEAR(3.0f * unscaled.position[i].x, particles.position[i].y, kEpsilon);
        // The edge's direction +y becomes -x under the same quarter turn.
        EXPECT_NEAR(-1.0f, particles.velocity[i].x, kEpsilon);
    }
}

TEST(ShapeModule, MeshParticlesTurnAboutAnAxisAcrossTheirDirection)
{
    // The cone's directions lean out: the axis lies across them. The box points along z, so its
    // offset gives the axis, and a box without extent falls back to y.
    ShapeModule cone;
    Configure(cone, ShapeModule::kCone);
    const ParticleSystemParticles coned = Shape(cone, 50, true);
    for (size_t i = 0; i < 50; ++i)
    {
        const Vector3f& d = coned.velocity[i];
        // This is the normalised cross product of +z and the direction, so it is perpendicular to
        // both.
        const Vector3f across = Normalize(Vector3f(-d.y, d.x, 0.0f));
        // For a direction close to +z the cross product nearly vanishes and its normalised form
        // means little. The limit 0.01 on the squared length skips leans below about 5.7 degrees.
        if (SqrMagnitude(Vector3f(-d.y, d.x, 0.0f)) > 0.01f)
            EXPECT_NEAR(0.0f, Magnitude(coned.axisOfRotation[i] - across), kEpsilon);
    }
    ShapeModule box;
    Configure(box, ShapeModule::kBox);
    box.boxX = 4.0f;
    // With no y extent, p.y is 0 and the expected axis reduces to +y for a positive p.x and -y for
    // a negative one.
    box.boxY = 0.0f;
    const ParticleSystemParticles boxed = Shape(box, 50, true);
    for (size_t i = 0; i < 50; ++i)
    {
        const Vector3f& p = boxed.position[i];
        // Near x = 0 the offset has almost no part across z to take an axis from, so those
        // particles are left out.
        if (std::fabs(p.x) > 0.1f)
            EXPECT_NEAR(0.0f, Magnitude(boxed.axisOfRotation[i] - Normalize(Vector3f(-p.y, p.x, 0.0f))), kEpsilon);
    }
    // boxZ is still 4, so the offsets are not all zero, but they lie along z and give no cross
    // product. That is the case that needs the fallback axis.
    box.boxX = 0.0f;
    const ParticleSystemParticles still = Shape(box, 5, true);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(Vector3f(0.0f, 1.0f, 0.0f), still.axisOfRotation[i]);
}

// Two passes push the fields past opposite ends of their ranges. A value already in range, such as
// boxY at 0.5, must come through unchanged.
TEST(ShapeModule, ConsistencyClampsEveryField)
{
    ShapeModule shape;
    // One above the highest accepted type, so the clamp must give 12.
    shape.type = 13;
    shape.placementMode = -1;
    shape.angle = 91.0f;
    // The lower limit of the radius is 0.01 rather than zero.
    shape.radius = 0.0f;
    shape.length = -1.0f;
    shape.boxX = -2.0f;
    shape.boxY = 0.5f;
    // NaN fails every ordered comparison, so a clamp that merely asks whether the value is below
    // zero would let it through. The expected result is 0.
    shape.boxZ = std::nanf("");
    shape.arc = 400.0f;
    shape.CheckConsistency();
    EXPECT_EQ(12, shape.type);
    EXPECT_EQ(0, shape.placementMode);
    EXPECT_EQ(90.0f, shape.angle);
    EXPECT_EQ(0.01f, shape.radius);
    EXPECT_EQ(0.0f, shape.length);
    EXPECT_EQ(0.0f, shape.boxX);
    EXPECT_EQ(0.5f, shape.boxY);
    EXPECT_EQ(0.0f, shape.boxZ);
    EXPECT_EQ(360.0f, shape.arc);
    // Now the other ends: the angle and the arc stop at 0, the type at 0 and the placement mode at
    // its highest value, 2.
    shape.type = -4;
    shape.placementMode = 9;
    shape.angle = -1.0f;
    shape.arc = -1.0f;
    shape.CheckConsistency();
    EXPECT_EQ(0, shape.type);
    EXPECT_EQ(2, shape.placementMode);
    EXPECT_EQ(0.0f, shape.angle);
    EXPECT_EQ(0.0f, shape.arc);
}

namespace
{
// The module's fields as an older file stored them: version 1, whatever its cone did.
struct VersionOneShape
{
    ShapeModule fields;
    // Gives the module's own type name, so the data is labelled as a shape module although this
    // wrapper writes it.
    static const char* GetTypeString() { return "ShapeModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        fields.Transfer(transfer);
        // Set after the fields' own Transfer, so that version 1 is the last one given to the
        // transfer.
        transfer.SetVersion(1);
    }
};
} // namespace

// Covers the field layout, a round trip, and the upgrade of version 1 data, where a cone must come
// back with random directions switched on.
TEST(ShapeModule, TheStoredFormRoundTripsAndVersionOneConesStartInRandomDirections)
{
    ShapeModule source;
    source.type = ShapeModule::kCircle;
    source.radius = 3.0f;
    source.arc = 45.0f;
    source.placementMode = ShapeModule::kEdge;
    source.randomDirection = true;
    StoredValue<ShapeModule> stored(source);
    // Names, types and order together are the stored layout. Renaming or moving a field in the
    // module's Transfer fails here, a reminder that data already written uses this layout.
    const std::vector<std::string> expected = {"enabled:bool", "type:int", "radius:float", "angle:float", "length:float",
                                               "boxX:float", "boxY:float", "boxZ:float", "arc:float", "placementMode:int",
                                               "m_Mesh:PPtr<Mesh>", "randomDirection:bool"};
    EXPECT_EQ(expected, stored.FieldNames());
    ShapeModule target;
    // Reads into a freshly built module, so the values checked below differ from its starting ones
    // if they were really transferred.
    stored.ReadChecked(target);
    EXPECT_EQ(ShapeModule::kCircle, target.type);
    EXPECT_EQ(3.0f, target.radius);
    EXPECT_EQ(45.0f, target.arc);
    EXPECT_EQ(ShapeModule::kEdge, target.placementMode);
    EXPECT_TRUE(target.randomDirection);

    for (int type : {int(ShapeModule::kCone), int(ShapeModule::kBox)})
    {
        // randomDirection is not set here, so a true value after reading can come only from the
        // upgrade. The box runs alongside to show that the upgrade is limited to cones.
        VersionOneShape old;
        old.fields.type = type;
        StoredValue<VersionOneShape> oldStored(old);
        ShapeModule read;
        oldStored.ReadChecked(read);
        EXPECT_EQ(type == ShapeModule::kCone, read.randomDirection) << type;
        // The current version's cone keeps what it stored.
        ShapeModule current;
        current.type = type;
        StoredValue<ShapeModule> currentStored(current);
        ShapeModule currentRead;
        currentStored.ReadChecked(currentRead);
        // Same type and same flag, but written at the current version: the upgrade must depend on
        // the stored version and not on the type alone.
        EXPECT_FALSE(currentRead.randomDirection);
    }
}

TEST(ShapeModule, ClosedFormBoundsCoverTheVolumeAndTheTravelOfEveryType)
{
    struct Row
    {
        int type;
        bool randomDirection;
        Vector3f min, max;
    };
    // Radius 2, angle 30, length 3, box (1, 2, 4), near 1 and far 10, unscaled, the box starting empty at the origin.
    const float s = 0.5f; // sin 30
    // Radius at the top of the cone volume: 2 + 3 × 0.5 = 3.5.
    const float h = 2.0f + 3.0f * s;
    // Each bound is the starting volume grown by the far travel along the possible directions. The
    // plain cone reaches 2 + 10 × 0.5 = 7 sideways and 10 upwards, and its random row is the same
    // because those directions stay inside the cone. A directed box grows upwards alone, to 2 + 10
    // = 12, while a random one grows by 10 on every side. The near distance does not raise the
    // lower bounds: the directed box keeps -2. The mesh row has no mesh, so just the travel
    // remains.
    const Row rows[] = {
        {ShapeModule::kSphere, false, Vector3f(-12, -12, -12), Vector3f(12, 12, 12)},
        {ShapeModule::kHemisphere, false, Vector3f(-12, -12, 0), Vector3f(12, 12, 12)},
        {ShapeModule::kCone, false, Vector3f(-2 - 10 * s, -2 - 10 * s, 0), Vector3f(2 + 10 * s, 2 + 10 * s, 10)},
        {ShapeModule::kCone, true, Vector3f(-2 - 10 * s, -2 - 10 * s, 0), Vector3f(2 + 10 * s, 2 + 10 * s, 10)},
        {ShapeModule::kBox, false, Vector3f(-0.5f, -1, -2), Vector3f(0.5f, 1, 12)},
        {ShapeModule::kBox, true, Vector3f(-10.5f, -11, -12), Vector3f(10.5f, 11, 12)},
        {ShapeModule::kConeVolume, false, Vector3f(-h - 10 * s, -h - 10 * s, 0),
         Vector3f(h + 10 * s, h + 10 * s, 3.0f * std::cos(kPI / 6.0f) + 10)},
        {ShapeModule::kCircle, false, Vector3f(-12, -12, -10.1f), Vector3f(12, 12, 10.1f)},
        {ShapeModule::kSingleSidedEdge, false, Vector3f(-2, -0.1f, -0.1f), Vector3f(2, 10.1f, 0.1f)},
        {ShapeModule::kMesh, false, Vector3f(-10, -10, -10), Vector3f(10, 10, 10)},
    };
    for (const Row& row : rows)
    {
        ShapeModule shape;
        Configure(shape, row.type);
        shape.randomDirection = row.randomDirection;
        MinMaxAABB box(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
        shape.GetProceduralBounds(box, Vector3f(1.0f, 1.0f, 1.0f), 1.0f, 10.0f);
        for (int axis = 0; axis < 3; ++axis)
        {
            EXPECT_NEAR(row.min[axis], box.m_Min[axis], kEpsilon) << "type " << row.type << " axis " << axis;
            EXPECT_NEAR(row.max[axis], box.m_Max[axis], kEpsilon) << "type " << row.type << " axis " << axis;
        }
    }
    // The volume scales with the emitter.
    ShapeModule box;
    Configure(box, ShapeModule::kBox);
    MinMaxAABB scaled(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    // Zero travel leaves the bare volume: half sides (0.5, 1, 2) times the scale (2, 3, 1) give
    // (1, 3, 2). These values are exact in floating point, hence the equality checks.
    box.GetProceduralBounds(scaled, Vector3f(2.0f, 3.0f, 1.0f), 0.0f, 0.0f);
    EXPECT_EQ(Vector3f(-1.0f, -3.0f, -2.0f), scaled.m_Min);
    EXPECT_EQ(Vector3f(1.0f, 3.0f, 2.0f), scaled.m_Max);
}

// Mesh emission, and the shape module inside a system.
class ShapeSystemTest : public ParticleSystemTest
{
protected:
    // Destroys the meshes the test made before the base fixture is torn down. Looking them up by
    // instance ID lets a test delete its own mesh first: that ID no longer finds an object and is
    // skipped.
    void TearDown() override
    {
        for (int id : m_Meshes)
        {
            if (Object* mesh = Object::IDToPointer(id, 0))
                DestroySingleObject(mesh);
        }
        ParticleSystemTest::TearDown();
    }

    // A unit right triangle in the xy plane (vertices 0, 1, 2) and a far one twice its size (1, 3, 2),
    // each vertex with its own normal and colour, drawn as a list or a strip.
    Mesh* MakeMesh(int topology = kPrimitiveTriangles, bool withColors = true)
    {
        auto* mesh = static_cast<Mesh*>(Object::Produce(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Meshes.push_back(mesh->GetInstanceID());
        uint32_t mask = (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal);
        if (withColors)
            mask |= 1u << kShaderChannelColor;
        // The mask decides which channels the vertices carry, so this has to happen before the
        // channel accessors below are taken.
        mesh->ResizeVertices(4, mask);
        const Vector3f positions[] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(2, 2, 0)};
        // Positions, normals and colours all differ between vertices, so a particle's values can
        // be traced back to the vertex they came from.
        const Vector3f normals[] = {Vector3f(0, 0, 1), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, -1)};
        const ColorRGBA32 colors[] = {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 255, 0, 255),
                                      ColorRGBA32(0, 0, 255, 255), ColorRGBA32(255, 255, 255, 127)};
        StridedChannel<Vector3f> p = mesh->GetStridedChannel<Vector3f>(kShaderChannelVertex, kChannelFormatFloat, 3);
        StridedChannel<Vector3f> n = mesh->GetStridedChannel<Vector3f>(kShaderChannelNormal, kChannelFormatFloat, 3);
        for (uint32_t v = 0; v < 4; ++v)
        {
            p.At(v) = positions[v];
            n.At(v) = normals[v];
        }
        if (withColors)
        {
            StridedChannel<ColorRGBA32> c = mesh->GetStridedChannel<ColorRGBA32>(kShaderChannelColor, kChannelFormatColor, 4);
            for (uint32_t v = 0; v < 4; ++v)
                c.At(v) = colors[v];
        }
        const std::vector<uint16_t> list = {0, 1, 2, 1, 3, 2};
        // The strip yields triangles over vertices 0, 1, 2 and 1, 2, 3, the same two areas as the
        // list, so both topologies can share their expectations.
        const std::vector<uint16_t> strip = {0, 1, 2, 3};
        // Any topology other than list or strip gets these line indices, which contain no triangle
        // and serve as the unusable mesh.
        const std::vector<uint16_t> lines = {0, 1, 1, 2};
        const std::vector<uint16_t>& indices =
            topology == kPrimitiveTriangles ? list : topology == kPrimitiveTriangleStrip ? strip
                                                                                         : lines;
        // The submesh has to exist before indices are assigned to submesh 0.
        mesh->SetSubMeshCount(1, false);
        mesh->SetIndices16(indices.data(), uint32_t(indices.size()), 0, topology);
        mesh->RecalculateBounds();
        return mesh;
    }

    // A system with a fixed seed shaping by mesh in the given placement; woken so that the module
    // links and caches the mesh.
    ParticleSystem* MakeMeshSystem(Mesh* mesh, int placement)
    {
        ParticleSystem* system = MakeSystem();
        system->shapeModule.SetEnabled(true);
        system->shapeModule.type = ShapeModule::kMesh;
        system->shapeModule.placementMode = placement;
        system->shapeModule.m_Mesh = PPtr<Mesh>(mesh);
        // Comes last because the module builds its mesh cache here from the fields just set.
        system->shapeModule.AwakeFromLoad(*system, system->GetSettings());
        return system;
    }

    // Emits count particles by a burst-like step of the system, white and at the origin.
    static ParticleSystemParticles& EmitWhite(ParticleSystem& system, size_t count)
    {
        // Unit speed makes each velocity equal to its direction, and the white start colour below
        // leaves the mesh's sample colour visible unmixed.
        SetConstant(system.initialModule.startSpeed, 1.0f);
        system.initialModule.startColor.maxColor = ColorRGBA32(255, 255, 255, 255);
        system.Emit(system.GetParticles(), 0, count, 0.0f, 0.0f, 0);
        // A reference to the system's own array, not a copy: a later emission or update of the
        // same system changes what the caller sees.
        return system.GetParticles();
    }

    // Instance IDs rather than pointers, as a test may destroy a mesh before TearDown runs.
    std::vector<int> m_Meshes;
};

TEST_F(ShapeSystemTest, VertexPlacementTakesAVertexWithItsNormalAndColour)
{
    ParticleSystem& system = *MakeMeshSystem(MakeMesh(), ShapeModule::kVertex);
    ParticleSystemParticles& particles = EmitWhite(system, 200);
    const ShapeModule& shape = system.shapeModule;
    ASSERT_EQ(4u, shape.GetMeshVertices().size());
    int seen = 0;
    for (size_t i = 0; i < particles.array_size(); ++i)
    {
        int match = -1;
        for (int v = 0; v < 4; ++v)
        {
            // Exact comparison is right here, since vertex placement copies a position without
            // blending. The four positions are distinct, so at most one matches.
            if (particles.position[i] == shape.GetMeshVertices()[size_t(v)].position)
                match = v;
        }
        ASSERT_GE(match, 0) << i;
        seen |= 1 << match;
        const ShapeMeshVertex& vertex = shape.GetMeshVertices()[size_t(match)];
        // At speed 1 the velocity is the vertex normal itself.
        EXPECT_EQ(vertex.normal, particles.velocity[i]);
        // White times the sample colour: each byte (255 × (c + 1)) >> 8.
        EXPECT_EQ(MultiplyColorBytes(ColorRGBA32(255, 255, 255, 255), vertex.color).AsWord(), particles.color[i].AsWord());
    }
    // All four vertices were picked at least once, one bit for each.
    EXPECT_EQ(0xf, seen);
}

TEST_F(ShapeSystemTest, TrianglePlacementSpreadsOverTheAreaAndEdgePlacementKeepsToTwoEdges)
{
    for (int topology : {int(kPrimitiveTriangles), int(kPrimitiveTriangleStrip)})
    {
        ParticleSystem& triangles = *MakeMeshSystem(MakeMesh(topology), ShapeModule::kTriangle);
        // Both topologies must reduce to two triangles in the cache.
        ASSERT_EQ(2u, triangles.shapeModule.GetMeshTriangles().size()) << topology;
        // Largest first: the far triangle has area 1.5, the near one 0.5.
        EXPECT_NEAR(1.5f, triangles.shapeModule.GetMeshTriangles()[0].area, kEpsilon);
        ParticleSystemParticles& spread = EmitWhite(triangles, 400);
        int inFar = 0;
        for (size_t i = 0; i < spread.array_size(); ++i)
        {
            const Vector3f& p = spread.position[i];
            ASSERT_EQ(0.0f, p.z);
            const bool inNear = p.x >= -kEpsilon && p.y >= -kEpsilon && p.x + p.y <= 1.0f + kEpsilon;
            // The far triangle (1,0), (2,2), (0,1): beyond the near one's hypotenuse and inside both long sides.
            const bool far = p.x + p.y >= 1.0f - kEpsilon && 2.0f * p.x - p.y <= 2.0f + kEpsilon &&
                             2.0f * p.y - p.x <= 2.0f + kEpsilon;
            ASSERT_TRUE(inNear || far) << i;
            // Points on the shared edge satisfy both tests and are counted with the near triangle.
            inFar += far && !inNear;
            // Blended unit normals come out shorter than 1: halfway between (1, 0, 0) and (0, 1,
            // 0) the length is 0.707. The speed would shrink with it if the blend were not
            // normalised.
            EXPECT_NEAR(1.0f, Magnitude(spread.velocity[i]), kEpsilon) << "the interpolated normal, normalised";
        }
        // Three quarters of the area lies in the far triangle.
        EXPECT_GT(inFar, 240);
        // With area weighting 300 of 400 are expected, with a standard deviation near 9, so 240 to
        // 360 is a wide band. Choosing each triangle equally often would give about 200 and fail.
        EXPECT_LT(inFar, 360);
    }

    ParticleSystem& edges = *MakeMeshSystem(MakeMesh(), ShapeModule::kEdge);
    ParticleSystemParticles& edged = EmitWhite(edges, 200);
    for (size_t i = 0; i < edged.array_size(); ++i)
    {
        const Vector3f& p = edged.position[i];
        // Near triangle (0, 1, 2): edges 0-2 (x = 0) and 1-2 (x + y = 1). Far triangle (1, 3, 2): edges
        // 1-2 (x + y = 1) and 3-2 (2y - x = 2).
        const bool onEdge = std::fabs(p.x) <= kEpsilon || std::fabs(p.x + p.y - 1.0f) <= kEpsilon ||
                            std::fabs(2.0f * p.y - p.x - 2.0f) <= kEpsilon;
        // The edges left out are 0-1 and 1-3. A point on 0-1 such as (0.5, 0) misses all three
        // lines, by 0.5, 0.5 and 2.5, and would fail.
        EXPECT_TRUE(onEdge) << i << ": " << p.x << ", " << p.y;
    }
}

TEST_F(ShapeSystemTest, TheSampleColourIsBlendedAcrossTheTriangleAndWhiteWithoutColours)
{
    ParticleSystem& coloured = *MakeMeshSystem(MakeMesh(), ShapeModule::kTriangle);
    ParticleSystemParticles& tinted = EmitWhite(coloured, 100);
    bool mixed = false;
    for (size_t i = 0; i < tinted.array_size(); ++i)
    {
        const ColorRGBA32 c = tinted.color[i];
        // Asks for one clearly blended colour. The red, green and blue vertices each have two
        // channels at zero, and the limit on red excludes points almost at the white vertex.
        mixed = mixed || (c.r > 10 && c.g > 10 && c.b > 10 && c.r < 245);
        // The white vertex has alpha 127, so no blend gives opaque white; seeing it would mean
        // that the sample colour was not applied.
        EXPECT_NE(ColorRGBA32(255, 255, 255, 255).AsWord(), c.AsWord());
    }
    EXPECT_TRUE(mixed);

    ParticleSystem& plain = *MakeMeshSystem(MakeMesh(kPrimitiveTriangles, false), ShapeModule::kTriangle);
    plain.initialModule.startColor.maxColor = ColorRGBA32(10, 20, 30, 40);
    // Emits directly, since EmitWhite would overwrite the start colour set above.
    plain.Emit(plain.GetParticles(), 0, 20, 0.0f, 0.0f, 0);
    for (size_t i = 0; i < plain.GetParticles().array_size(); ++i)
        EXPECT_EQ(ColorRGBA32(10, 20, 30, 40).AsWord(), plain.GetParticles().color[i].AsWord()) << "white keeps the colour";
}

// Two ways to have no usable mesh, one without triangles and one deleted after linking. In both
// the particles must still be emitted, with their unshaped start values.
TEST_F(ShapeSystemTest, DeletedOrUnusableMeshesLeaveTheStartValues)
{
    Mesh* lines = MakeMesh(kPrimitiveLines);
    ParticleSystem& unusable = *MakeMeshSystem(lines, ShapeModule::kTriangle);
    EXPECT_FALSE(unusable.shapeModule.HasUsableMesh());
    ParticleSystemParticles& kept = EmitWhite(unusable, 10);
    for (size_t i = 0; i < kept.array_size(); ++i)
    {
        EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), kept.position[i]);
        EXPECT_EQ(Vector3f(0.0f, 0.0f, 1.0f), kept.velocity[i]);
        EXPECT_EQ(ColorRGBA32(255, 255, 255, 255).AsWord(), kept.color[i].AsWord());
    }

    Mesh* mesh = MakeMesh();
    ParticleSystem& system = *MakeMeshSystem(mesh, ShapeModule::kVertex);
    EXPECT_TRUE(system.shapeModule.HasUsableMesh());
    // Deleted while the system is still linked to it, so the module must drop its link and its
    // cached data before the emission below.
    DestroySingleObject(mesh);
    EXPECT_FALSE(system.shapeModule.HasUsableMesh()) << "the delete message reached the module";
    ParticleSystemParticles& after = EmitWhite(system, 10);
    for (size_t i = 0; i < after.array_size(); ++i)
        EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), after.position[i]);
    // With zero travel, anything but a point at the origin would be volume left over from the
    // deleted mesh.
    MinMaxAABB box(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    system.shapeModule.GetProceduralBounds(box, Vector3f(1.0f, 1.0f, 1.0f), 0.0f, 0.0f);
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), box.m_Max) << "no mesh: an empty volume";
}

TEST_F(ShapeSystemTest, AModifiedMeshRebuildsTheCache)
{
    Mesh* mesh = MakeMesh();
    ParticleSystem& system = *MakeMeshSystem(mesh, ShapeModule::kVertex);
    StridedChannel<Vector3f> positions = mesh->GetStridedChannel<Vector3f>(kShaderChannelVertex, kChannelFormatFloat, 3);
    positions.At(0) = Vector3f(7.0f, 7.0f, 7.0f);
    // The channel writes straight into the mesh's vertex data, which the module holds as its own
    // cached copy. This message is what makes it rebuild the cache.
    mesh->NotifyObjectUsers(kDidModifyMesh);
    EXPECT_EQ(Vector3f(7.0f, 7.0f, 7.0f), system.shapeModule.GetMeshVertices()[0].position);
}

TEST_F(ShapeSystemTest, AFixedSeedRepeatsThePatternOnEveryRestartAndSeedZeroDoesNot)
{
    ParticleSystem& system = *MakeSystem(50.0f);
    system.shapeModule.SetEnabled(true);
    system.shapeModule.type = ShapeModule::kSphere;
    // One full restart: flag it, play, step 0.1 seconds, record the x positions and stop. The flag
    // is set before Play so that each run starts afresh instead of continuing the last one.
    auto run = [&]() {
        system.GetState().needRestart = true;
        system.Play(false);
        system.UpdateImmediate(false, false, 0.1f);
        std::vector<float> xs;
        for (size_t i = 0; i < system.GetParticleCount(); ++i)
            xs.push_back(system.GetParticles().position[i].x);
        Stop(system);
        return xs;
    };
    const std::vector<float> first = run();
    // Two empty lists would compare equal, so the repeat check means something only with some
    // particles in each.
    ASSERT_GE(first.size(), 3u);
    EXPECT_EQ(first, run());
    // From here on the seed is chosen at each restart, so two runs should differ.
    system.GetSettings().randomSeed = 0;
    const std::vector<float> automatic = run();
    EXPECT_NE(automatic, run()) << "each restart takes the next automatic seed";
}

// Follows the shape's volume through a whole system update, where the emitter scale, the travel
// and the particle size are combined.
TEST_F(ShapeSystemTest, ClosedFormBoundsOfASystemIncludeTheShape)
{
    ParticleSystem& system = *MakeSystem(10.0f);
    system.shapeModule.SetEnabled(true);
    system.shapeModule.type = ShapeModule::kBox;
    system.shapeModule.boxX = 6.0f;
    system.GetState().emitterScale = Vector3f(2.0f, 1.0f, 1.0f);
    system.Play(false);
    system.UpdateFrame(system.GetParticles(), false, false, 0, 0.1f);
    // The box's x reaches 3 × 2, widened by the start size's margin 0.71.
    EXPECT_NEAR(-6.71f, system.GetState().minMaxAABB.m_Min.x, kEpsilon);
    EXPECT_NEAR(6.71f, system.GetState().minMaxAABB.m_Max.x, kEpsilon);
    // The shape's top contributes 0.5, the travel 5 × 1 and the size margin 0.71, which makes
    // 6.21.
    EXPECT_NEAR(5.5f + 0.71f, system.GetState().minMaxAABB.m_Max.z, kEpsilon) << "lifetime 5 at speed 1 from the box's top";
    Stop(system);
}

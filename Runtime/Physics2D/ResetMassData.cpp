#include <cmath>

#include "Runtime/Physics2D/Box2DAdapter.h"
#include "Runtime/Physics2D/Joint2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

namespace
{
// The inertia about the body origin that b2Body::SetMassData expects. It subtracts mass × |centre|²
// again and asserts a positive result, which rounding can break when a small shape sits far from
// the origin; the value is raised until the library's own subtraction stays positive.
float OriginInertia(float mass, const b2Vec2& centre, float centredInertia)
{
    const float shift = mass * b2Dot(centre, centre);
    float inertia = centredInertia + shift;
    while (!(inertia - shift > 0.0f) && std::isfinite(inertia))
        inertia = std::nextafter(inertia, INFINITY);
    return inertia;
}
} // namespace

void ResetMassData(b2Body* body)
{
    Rigidbody2D* rigidbody = GetBodyRigidbody(body);
    if (body->GetType() != b2_dynamicBody)
    {
        // Box2D's own reset leaves a static or kinematic body without mass, centred on its origin.
        body->ResetMassData();
    }
    else
    {
        float shapeMass = 0.0f;
        b2Vec2 centre(0.0f, 0.0f);
        float originInertia = 0.0f;
        // A fixture's sensor flag is its collider's trigger setting, which rebuilds the fixtures
        // whenever it changes.
        for (b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
        {
            if (fixture->IsSensor())
                continue;
            b2MassData shapeData;
            fixture->GetShape()->ComputeMass(&shapeData, kColliderDensity);
            shapeMass += shapeData.mass;
            centre += shapeData.mass * shapeData.center;
            originInertia += shapeData.I;
        }
        if (shapeMass > 0.0f)
            centre *= 1.0f / shapeMass;
        else
            shapeMass = 1.0f;

        b2MassData massData;
        massData.mass = rigidbody != nullptr ? rigidbody->GetMass() : 1.0f;
        massData.center = centre;
        if (body->IsFixedRotation())
        {
            massData.I = 0.0f;
        }
        else
        {
            float centredInertia = 1.0f;
            if (originInertia > 0.0f)
                centredInertia = (massData.mass / shapeMass) * (originInertia - shapeMass * b2Dot(centre, centre));
            // Rounding of the shapes' inertia can leave nothing, or an overflow; treat it as no inertia.
            if (!(centredInertia > 0.0f) || !std::isfinite(centredInertia))
                centredInertia = 1.0f;
            massData.I = OriginInertia(massData.mass, centre, centredInertia);
        }
        body->SetMassData(&massData);
    }
    if (rigidbody != nullptr)
        rigidbody->UpdateConstraintJoints(false);
    for (b2JointEdge* edge = body->GetJointList(); edge != nullptr; edge = edge->next)
    {
        if (Joint2D* joint = GetJointComponent(edge->joint))
            joint->UpdateStiffness();
    }
}

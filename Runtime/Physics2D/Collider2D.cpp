/*
 * Keeps a collider's Box2D fixtures in step with its settings, its transform and the body that
 * carries it. A derived Create gets body and matrix from GetShapeTransform, builds its shapes and
 * hands them to FinalizeCreate, which fills m_Fixtures and remembers the placement. Changes to the
 * trigger flag, offset or material go through Recreate, which destroys the fixtures before
 * building new ones. OnTransformChanged compares the current placement with the remembered one and
 * rebuilds only on a real difference.
 */
#include "Runtime/Physics2D/AngleUnits.h"
#include "Runtime/Physics2D/Collider2D.h"

#include <cmath>

#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Physics2D/Box2DAdapter.h"
#include "Runtime/Physics2D/ColliderShapes.h"
#include "Runtime/Physics2D/Effector2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Physics2DWorld.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

namespace
{
constexpr float kDefaultFriction = 0.4f;
constexpr float kDefaultBounciness = 0.0f;
constexpr float kPlacementTolerance = 0.00001f;

// The rotation by -angle about z, as a matrix without translation.
Matrix4x4f InverseZRotation(float angle)
{
    Matrix4x4f matrix;
    // A quaternion holds half the angle: for a quarter turn, z is sin(-45°) = -0.707 and w is
    // 0.707, which rotates by -90 degrees.
    matrix.SetTR(Vector3f(0.0f, 0.0f, 0.0f), Quaternionf(0.0f, 0.0f, std::sin(-0.5f * angle), std::cos(-0.5f * angle)));
    return matrix;
}

// The Rigidbody2D of a game object that may hold fixtures: not the ignored one, its game object
// active, and with a body.
Rigidbody2D* UsableRigidbody(GameObject& gameObject, Rigidbody2D* ignored)
{
    auto* body = static_cast<Rigidbody2D*>(gameObject.QueryComponentByType(kRigidbody2DClassID));
    // A component whose Box2D body does not exist yet is passed over too, as it has nothing to
    // attach fixtures to.
    if (body == nullptr || body == ignored || !gameObject.IsActive() || body->GetBody() == nullptr)
        return nullptr;
    return body;
}

bool MaterialValues(PPtr<PhysicsMaterial2D> reference, float& friction, float& bounciness)
{
    // On failure neither output is written, so the caller can go on to its next source.
    Object* object = InstanceIDToObject(reference.GetInstanceID());
    if (object == nullptr || !object->IsDerivedFrom(kPhysicsMaterial2DClassID))
        return false;
    const auto* material = static_cast<PhysicsMaterial2D*>(object);
    friction = material->GetFriction();
    bounciness = material->GetBounciness();
    return true;
}
} // namespace

Collider2D::Collider2D(MemLabelId label) : Behaviour(label)
{
    m_ShapeMatrix.SetIdentity();
}

Collider2D::~Collider2D() = default;

void Collider2D::SetDefaults()
{
    m_Material = PPtr<PhysicsMaterial2D>();
    m_Offset = Vector2f(0.0f, 0.0f);
    m_IsTrigger = false;
    m_UsedByEffector = false;
}

void Collider2D::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Behaviour::AwakeAfterLoad(mode);
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive())
        return;
    // Bit 0x10 both triggers the rebuild and makes it count as rebuilt for the contact listener.
    // Modes that match neither test leave the fixtures as they are.
    if (mode == kDefaultAwakeFromLoad || (mode & (kInstantiateOrCreateFromCodeAwakeFromLoad | 0x10)) != 0)
        Recreate((mode & 0x10) != 0, nullptr);
}

void Collider2D::AddToManager()
{
    // AwakeAfterLoad may already have built the fixtures, and a second Create would add duplicates
    // to the list.
    if (m_Fixtures.empty())
        Create(nullptr);
}

void Collider2D::RemoveFromManager()
{
    DestroyFixtures(false);
}

void Collider2D::Deactivate(int mode)
{
    Behaviour::Deactivate(mode);
    DestroyFixtures(false);
    if (CollisionListener2D* listener = GetPhysics2DCollisionListener())
        listener->DestroyColliderContacts(this);
}

// Picks the body that carries the fixtures and the matrix from collider space into that body's
// frame. The object's own usable Rigidbody2D comes first, then the nearest usable one among its
// ancestors, then the ground body. The ignored rigidbody is skipped throughout, which lets a
// collider be rebuilt without it.
void Collider2D::GetShapeTransform(b2Body*& body, Matrix4x4f& matrix, Rigidbody2D* ignoredRigidbody) const
{
    const Transform& transform = *GetGameObject().GetTransform();
    const Matrix4x4f world = transform.GetLocalToWorldMatrix();
    if (Rigidbody2D* own = UsableRigidbody(GetGameObject(), ignoredRigidbody))
    {
        // At the body origin: the transform's rotation and scale without the body's own turn about z.
        Matrix4x4f rotationAndScale = world;
        // Elements 12 to 14 are the translation. Without them the matrix does not depend on where
        // the object is, so moving it needs no new fixtures.
        rotationAndScale[12] = rotationAndScale[13] = rotationAndScale[14] = 0.0f;
        matrix = InverseZRotation(ZAngle(transform.GetRotation()));
        matrix *= rotationAndScale;
        body = own->GetBody();
        return;
    }
    for (const Transform* ancestor = transform.GetParent(); ancestor != nullptr; ancestor = ancestor->GetParent())
    {
        GameObject* ancestorObject = ancestor->GetGameObjectPtr();
        Rigidbody2D* holder = ancestorObject != nullptr ? UsableRigidbody(*ancestorObject, ignoredRigidbody) : nullptr;
        if (holder == nullptr)
            continue;
        // The collider's world matrix in the frame of the ancestor's body.
        Vector3f position;
        Quaternionf rotation;
        ancestor->GetPositionAndRotation(position, rotation);
        // Undoes the ancestor's position, then its z turn. With the ancestor at (10, 0) turned by
        // 90 degrees, a collider at world (10, 2) is first (0, 2) and then (2, 0) in the body's
        // frame.
        matrix = InverseZRotation(ZAngle(rotation));
        matrix.Translate(-position);
        matrix *= world;
        body = holder->GetBody();
        return;
    }
    // Without a usable rigidbody the world matrix serves unchanged as the placement on the ground
    // body.
    body = GetPhysics2DGroundBody();
    matrix = world;
}

Vector2f Collider2D::TransformPoint2D(const Matrix4x4f& matrix, const Vector2f& point)
{
    return Vector2f(matrix.Get(0, 0) * point.x + matrix.Get(0, 1) * point.y + matrix.Get(0, 3),
                    matrix.Get(1, 0) * point.x + matrix.Get(1, 1) * point.y + matrix.Get(1, 3));
}

bool Collider2D::GetRendererLocalBounds(AABB& bounds) const
{
    const Collider2DRendererHooks& hooks = GetCollider2DRendererHooks();
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr && hooks.calculateLocalAABBOfRenderer(*gameObject, bounds);
}

// Attaches the given shapes to the body, or definition.shape when the list is null. New fixtures
// are appended to m_Fixtures, so earlier ones must be destroyed beforehand. A null body, an
// inactive object or a disabled collider leaves everything unchanged.
void Collider2D::FinalizeCreate(const Matrix4x4f& matrix, b2FixtureDef& definition, b2Body* body,
                                const std::vector<const b2Shape*>* shapes)
{
    GameObject* gameObject = GetGameObjectPtr();
    if (body == nullptr || gameObject == nullptr || !gameObject->IsActive() || !GetEnabled())
        return;
    GetMaterialValues(definition.friction, definition.restitution);
    definition.restitutionThreshold = GetPhysics2DTuning().velocityThreshold;
    // CreateBodyFixture clears this again on its own copy before Box2D sees it.
    definition.density = kColliderDensity;
    SetFixtureCollider(definition, this);
    definition.isSensor = m_IsTrigger;

    auto createOne = [&](const b2Shape* shape) {
        definition.shape = shape;
        // Null means the world is locked inside a step; such a shape is left out of the list.
        if (b2Fixture* fixture = CreateBodyFixture(body, definition))
            m_Fixtures.push_back(fixture);
    };
    if (shapes != nullptr)
    {
        for (const b2Shape* shape : *shapes)
            createOne(shape);
    }
    else
    {
        createOne(definition.shape);
    }
    // The matrix and the holder's scale are the baseline that OnTransformChanged measures against.
    m_ShapeMatrix = matrix;
    Rigidbody2D* holder = GetBodyRigidbody(body);
    m_BodyScale = holder != nullptr ? holder->GetGameObject().GetTransform()->GetLocalScale() : Vector3f(1.0f, 1.0f, 1.0f);
}

// Tries the collider's own material, then the project's default material, then the built-in
// constants. Friction and bounciness come from the same source, never mixed.
void Collider2D::GetMaterialValues(float& friction, float& bounciness) const
{
    if (MaterialValues(m_Material, friction, bounciness))
        return;
    Physics2DSettings* settings = GetPhysics2DSettings();
    if (settings != nullptr && MaterialValues(settings->GetDefaultMaterial(), friction, bounciness))
        return;
    friction = kDefaultFriction;
    bounciness = kDefaultBounciness;
}

void Collider2D::Recreate(bool rebuilt, Rigidbody2D* ignoredRigidbody)
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive())
    {
        DestroyFixtures(false);
        return;
    }
    // Contacts count as rebuilt only if new fixtures are to follow, so a disabled collider reports
    // a plain removal.
    DestroyFixtures(GetEnabled() && rebuilt);
    if (GetEnabled())
        Create(ignoredRigidbody);
}

void Collider2D::DestroyFixtures(bool rebuilt)
{
    CollisionListener2D* listener = GetPhysics2DCollisionListener();
    // The listener is told while the fixtures still exist, since the loop below frees them.
    if (!m_Fixtures.empty() && listener != nullptr)
        listener->RemoveColliderContacts(this, rebuilt ? kContactRebuilt : kContactNone);
    for (b2Fixture* fixture : m_Fixtures)
    {
        if (listener != nullptr)
            listener->FixtureWillBeDestroyed(fixture);
        // Each call also resets the body's mass, so the body ends up without this collider's
        // share.
        DestroyBodyFixture(fixture->GetBody(), fixture);
    }
    m_Fixtures.clear();
    m_InvalidShape = false;
    m_ShapeMatrix.SetIdentity();
}

bool Collider2D::OverlapPoint(const Vector2f& point) const
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive())
        return false;
    for (b2Fixture* fixture : m_Fixtures)
    {
        // TestPoint takes a world point and the body's transform. Box2D's edge and chain shapes
        // have no inside and answer false.
        if (fixture->GetShape()->TestPoint(fixture->GetBody()->GetTransform(), b2Vec2(point.x, point.y)))
            return true;
    }
    return false;
}

Rigidbody2D* Collider2D::GetAttachedRigidbody() const
{
    if (m_Fixtures.empty())
        return nullptr;
    // FinalizeCreate puts all shapes of one build on the same body, so the first fixture speaks
    // for the rest. A static body, the ground body included, yields null.
    b2Body* body = m_Fixtures.front()->GetBody();
    return body->GetType() == b2_staticBody ? nullptr : GetBodyRigidbody(body);
}

void Collider2D::SetIsTrigger(bool trigger)
{
    m_IsTrigger = trigger;
    // Box2D copied the flag into the fixture when it was created, so existing fixtures are
    // rebuilt. Without fixtures, the next FinalizeCreate reads the new value.
    if (!m_Fixtures.empty())
        Recreate(true, nullptr);
}

void Collider2D::SetUsedByEffector(bool used)
{
    m_UsedByEffector = used;
    // Refilter makes Box2D run its contact filtering again for the fixture without rebuilding it.
    for (b2Fixture* fixture : m_Fixtures)
        fixture->Refilter();
}

Effector2D* Collider2D::GetEffector() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<Effector2D*>(gameObject->QueryComponentByType(kEffector2DClassID)) : nullptr;
}

void Collider2D::SetOffset(const Vector2f& offset)
{
    m_Offset = offset;
    if (!m_Fixtures.empty())
        Recreate(true, nullptr);
}

void Collider2D::SetMaterial(PPtr<PhysicsMaterial2D> material)
{
    m_Material = material;
    if (!m_Fixtures.empty())
        Recreate(true, nullptr);
}

void Collider2D::OnTransformChangedMessage(Object* receiver, int messageID, MessageArgument& argument)
{
    static_cast<Collider2D*>(receiver)->OnTransformChanged(argument.intValue);
}

void Collider2D::OnLayersChangedMessage(Object* receiver, int messageID, MessageArgument& argument)
{
    for (b2Fixture* fixture : static_cast<Collider2D*>(receiver)->m_Fixtures)
        fixture->Refilter();
}

void Collider2D::OnTransformChanged(int changeMask)
{
    Physics2DManager* manager = GetPhysics2DManager();
    if (!IsAddedToManager() || (manager != nullptr && !manager->GetTransformMessagesEnabled()))
        return;
    // A new parent can mean a different body even where the matrix comes out the same, so the
    // bodies are compared before the placement.
    if ((changeMask & kParentChanged) != 0 && GetAttachedRigidbody() != FindRigidbody2D(GetGameObject(), nullptr))
    {
        Recreate(true, nullptr);
        return;
    }

    b2Body* body = nullptr;
    Matrix4x4f matrix;
    GetShapeTransform(body, matrix, nullptr);
    Rigidbody2D* holder = body != nullptr ? GetBodyRigidbody(body) : nullptr;
    const Vector3f scale = holder != nullptr ? holder->GetGameObject().GetTransform()->GetLocalScale() : Vector3f(1.0f, 1.0f, 1.0f);
    const Vector3f scaleChange = scale - m_BodyScale;
    // An object with its own body has neither position nor z turn in its matrix, so plain movement
    // ends here and keeps the fixtures. A child shifted relative to its ancestor's body gets past.
    // The scale test compares squared lengths, hence the squared tolerance.
    if (Dot(scaleChange, scaleChange) <= kPlacementTolerance * kPlacementTolerance &&
        matrix.Equals(m_ShapeMatrix, kPlacementTolerance))
        return;
    if ((changeMask & (kScaleChanged | kPositionChanged | kRotationChanged)) != 0)
        Recreate(true, nullptr);
}

void Collider2D::RegisterClass()
{
    Object::RegisterClass(kCollider2DClassID, kBehaviourClassID, "Collider2D", sizeof(Collider2D), nullptr, true);
}

void Collider2D::InitializeClass()
{
    // The int parameter carries the change mask that OnTransformChanged tests.
    RegisterMessageCallback(kCollider2DClassID, kTransformChanged, &Collider2D::OnTransformChangedMessage, kMessageParameterInt);
    RegisterMessageCallback(kCollider2DClassID, kLayersChanged, &Collider2D::OnLayersChangedMessage, kMessageParameterNone);
}

// Walks from the object itself up to the root and returns the nearest match. Unlike
// UsableRigidbody, it also accepts a component that has no Box2D body yet.
Rigidbody2D* FindRigidbody2D(GameObject& gameObject, Rigidbody2D* ignoredRigidbody)
{
    for (Transform* transform = gameObject.GetTransform(); transform != nullptr; transform = transform->GetParent())
    {
        GameObject* owner = transform->GetGameObjectPtr();
        if (owner == nullptr)
            continue;
        auto* body = static_cast<Rigidbody2D*>(owner->QueryComponentByType(kRigidbody2DClassID));
        if (body != nullptr && body != ignoredRigidbody && owner->IsActive())
            return body;
    }
    return nullptr;
}

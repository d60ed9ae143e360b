/*
 * Builds a rigid-body interface of actors and shapes on top of Bullet. Geometry descriptions
 * become Bullet collision shapes; an actor's simulation shapes share its main Bullet object, while
 * trigger and query-only shapes get a collision object each. Changes to a shape's flags, pose or
 * geometry, or to the mass frame, end in RigidActor::rebuild, which takes the objects out of the
 * world, reassembles them and puts them back. For a dynamic actor, rebuild also calls
 * applyMassProperties, which copies the actor's stored settings into the Bullet body. The user
 * pointer of a Bullet object leads to a ShapeFilter, and through it the contact callbacks and
 * wake-ups find the shape and actor again.
 */
#include <algorithm>
#include <cmath>

#include <LinearMath/btConvexHullComputer.h>

#include "Platform/PhysicsKit/KitInternals.h"

namespace PhysicsKit
{
namespace
{
constexpr float kPi = 3.14159265358979f;

// std::isfinite rejects NaN as well as both infinities.
bool IsFinite(const Vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Tests finiteness alone. The quaternion's length is not looked at, so a unit rotation is up to
// the caller.
bool IsFinite(const Transform& t)
{
    return IsFinite(t.p) && std::isfinite(t.q.x) && std::isfinite(t.q.y) && std::isfinite(t.q.z) && std::isfinite(t.q.w);
}

// The comparison is exact, and -0.0 counts as zero. The velocity setters use it so that a zero
// velocity does not wake a sleeping body.
bool IsZero(const Vec3& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// The downcast is valid only once isDynamic has said yes, so the static case has to leave first.
ActorKind KindOf(const RigidActor& actor)
{
    if (!actor.isDynamic())
        return kActorKindStatic;
    const auto& dynamic = static_cast<const RigidDynamic&>(actor);
    return (dynamic.getRigidBodyFlags() & kRigidBodyKinematic) != 0 ? kActorKindKinematic : kActorKindDynamic;
}

// Both bits are masked and compared with the simulation bit alone, so the trigger flag wins: a
// shape that carries both flags is not a simulation shape.
bool IsSimulationShape(const Shape& shape)
{
    return (shape.getFlags() & (kShapeSimulation | kShapeTrigger)) == kShapeSimulation;
}

// Reads the user pointer as a ShapeFilter, which is what rebuild stores there. An actor with
// several simulation shapes carries the filter of the first one, so that shape's material speaks
// for all contacts of the compound. Returns null if there is no filter or no shape behind it.
const Material* MaterialOf(const btCollisionObject* object)
{
    const auto* filter = static_cast<const ShapeFilter*>(object->getUserPointer());
    return filter != nullptr && filter->shape != nullptr ? &filter->shape->getMaterial() : nullptr;
}

// A contact's coefficients from the two shapes' materials, by the higher combine mode; objects
// without a kit shape keep Bullet's rule.
btScalar CombinedFriction(const btCollisionObject* object0, const btCollisionObject* object1)
{
    const Material* material0 = MaterialOf(object0);
    const Material* material1 = MaterialOf(object1);
    if (material0 == nullptr || material1 == nullptr)
        return btManifoldResult::calculateCombinedFriction(object0, object1);
    // The callback yields one friction coefficient per contact, and the dynamic friction of each
    // material goes into it.
    return CombineCoefficients(material0->getFrictionCombineMode(), material0->getDynamicFriction(),
                               material1->getFrictionCombineMode(), material1->getDynamicFriction());
}

btScalar CombinedRestitution(const btCollisionObject* object0, const btCollisionObject* object1)
{
    const Material* material0 = MaterialOf(object0);
    const Material* material1 = MaterialOf(object1);
    if (material0 == nullptr || material1 == nullptr)
        return btManifoldResult::calculateCombinedRestitution(object0, object1);
    return CombineCoefficients(material0->getRestitutionCombineMode(), material0->getRestitution(),
                               material1->getRestitutionCombineMode(), material1->getRestitution());
}
// A contact on a triangle mesh takes the normal of the surface rather than of the edge it met.
bool AdjustInnerEdgeContact(btManifoldPoint& point, const btCollisionObjectWrapper* wrapper0, int part0, int index0,
                            const btCollisionObjectWrapper* wrapper1, int part1, int index1)
{
    // btAdjustInternalEdgeContacts takes the triangle's object first, so the second wrapper goes
    // in front, and part1 and index1 go with it to name the triangle.
    btAdjustInternalEdgeContacts(point, wrapper1, wrapper0, part1, index1);
    return true;
}
} // namespace

// These are global Bullet hooks, so they act on every Bullet world in the process. Bullet calls
// the contact-added hook only when one of the two objects has CF_CUSTOM_MATERIAL_CALLBACK, a flag
// that rebuild gives to actors whose Bullet shape is a scaled triangle mesh.
void InstallCombineCallbacks()
{
    gCalculateCombinedFrictionCallback = &CombinedFriction;
    gCalculateCombinedRestitutionCallback = &CombinedRestitution;
    gContactAddedCallback = &AdjustInnerEdgeContact;
}

// Like the other factories, this only fills in the fields. Bad values are caught later by isValid,
// which createShape, setGeometry and raycast call before they use a geometry.
Geometry Geometry::Sphere(float radius)
{
    Geometry geometry;
    geometry.type = kGeometrySphere;
    geometry.radius = radius;
    return geometry;
}

// The capsule lies along the local x axis, and halfHeight leaves out the caps: radius 0.5 and
// halfHeight 1 give a total length of 3.
Geometry Geometry::Capsule(float radius, float halfHeight)
{
    Geometry geometry;
    geometry.type = kGeometryCapsule;
    geometry.radius = radius;
    geometry.halfHeight = halfHeight;
    return geometry;
}

Geometry Geometry::Box(const Vec3& halfExtents)
{
    Geometry geometry;
    geometry.type = kGeometryBox;
    geometry.halfExtents = halfExtents;
    return geometry;
}

// Keeps a bare pointer and takes no reference. A shape acquires the mesh when it is given the
// geometry, so until then the caller has to keep the mesh alive.
Geometry Geometry::Convex(ConvexMesh& mesh, const Vec3& scale)
{
    Geometry geometry;
    geometry.type = kGeometryConvexMesh;
    geometry.convexMesh = &mesh;
    geometry.meshScale = scale;
    return geometry;
}

Geometry Geometry::Triangles(TriangleMesh& mesh, const Vec3& scale)
{
    Geometry geometry;
    geometry.type = kGeometryTriangleMesh;
    geometry.triangleMesh = &mesh;
    geometry.meshScale = scale;
    return geometry;
}

// Rows run along x, heights along y and columns along z, each with its own scale. As with the
// meshes, no reference to the field is taken here.
Geometry Geometry::Heights(HeightField& field, float heightScale, float rowScale, float columnScale)
{
    Geometry geometry;
    geometry.type = kGeometryHeightField;
    geometry.heightField = &field;
    geometry.heightScale = heightScale;
    geometry.rowScale = rowScale;
    geometry.columnScale = columnScale;
    return geometry;
}

// Decides whether a geometry may be handed to CreateBulletGeometry, which dereferences the mesh
// and field pointers without testing them itself. Zero, negative, NaN and infinite sizes fail, so
// a mesh cannot be mirrored with a negative scale.
bool Geometry::isValid() const
{
    auto positive = [](float value) { return std::isfinite(value) && value > 0.0f; };
    switch (type)
    {
        case kGeometrySphere:
            return positive(radius);
        case kGeometryCapsule:
            // A half height of zero is allowed and leaves a capsule with the form of a sphere.
            return positive(radius) && std::isfinite(halfHeight) && halfHeight >= 0.0f;
        case kGeometryBox:
            return positive(halfExtents.x) && positive(halfExtents.y) && positive(halfExtents.z);
        case kGeometryConvexMesh:
            return convexMesh != nullptr && positive(meshScale.x) && positive(meshScale.y) && positive(meshScale.z);
        case kGeometryTriangleMesh:
            return triangleMesh != nullptr && positive(meshScale.x) && positive(meshScale.y) && positive(meshScale.z);
        case kGeometryHeightField:
            return heightField != nullptr && positive(heightScale) && positive(rowScale) && positive(columnScale);
        default:
            return false;
    }
}

// Gives the reference-counted object behind a geometry, or null for the plain types. Shapes use it
// to pair each acquire with a release without a switch of their own.
SharedKitObject* SharedObjectOf(const Geometry& geometry)
{
    switch (geometry.type)
    {
        case kGeometryConvexMesh:
            return geometry.convexMesh;
        case kGeometryTriangleMesh:
            return geometry.triangleMesh;
        case kGeometryHeightField:
            return geometry.heightField;
        default:
            return nullptr;
    }
}

namespace
{
// Bullet rounds a hull by its margin: the hull is shrunk by as much, so that the rounded hull
// stays within the mesh.
constexpr float kHullMargin = 0.01f;

// The scale is worked into the points before the hull is computed, so the margin is measured in
// final units and does not grow or shrink with the mesh scale. The mesh needs at least one vertex,
// since the address of the first point is taken.
btCollisionShape* CreateHull(const ConvexMesh& mesh, const Vec3& scale)
{
    KitVector<Vec3> points(mesh.getVertices(), mesh.getVertices() + mesh.getNbVertices());
    for (Vec3& point : points)
        point = {point.x * scale.x, point.y * scale.y, point.z * scale.z};
    btConvexHullComputer hull;
    // The last argument limits the shrink to a quarter of the smallest distance from the hull's
    // centre to a face: with a face 0.02 away, the hull shrinks by 0.005 instead of 0.01. The
    // result is the shrink really applied, and it is negative if the hull vanished.
    const float margin = hull.compute(&points[0].x, int(sizeof(Vec3)), int(points.size()), kHullMargin, 0.25f);
    auto* shape = new btConvexHullShape();
    if (shape == nullptr)
        return nullptr;
    // Passing false puts off the bounds update for each point; the single recalcLocalAabb after
    // the loop does it for all of them.
    for (int i = 0; i < hull.vertices.size(); ++i)
        shape->addPoint(hull.vertices[i], false);
    shape->recalcLocalAabb();
    // The margin has to match the shrink that was applied, not the one asked for, or a small hull
    // would swell past its mesh. A negative result becomes zero.
    shape->setMargin(std::max(margin, 0.0f));
    return shape;
}

// Besides the shape, this fills in the offset that takes Bullet's centred field to the kit's
// origin. Whoever places the shape has to multiply that offset in on the right.
btCollisionShape* CreateHeights(const Geometry& geometry, btTransform& offset)
{
    const HeightField& field = *geometry.heightField;
    int16_t minimum, maximum;
    ShapeAccess::heightRange(field, minimum, maximum);
    auto* shape = new CellDiagonalHeightField(field, minimum, maximum);
    if (shape == nullptr)
        return nullptr;
    shape->setLocalScaling(btVector3(geometry.rowScale, geometry.heightScale, geometry.columnScale));
    // Bullet centres the field on its bounds; the kit's field starts at its first sample.
    offset.setIdentity();
    // Half the span on each axis. Five rows with a rowScale of 2 span 8, so x moves by 4; heights
    // from -10 to 30 with a heightScale of 0.1 have their middle at y = 1.
    offset.setOrigin(btVector3(0.5f * float(field.getNbRows() - 1) * geometry.rowScale,
                               0.5f * (float(minimum) + float(maximum)) * geometry.heightScale,
                               0.5f * float(field.getNbColumns() - 1) * geometry.columnScale));
    return shape;
}
} // namespace

// The caller owns the returned shape and must delete it; null means an unknown type or a failed
// creation. The geometry must have passed isValid. The offset is the identity for all types but
// the height field.
btCollisionShape* CreateBulletGeometry(const Geometry& geometry, btTransform& offset)
{
    offset.setIdentity();
    switch (geometry.type)
    {
        case kGeometrySphere:
            return new btSphereShape(geometry.radius);
        case kGeometryCapsule:
            // Bullet wants the distance between the centres of the two caps, which is twice the
            // half height.
            return new btCapsuleShapeX(geometry.radius, 2.0f * geometry.halfHeight);
        case kGeometryBox:
        {
            // The margin lies inside the box; keep it below the smallest half extent.
            const Vec3& h = geometry.halfExtents;
            auto* box = new btBoxShape(ToBullet(h));
            // A box with half extents of 1 gets a margin of 0.04, while one whose thinnest half
            // extent is 0.05 gets 0.025.
            box->setMargin(std::min(0.04f, 0.5f * std::min({h.x, h.y, h.z})));
            // Bullet stores the box without its margin and adds the margin back in collision.
            // Taking the margin off here keeps the outer size at the requested half extents.
            box->setImplicitShapeDimensions(ToBullet(h) - btVector3(box->getMargin(), box->getMargin(), box->getMargin()));
            // Faces for clipping against triangles: a box rests on a mesh on all its corners at once.
            box->initializePolyhedralFeatures();
            return box;
        }
        case kGeometryConvexMesh:
            return CreateHull(*geometry.convexMesh, geometry.meshScale);
        case kGeometryTriangleMesh:
        {
            // The tree belongs to the mesh and is shared by the shapes that use it. Only the thin
            // scaled wrapper is new, and deleting the wrapper leaves the tree alone, so the mesh
            // has to outlive it.
            MeshObjects* objects = ShapeAccess::objects(*geometry.triangleMesh);
            if (objects == nullptr || objects->tree == nullptr)
                return nullptr;
            return new btScaledBvhTriangleMeshShape(objects->tree, ToBullet(geometry.meshScale));
        }
        case kGeometryHeightField:
            return CreateHeights(geometry, offset);
        default:
            return nullptr;
    }
}

// Used as the weight of a shape when mass is shared out. Triangle meshes and height fields count
// as zero, since they are surfaces without a volume of their own.
float GeometryVolume(const Geometry& geometry)
{
    switch (geometry.type)
    {
        case kGeometrySphere:
            return 4.0f / 3.0f * kPi * geometry.radius * geometry.radius * geometry.radius;
        case kGeometryCapsule:
            // A cylinder plus the two caps, which make one sphere, with the common factor taken
            // out. Radius 1 and half height 1 give pi * (2 + 4/3), about 10.47.
            return kPi * geometry.radius * geometry.radius * (2.0f * geometry.halfHeight + 4.0f / 3.0f * geometry.radius);
        case kGeometryBox:
            return 8.0f * geometry.halfExtents.x * geometry.halfExtents.y * geometry.halfExtents.z;
        case kGeometryConvexMesh:
            // Scaling along the axes multiplies a volume by the product of the three factors, so
            // the mesh's own volume need not be computed again.
            return geometry.convexMesh->getVolume() * geometry.meshScale.x * geometry.meshScale.y * geometry.meshScale.z;
        default:
            return 0.0f;
    }
}

namespace
{
// Box of the scaled points in the geometry's own frame. It must be called only for the convex
// mesh, triangle mesh and height field types, because a type other than the first and last is read
// as a triangle mesh. For meshes it visits every vertex on each call.
void LocalPointBounds(const Geometry& geometry, btVector3& low, btVector3& high)
{
    if (geometry.type == kGeometryHeightField)
    {
        const HeightField& field = *geometry.heightField;
        int16_t minimum, maximum;
        ShapeAccess::heightRange(field, minimum, maximum);
        // The kit's field starts at its first sample, so x and z begin at zero and the centring
        // offset of CreateHeights plays no part here.
        low.setValue(0.0f, float(minimum) * geometry.heightScale, 0.0f);
        high.setValue(float(field.getNbRows() - 1) * geometry.rowScale, float(maximum) * geometry.heightScale,
                      float(field.getNbColumns() - 1) * geometry.columnScale);
        return;
    }
    const Vec3* points = geometry.type == kGeometryConvexMesh ? geometry.convexMesh->getVertices() : geometry.triangleMesh->getVertices();
    const uint32_t count = geometry.type == kGeometryConvexMesh ? geometry.convexMesh->getNbVertices() : geometry.triangleMesh->getNbVertices();
    const btVector3 scale = ToBullet(geometry.meshScale);
    // This zero box is the answer for a mesh without vertices.
    low.setValue(0.0f, 0.0f, 0.0f);
    high.setValue(0.0f, 0.0f, 0.0f);
    for (uint32_t i = 0; i < count; ++i)
    {
        const btVector3 point = ToBullet(points[i]) * scale;
        // The first point replaces the zero box. Otherwise the origin would be counted in, and
        // points between 2 and 3 would give a box from 0 to 3.
        if (i == 0)
            low = high = point;
        low.setMin(point);
        high.setMax(point);
    }
}
} // namespace

// World-aligned box of a geometry at a pose. The inflation multiplies the half extents about the
// box's centre, so 1 leaves the size as it is and 1.1 makes it a tenth larger. An unknown type
// gives an empty box at the pose's origin.
Bounds GeometryQuery::getWorldBounds(const Geometry& geometry, const Transform& pose, float inflation)
{
    const btTransform transform = ToBullet(pose);
    const btMatrix3x3& basis = transform.getBasis();
    btVector3 extents(0.0f, 0.0f, 0.0f);
    switch (geometry.type)
    {
        case kGeometrySphere:
            extents.setValue(geometry.radius, geometry.radius, geometry.radius);
            break;
        case kGeometryCapsule:
        {
            // The half axis between the cap centres is turned into the world; its absolute
            // components plus the radius give the exact box of the turned capsule.
            const btVector3 axis = basis.getColumn(0) * geometry.halfHeight;
            extents = axis.absolute() + btVector3(geometry.radius, geometry.radius, geometry.radius);
            break;
        }
        case kGeometryBox:
            // The absolute rotation matrix adds up what each box axis contributes to a world axis.
            // A box with half extents of 1, turned by 45 degrees about z, reaches 0.707 + 0.707 =
            // 1.414 along x.
            extents = basis.absolute() * ToBullet(geometry.halfExtents);
            break;
        case kGeometryConvexMesh:
        case kGeometryTriangleMesh:
        case kGeometryHeightField:
        {
            // The box of the geometry's own points, turned into the world.
            btVector3 low, high;
            LocalPointBounds(geometry, low, high);
            // The points need not lie around the pose's origin, so the middle of their box is
            // transformed as well, and this case returns on its own instead of sharing the code
            // below. For a turned mesh the result encloses the turned box and may be larger than
            // the points need.
            const btVector3 middle = transform * ((low + high) * 0.5f);
            extents = basis.absolute() * ((high - low) * 0.5f) * inflation;
            return {FromBullet(middle - extents), FromBullet(middle + extents)};
        }
        default:
            break;
    }
    extents *= inflation;
    const btVector3& centre = transform.getOrigin();
    return {FromBullet(centre - extents), FromBullet(centre + extents)};
}

// Returns 1 and fills in the nearest hit, or returns 0 and leaves the hit untouched. A temporary
// Bullet shape is built and deleted on each call, and no scene is involved. The direction must
// have unit length, because the hit distance is worked out from the ray's length.
uint32_t GeometryQuery::raycast(const Vec3& origin, const Vec3& unitDirection, const Geometry& geometry,
                                const Transform& pose, float maxDistance, uint32_t, uint32_t maxHits, RaycastHit& hit)
{
    // The negated comparison turns away NaN along with negative distances. An infinite distance
    // passes and is cut down to the reach below.
    if (maxHits == 0 || !geometry.isValid() || !(maxDistance >= 0.0f))
        return 0;
    btTransform offset;
    btCollisionShape* shape = CreateBulletGeometry(geometry, offset);
    if (shape == nullptr)
        return 0;
    const Bounds bounds = getWorldBounds(geometry, pose);
    const btVector3 from = ToBullet(origin);
    const btVector3 direction = ToBullet(unitDirection);
    // Bullet loses the hit point on a ray of astronomic length: end it just past the geometry.
    const btVector3 centre = (ToBullet(bounds.minimum) + ToBullet(bounds.maximum)) * 0.5f;
    // No point of the bounds is farther from the origin than the distance to their centre plus
    // half their diagonal, so the shorter ray cannot miss anything. From 100 units away, a sphere
    // of radius 1 gives 100 + 1.73 + 1, and a maxDistance of 1000000 becomes 102.73.
    const float reach = (from - centre).length() + (ToBullet(bounds.maximum) - centre).length() + 1.0f;
    const float length = std::min(maxDistance, reach);
    const btVector3 to = from + direction * length;
    btCollisionObject object;
    object.setCollisionShape(shape);
    // The offset goes on the right, in the geometry's own frame, and puts a height field's first
    // sample at the pose.
    object.setWorldTransform(ToBullet(pose) * offset);
    bool exactHit = false;
    btScalar fraction = 1.0f;
    btVector3 normal;
    // The return value tells whether the shape was dealt with here at all; exactHit tells whether
    // the ray met it. If it returns false, Bullet's general ray test below takes over.
    if (RayTestExactly(*shape, object.getWorldTransform(), from, to, exactHit, fraction, normal))
    {
        // The results are already in locals, so the shape can be deleted before the hit is looked
        // at, and both ways out are covered.
        delete shape;
        if (!exactHit)
            return 0;
        // The fraction refers to the shortened ray, so it is multiplied by length and not by
        // maxDistance.
        hit.distance = fraction * length;
        hit.position = FromBullet(from.lerp(to, fraction));
        hit.normal = FromBullet(normal.normalized());
        hit.faceIndex = 0xFFFFFFFFu;
        hit.u = hit.v = 0.0f;
        return 1;
    }
    btCollisionWorld::ClosestRayResultCallback result(from, to);
    // Makes triangles one-sided: a ray that meets one from behind passes through it.
    if (geometry.type == kGeometryTriangleMesh)
        result.m_flags |= btTriangleRaycastCallback::kF_FilterBackfaces;
    btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from), btTransform(btQuaternion::getIdentity(), to),
                                    &object, shape, object.getWorldTransform(), result);
    delete shape;
    if (!result.hasHit())
        return 0;
    hit.distance = result.m_closestHitFraction * length;
    hit.position = FromBullet(result.m_hitPointWorld);
    hit.normal = FromBullet(result.m_hitNormalWorld.normalized());
    hit.faceIndex = 0xFFFFFFFFu;
    hit.u = hit.v = 0.0f;
    return 1;
}

// Shapes.

Shape::Shape(RigidActor& actor, Material& material, uint32_t flags)
    : m_Actor(actor),
      m_Objects(new ShapeObjects),
      m_Material(&material),
      m_Flags(flags)
{
}

// The collision object goes before the geometry it points to, and the shared mesh or field is
// released last, because a Bullet mesh shape refers to the mesh's tree. By this time the actor's
// main object must no longer use the geometry; detachShape sees to that by rebuilding first.
Shape::~Shape()
{
    if (m_Objects == nullptr)
        return;
    delete m_Objects->own;
    delete m_Objects->geometry;
    delete m_Objects;
    if (SharedKitObject* shared = SharedObjectOf(m_Geometry))
        shared->release();
}

// Unchanged flags return early and save a rebuild. Otherwise the rebuild may move the shape
// between the actor's main object and a collision object of its own.
void Shape::setFlags(uint32_t flags)
{
    SceneWriteLock lock(m_Actor.m_Scene);
    if (m_Actor.refuseDuringStep("Shape::setFlags") || flags == m_Flags)
        return;
    m_Flags = flags;
    m_Actor.rebuild();
}

FilterData Shape::getSimulationFilterData() const
{
    return m_Objects->filter.data;
}

void Shape::setSimulationFilterData(const FilterData& data)
{
    SceneWriteLock lock(m_Actor.m_Scene);
    if (m_Actor.refuseDuringStep("Shape::setSimulationFilterData"))
        return;
    ShapeFilter& filter = m_Objects->filter;
    // The data can be on a live Bullet object in two cases: the shape has its own object, or it is
    // the first simulation shape, whose filter the main object carries. For a further shape of a
    // compound, the data is only stored.
    btCollisionObject* object = m_Objects->own;
    if (object == nullptr && m_Actor.m_Objects->object->getUserPointer() == &filter)
        object = m_Actor.m_Objects->object;
    if (object != nullptr && m_Actor.m_Scene != nullptr)
        SetShapeFilter(*m_Actor.m_Scene, *object, filter, filter.attributes, data);
    else
    {
        filter.data = data;
        // Marks the filter as changed, as rebuild does after it has worked out the attributes
        // again.
        ++filter.stamp;
    }
}

void Shape::setQueryFilterData(const FilterData& data)
{
    SceneWriteLock lock(m_Actor.m_Scene);
    if (!m_Actor.refuseDuringStep("Shape::setQueryFilterData"))
        m_QueryFilter = data;
}

// No rebuild is needed, because the combine callbacks fetch the material through the shape when
// Bullet asks for a contact's coefficients. The shape keeps only a pointer to the material.
void Shape::setMaterial(Material& material)
{
    if (!m_Actor.refuseDuringStep("Shape::setMaterial"))
        m_Material = &material;
}

void Shape::setLocalPose(const Transform& pose)
{
    SceneWriteLock lock(m_Actor.m_Scene);
    if (m_Actor.refuseDuringStep("Shape::setLocalPose"))
        return;
    if (!IsFinite(pose))
        return ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "Shape::setLocalPose: pose is not finite");
    m_LocalPose = pose;
    m_Actor.rebuild();
}

// Swaps the size, scale or mesh but not the type. The replacement is built before anything is
// changed, so a failure leaves the shape as it was.
bool Shape::setGeometry(const Geometry& geometry)
{
    SceneWriteLock lock(m_Actor.m_Scene);
    if (m_Actor.refuseDuringStep("Shape::setGeometry"))
        return false;
    if (!geometry.isValid() || geometry.type != m_Geometry.type)
    {
        ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "Shape::setGeometry: invalid geometry or another type");
        return false;
    }
    btTransform offset;
    btCollisionShape* replacement = CreateBulletGeometry(geometry, offset);
    if (replacement == nullptr)
        return false;
    replacement->setUserPointer(this);
    // The new object is acquired before the old one is released. If both geometries use the same
    // mesh, say with another scale, its count cannot touch zero in between.
    if (SharedKitObject* shared = SharedObjectOf(geometry))
        shared->acquire();
    // Has to be read before m_Geometry is overwritten on the next line.
    SharedKitObject* oldShared = SharedObjectOf(m_Geometry);
    m_Geometry = geometry;
    // The old Bullet shape stays referenced until the actor's objects are rebuilt around the new one.
    btCollisionShape* old = m_Objects->geometry;
    m_Objects->geometry = replacement;
    m_Objects->offset = offset;
    // The rebuild does not set the geometry of an existing collision object again, so it is
    // repointed here.
    if (m_Objects->own != nullptr)
        m_Objects->own->setCollisionShape(replacement);
    m_Actor.rebuild();
    delete old;
    if (oldShared != nullptr)
        oldShared->release();
    return true;
}

// The pose as the kit sees it, without the offset that a height field has in Bullet.
Transform Shape::getGlobalPose() const
{
    return FromBullet(ToBullet(m_Actor.m_Pose) * ToBullet(m_LocalPose));
}

// Actors.

RigidActor::RigidActor(Physics& physics, const Transform& pose, bool dynamic)
    : m_Physics(physics),
      m_Objects(new ActorObjects),
      m_Pose(pose),
      m_Dynamic(dynamic)
{
    if (m_Objects == nullptr)
        return;
    if (dynamic)
    {
        // Mass and inertia of 1 are provisional: createRigidDynamic replaces them through
        // applyMassProperties. There is no motion state, so poses go in through the world
        // transform.
        btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &m_Objects->compound, btVector3(1.0f, 1.0f, 1.0f));
        info.m_startWorldTransform = ToBullet(pose);
        info.m_friction = 0.5f;
        m_Objects->object = new btRigidBody(info);
    }
    else
    {
        m_Objects->object = new btCollisionObject();
        if (m_Objects->object != nullptr)
        {
            // A collision object needs a shape from the start, and the empty compound serves until
            // the first rebuild.
            m_Objects->object->setCollisionShape(&m_Objects->compound);
            m_Objects->object->setWorldTransform(ToBullet(pose));
            m_Objects->object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        }
    }
    // An actor without simulation shapes points to this filter, so the user pointer always leads
    // to a ShapeFilter and the main object takes part in no pairs.
    m_Objects->noPairs.pairs = false;
    if (m_Objects->object != nullptr)
        m_Objects->object->setUserPointer(&m_Objects->noPairs);
    ++m_Physics.m_ActorCount;
}

RigidActor::~RigidActor()
{
    --m_Physics.m_ActorCount;
    if (m_Objects == nullptr)
        return;
    // The actor owns its shapes. Neither the scene nor the joints are told here; release does that
    // before it deletes the actor.
    for (Shape* shape : m_Objects->shapes)
        delete shape;
    // The object points to the compound and filters inside m_Objects, so it has to go first.
    delete m_Objects->object;
    delete m_Objects;
}

// The new actor is in no scene and has no shapes. A pose that is not finite is reported and gives
// null, and so does a failed allocation.
RigidStatic* Physics::createRigidStatic(const Transform& pose)
{
    if (!IsFinite(pose))
    {
        ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "Physics::createRigidStatic: pose is not finite");
        return nullptr;
    }
    auto* actor = new RigidStatic(*this, pose);
    if (actor != nullptr && (actor->m_Objects == nullptr || actor->m_Objects->object == nullptr))
    {
        delete actor;
        return nullptr;
    }
    return actor;
}

RigidDynamic* Physics::createRigidDynamic(const Transform& pose)
{
    if (!IsFinite(pose))
    {
        ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "Physics::createRigidDynamic: pose is not finite");
        return nullptr;
    }
    auto* actor = new RigidDynamic(*this, pose);
    // The constructor cannot report a failure, so an actor whose Bullet parts are missing is
    // recognised and deleted here.
    if (actor != nullptr && (actor->m_Objects == nullptr || actor->m_Objects->object == nullptr))
    {
        delete actor;
        return nullptr;
    }
    // The base constructor ran before the members of RigidDynamic existed, so only now can the
    // stored mass, damping and sleep settings reach the body.
    if (actor != nullptr)
        actor->applyMassProperties();
    return actor;
}

// A return value of true means the call has been reported and the caller must give up without
// changing anything. An actor outside a scene is not refused.
bool RigidActor::refuseDuringStep(const char* call) const
{
    if (m_Scene == nullptr || !m_Scene->isSimulating())
        return false;
    ReportError(kErrorInvalidOperation, __FILE__, __LINE__, "%s: not allowed while the scene is simulating", call);
    return true;
}

// Deletes the actor, so no pointer to it or to its shapes may be used afterwards. Leaving the
// scene comes first, while the Bullet objects still exist and touching bodies can still be found
// and woken.
void RigidActor::release()
{
    SceneWriteLock lock(m_Scene);
    if (refuseDuringStep("RigidActor::release"))
        return;
    if (m_Scene != nullptr)
        m_Scene->removeActor(*this);
    ForgetActorJoints(*this, true);
    // The delete goes through the concrete type, which m_Dynamic tells apart.
    if (m_Dynamic)
        delete static_cast<RigidDynamic*>(this);
    else
        delete static_cast<RigidStatic*>(this);
}

// The actor owns the returned shape until detachShape or the actor's own end. Null means a refused
// call, an invalid geometry or a failed allocation, and the actor's list of shapes is then
// unchanged.
Shape* RigidActor::createShape(const Geometry& geometry, Material& material, uint32_t flags)
{
    if (refuseDuringStep("RigidActor::createShape"))
        return nullptr;
    if (!geometry.isValid())
    {
        ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "RigidActor::createShape: invalid geometry");
        return nullptr;
    }
    Shape* shape = new Shape(*this, material, flags);
    if (shape == nullptr)
        return nullptr;
    // CreateBulletGeometry also writes the shape's offset, which the rebuild needs to place it.
    if (shape->m_Objects == nullptr || (shape->m_Objects->geometry = CreateBulletGeometry(geometry, shape->m_Objects->offset)) == nullptr)
    {
        delete shape;
        return nullptr;
    }
    // The geometry is stored along with the acquire that the release in the destructor answers to.
    // A shape that failed above is deleted before either has happened.
    shape->m_Geometry = geometry;
    if (SharedKitObject* shared = SharedObjectOf(geometry))
        shared->acquire();
    shape->m_Objects->filter.shape = shape;
    shape->m_Objects->geometry->setUserPointer(shape);
    m_Objects->shapes.push_back(shape);
    rebuild();
    return shape;
}

// Removes the shape and deletes it, so the reference is dead afterwards. A shape that does not
// belong to this actor is ignored.
void RigidActor::detachShape(Shape& shape, bool wakeOnLostTouch)
{
    SceneWriteLock lock(m_Scene);
    if (refuseDuringStep("RigidActor::detachShape"))
        return;
    auto found = std::find(m_Objects->shapes.begin(), m_Objects->shapes.end(), &shape);
    if (found == m_Objects->shapes.end())
        return;
    // Has to happen while the contacts still exist, since leaving the world drops them. For a
    // simulation shape the main object is searched, so bodies that touch any simulation shape of
    // the actor wake up.
    if (wakeOnLostTouch)
        wakeTouching(shape.m_Objects->own != nullptr ? static_cast<const void*>(shape.m_Objects->own) : m_Objects->object);
    m_Objects->shapes.erase(found);
    if (m_Scene != nullptr)
        m_Scene->forgetShape(shape);
    // The shape is already out of the list, so the rebuild will not visit it and its collision
    // object has to leave the world here.
    if (m_Scene != nullptr && shape.m_Objects->own != nullptr && shape.m_Objects->own->getBroadphaseHandle() != nullptr)
        RemoveFromWorld(m_Scene->getWorld(), *shape.m_Objects->own);
    // Rebuilt before the shape goes, so no Bullet object refers to its geometry.
    rebuild();
    delete &shape;
}

uint32_t RigidActor::getNbShapes() const
{
    return uint32_t(m_Objects->shapes.size());
}

// Can be called in batches. With 150 shapes and a buffer of 64, start indices 0, 64 and 128 return
// 64, 64 and 22; a start past the end returns 0.
uint32_t RigidActor::getShapes(Shape** buffer, uint32_t bufferSize, uint32_t startIndex) const
{
    uint32_t written = 0;
    for (uint32_t i = startIndex; i < m_Objects->shapes.size() && written < bufferSize; ++i)
        buffer[written++] = m_Objects->shapes[i];
    return written;
}

// Moves the actor at once and leaves its velocities alone. Waking applies only to a dynamic,
// non-kinematic actor in a scene.
void RigidActor::setGlobalPose(const Transform& pose, bool wake)
{
    SceneWriteLock lock(m_Scene);
    if (refuseDuringStep("RigidActor::setGlobalPose"))
        return;
    if (!IsFinite(pose))
        return ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "RigidActor::setGlobalPose: pose is not finite");
    m_Pose = pose;
    btCollisionObject& object = *m_Objects->object;
    if (m_Dynamic)
    {
        auto& dynamic = static_cast<RigidDynamic&>(*this);
        // m_Pose is the actor's frame, but a Bullet body sits at its centre of mass. An unrotated
        // actor at y = 5 with its mass frame at y = 1 has its body at y = 6.
        const btTransform transform = ToBullet(pose) * ToBullet(dynamic.m_MassPose);
        object.setWorldTransform(transform);
        // The interpolation transform moves along, so the jump is not taken for motion between two
        // steps.
        object.setInterpolationWorldTransform(transform);
        if (wake && m_Scene != nullptr && KindOf(*this) == kActorKindDynamic)
            object.activate(true);
    }
    else
        object.setWorldTransform(ToBullet(pose));
    // Trigger and query shapes have objects of their own that do not follow the body, and they are
    // placed from the m_Pose set above.
    placeShapeObjects();
    // A broadphase handle means the object is in the world. Its box is renewed now, so queries
    // find it at the new pose before the next step.
    if (m_Scene != nullptr && object.getBroadphaseHandle() != nullptr)
        m_Scene->getWorld().updateSingleAabb(&object);
}

void RigidActor::setActorFlag(ActorFlag flag, bool value)
{
    if (refuseDuringStep("RigidActor::setActorFlag"))
        return;
    // Flags other than the gravity one are only stored here.
    m_ActorFlags = value ? (m_ActorFlags | flag) : (m_ActorFlags & ~uint32_t(flag));
    if (flag != kActorDisableGravity || !m_Dynamic)
        return;
    auto* body = static_cast<btRigidBody*>(m_Objects->object);
    if (value)
    {
        // The flag keeps Bullet from giving the body the world's gravity when it is added or when
        // that gravity changes; the zero removes what the body already has.
        body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body->setGravity(btVector3(0.0f, 0.0f, 0.0f));
    }
    else
    {
        body->setFlags(body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        // Outside a scene there is no gravity to read. addActor makes up for it, since its rebuild
        // ends in applyMassProperties.
        if (m_Scene != nullptr)
            body->setGravity(m_Scene->getWorld().getGravity());
    }
}

void RigidActor::placeShapeObjects()
{
    const btTransform pose = ToBullet(m_Pose);
    for (Shape* shape : m_Objects->shapes)
    {
        btCollisionObject* own = shape->m_Objects->own;
        if (own == nullptr)
            continue;
        own->setWorldTransform(pose * ShapeAccess::bulletLocalPose(*shape));
        if (m_Scene != nullptr && own->getBroadphaseHandle() != nullptr)
            m_Scene->getWorld().updateSingleAabb(own);
    }
}

// Wakes the dynamic actors in contact with the given Bullet object. It goes through all contact
// manifolds of the world, so its cost grows with the scene and not with the actor. It must run
// before the object leaves the world.
void RigidActor::wakeTouching(const void* object)
{
    if (m_Scene == nullptr)
        return;
    btCollisionDispatcher& dispatcher = *static_cast<btCollisionDispatcher*>(m_Scene->getWorld().getDispatcher());
    for (int i = 0; i < dispatcher.getNumManifolds(); ++i)
    {
        btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(i);
        // A manifold without contacts only means that the bounds came close, which is no reason to
        // wake anything.
        if (manifold->getNumContacts() == 0)
            continue;
        const btCollisionObject* other = nullptr;
        if (manifold->getBody0() == object)
            other = manifold->getBody1();
        else if (manifold->getBody1() == object)
            other = manifold->getBody0();
        if (other == nullptr)
            continue;
        const auto* filter = static_cast<const ShapeFilter*>(other->getUserPointer());
        RigidActor* actor = filter != nullptr && filter->shape != nullptr ? &filter->shape->getActor() : nullptr;
        if (actor != nullptr && actor != this && KindOf(*actor) == kActorKindDynamic)
            actor->m_Objects->object->activate(true);
    }
}

// Brings the Bullet side in line with the actor's shapes, flags and mass frame, and can be called
// at any time outside a step. The order matters: leave the world, sort the shapes, choose the main
// geometry, set the mass, enter the world again. Without a scene the same work is done and the
// world steps are skipped.
void RigidActor::rebuild()
{
    // Callers such as Shape::setFlags already hold this lock, so it has to allow nesting within
    // one thread.
    SceneWriteLock lock(m_Scene);
    ActorObjects& objects = *m_Objects;
    btCollisionObject& object = *objects.object;
    btDiscreteDynamicsWorld* world = m_Scene != nullptr ? &m_Scene->getWorld() : nullptr;
    const ActorKind kind = KindOf(*this);
    const btTransform massPose = m_Dynamic ? ToBullet(static_cast<RigidDynamic*>(this)->m_MassPose) : btTransform::getIdentity();

    if (world != nullptr && object.getBroadphaseHandle() != nullptr)
        RemoveFromWorld(*world, object);
    // Taking children from the end means none has to move into a gap.
    while (objects.compound.getNumChildShapes() > 0)
        objects.compound.removeChildShapeByIndex(objects.compound.getNumChildShapes() - 1);

    Shape* first = nullptr;
    int simulationCount = 0;
    for (Shape* shape : objects.shapes)
    {
        ShapeObjects& parts = *shape->m_Objects;
        const bool trigger = (shape->m_Flags & kShapeTrigger) != 0;
        parts.filter.attributes = trigger ? kFilterObjectTrigger : 0;
        parts.filter.actorKind = kind;
        // A shape that is neither trigger nor simulation still gets an object in the world, but
        // takes part in no pairs.
        parts.filter.pairs = trigger || (shape->m_Flags & kShapeSimulation) != 0;
        ++parts.filter.stamp;
        if (IsSimulationShape(*shape))
        {
            // The shape used to be a trigger or query shape. Its own object has to go, or the
            // shape would be in the world twice.
            if (parts.own != nullptr)
            {
                if (world != nullptr && parts.own->getBroadphaseHandle() != nullptr)
                    RemoveFromWorld(*world, *parts.own);
                delete parts.own;
                parts.own = nullptr;
            }
            if (first == nullptr)
                first = shape;
            ++simulationCount;
            // Children are placed relative to the body's origin, the centre of mass. With the mass
            // frame at y = 1, a shape at y = 3 in the actor becomes a child at y = 2.
            objects.compound.addChildShape(massPose.inverse() * ShapeAccess::bulletLocalPose(*shape), parts.geometry);
            continue;
        }
        if (parts.own == nullptr)
        {
            parts.own = new btCollisionObject();
            if (parts.own == nullptr)
                continue;
            parts.own->setCollisionShape(parts.geometry);
            parts.own->setUserPointer(&parts.filter);
            // Overlaps are found but push nothing. Objects of a moving actor are marked kinematic
            // because the kit places them, not the solver. Switching an actor between dynamic and
            // kinematic gives the same flags, so an existing object can be kept.
            parts.own->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE |
                                         (kind == kActorKindStatic ? btCollisionObject::CF_STATIC_OBJECT
                                                                   : btCollisionObject::CF_KINEMATIC_OBJECT));
            parts.own->setActivationState(DISABLE_DEACTIVATION);
        }
        else if (world != nullptr && parts.own->getBroadphaseHandle() != nullptr)
            RemoveFromWorld(*world, *parts.own);
        // The object is out of the world at this point, so adding it again gives it fresh bounds
        // and filter data at the new pose.
        parts.own->setWorldTransform(ToBullet(m_Pose) * ShapeAccess::bulletLocalPose(*shape));
        if (world != nullptr)
            AddToWorld(*world, *parts.own);
    }

    // One simulation shape at the mass frame is used directly, else the compound holds them.
    btCollisionShape* geometry = &objects.compound;
    // The comparison is exact. If rounding makes it fail, the compound takes over and gives the
    // same placement. A height field with an offset that is not zero goes this way too.
    if (simulationCount == 1 && (massPose.inverse() * ShapeAccess::bulletLocalPose(*first)) == btTransform::getIdentity())
        geometry = first->m_Objects->geometry;
    object.setCollisionShape(geometry);
    // Bullet straightens inner-edge contacts only on an object that is the mesh itself.
    const int edgeFlag = btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    object.setCollisionFlags(geometry->getShapeType() == SCALED_TRIANGLE_MESH_SHAPE_PROXYTYPE ? (object.getCollisionFlags() | edgeFlag)
                                                                                              : (object.getCollisionFlags() & ~edgeFlag));
    // The first simulation shape's filter stands for the whole main object, so its filter data and
    // material apply to all the children.
    object.setUserPointer(first != nullptr ? &first->m_Objects->filter : &objects.noPairs);
    // Comes after setCollisionShape, because the CCD radius is taken from the new shape, and
    // before AddToWorld, so the body enters with its final mass and kinematic flag.
    if (m_Dynamic)
        static_cast<RigidDynamic*>(this)->applyMassProperties();
    if (world != nullptr)
        AddToWorld(*world, object);
}

// Dynamic actors.

void RigidDynamic::applyMassProperties()
{
    auto* body = static_cast<btRigidBody*>(m_Objects->object);
    const bool kinematic = (m_BodyFlags & kRigidBodyKinematic) != 0;
    // Bullet's solver moves any body of finite mass: a kinematic one gets infinite mass.
    if (kinematic)
    {
        body->setMassProps(0.0f, btVector3(0.0f, 0.0f, 0.0f));
        // A mass of zero makes setMassProps mark the body as static, so that mark can be taken off
        // only after the call.
        body->setCollisionFlags((body->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                                btCollisionObject::CF_KINEMATIC_OBJECT);
        body->setActivationState(DISABLE_DEACTIVATION);
    }
    else
    {
        body->setCollisionFlags(body->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        body->setMassProps(m_Mass, ToBullet(m_Inertia));
        // setActivationState does not leave DISABLE_DEACTIVATION, so the change back from
        // kinematic has to be forced; otherwise the body could not fall asleep again.
        if (body->getActivationState() == DISABLE_DEACTIVATION)
            body->forceActivationState(ACTIVE_TAG);
    }
    // Bullet keeps gravity as a force, worked out from the mass at the time of the call, so this
    // has to follow setMassProps.
    if ((m_ActorFlags & kActorDisableGravity) != 0)
        body->setGravity(btVector3(0.0f, 0.0f, 0.0f));
    else if (m_Scene != nullptr)
        body->setGravity(m_Scene->getWorld().getGravity());
    body->updateInertiaTensor();
    // The scene's sleep test reads the energy threshold from the linear slot.
    body->setSleepingThresholds(m_SleepThreshold, 0.0f);
    body->setDamping(m_LinearDamping, m_AngularDamping);
    if ((m_BodyFlags & kRigidBodyEnableCCD) != 0)
    {
        btVector3 minimum, maximum;
        body->getCollisionShape()->getAabb(btTransform::getIdentity(), minimum, maximum);
        const btVector3 half = (maximum - minimum) * 0.5f;
        // Half of the smallest half extent. Half extents of 0.5, 1 and 2 give 0.25, and the body
        // is swept once it moves farther than that in one step.
        const float radius = std::max(0.0f, 0.5f * std::min({half.x(), half.y(), half.z()}));
        body->setCcdMotionThreshold(radius);
        body->setCcdSweptSphereRadius(radius);
    }
    else
    {
        // A threshold of zero turns continuous collision off for the body.
        body->setCcdMotionThreshold(0.0f);
        body->setCcdSweptSphereRadius(0.0f);
    }
}

// The inertia stays as it was; setMassAndUpdateInertia is the call that fits both to the shapes.
void RigidDynamic::setMass(float mass)
{
    if (refuseDuringStep("RigidDynamic::setMass"))
        return;
    if (!std::isfinite(mass) || mass <= 0.0f)
        return ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "RigidDynamic::setMass: mass must be finite and positive");
    m_Mass = mass;
    applyMassProperties();
}

// The components refer to the axes of the mass frame. Bullet takes a zero as infinite inertia, so
// the body does not turn about that axis.
void RigidDynamic::setMassSpaceInertiaTensor(const Vec3& inertia)
{
    if (refuseDuringStep("RigidDynamic::setMassSpaceInertiaTensor"))
        return;
    if (!IsFinite(inertia) || inertia.x < 0.0f || inertia.y < 0.0f || inertia.z < 0.0f)
        return ReportError(kErrorInvalidParameter, __FILE__, __LINE__,
                           "RigidDynamic::setMassSpaceInertiaTensor: components must be finite and not negative");
    m_Inertia = inertia;
    applyMassProperties();
}

void RigidDynamic::setCMassLocalPose(const Transform& pose)
{
    SceneWriteLock lock(m_Scene);
    if (refuseDuringStep("RigidDynamic::setCMassLocalPose"))
        return;
    if (!IsFinite(pose))
        return ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "RigidDynamic::setCMassLocalPose: pose is not finite");
    // The actor's pose stays where it is; the Bullet body moves to the new mass frame.
    auto* body = static_cast<btRigidBody*>(m_Objects->object);
    // The velocities are read before the body leaves the world in the rebuild and are put back at
    // the end, so the change of frame does not alter them.
    const btVector3 linear = body->getLinearVelocity();
    const btVector3 angular = body->getAngularVelocity();
    // Must be stored before the rebuild, which places the shapes relative to it.
    m_MassPose = pose;
    const btTransform transform = ToBullet(m_Pose) * ToBullet(pose);
    body->setWorldTransform(transform);
    body->setInterpolationWorldTransform(transform);
    rebuild();
    body->setLinearVelocity(linear);
    body->setAngularVelocity(angular);
}

// This is the velocity of the centre of mass in world axes. It is stored for a kinematic or
// sceneless actor too, but only a dynamic one in a scene is woken.
void RigidDynamic::setLinearVelocity(const Vec3& velocity, bool wake)
{
    if (refuseDuringStep("RigidDynamic::setLinearVelocity"))
        return;
    if (!IsFinite(velocity))
        return ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "RigidDynamic::setLinearVelocity: not finite");
    auto* body = static_cast<btRigidBody*>(m_Objects->object);
    body->setLinearVelocity(ToBullet(velocity));
    if (wake && !IsZero(velocity) && m_Scene != nullptr && KindOf(*this) == kActorKindDynamic)
        body->activate(true);
}

Vec3 RigidDynamic::getLinearVelocity() const
{
    return FromBullet(static_cast<btRigidBody*>(m_Objects->object)->getLinearVelocity());
}

void RigidDynamic::setAngularVelocity(const Vec3& velocity, bool wake)
{
    if (refuseDuringStep("RigidDynamic::setAngularVelocity"))
        return;
    if (!IsFinite(velocity))
        return ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "RigidDynamic::setAngularVelocity: not finite");
    auto* body = static_cast<btRigidBody*>(m_Objects->object);
    body->setAngularVelocity(ToBullet(velocity));
    if (wake && !IsZero(velocity) && m_Scene != nullptr && KindOf(*this) == kActorKindDynamic)
        body->activate(true);
}

Vec3 RigidDynamic::getAngularVelocity() const
{
    return FromBullet(static_cast<btRigidBody*>(m_Objects->object)->getAngularVelocity());
}

// Does nothing, and reports nothing, for an actor that is kinematic or outside a scene.
void RigidDynamic::addForce(const Vec3& force, ForceMode mode, bool wake)
{
    if (refuseDuringStep("RigidDynamic::addForce") || m_Scene == nullptr || KindOf(*this) != kActorKindDynamic)
        return;
    if (!IsFinite(force))
        return ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "RigidDynamic::addForce: not finite");
    auto* body = static_cast<btRigidBody*>(m_Objects->object);
    const btVector3 value = ToBullet(force);
    // For a mass of 2 and a value of 10, an impulse adds 5 to the velocity at once and a velocity
    // change adds 10. As an acceleration the value becomes a force of 20, which gives 10 again,
    // and as a force it gives 5. Forces act in the next step.
    switch (mode)
    {
        case kForceModeImpulse:
            body->applyCentralImpulse(value);
            break;
        case kForceModeVelocityChange:
            body->setLinearVelocity(body->getLinearVelocity() + value);
            break;
        case kForceModeAcceleration:
            body->applyCentralForce(value * m_Mass);
            break;
        case kForceModeForce:
        default:
            body->applyCentralForce(value);
            break;
    }
    if (wake)
        body->activate(true);
}

void RigidDynamic::addTorque(const Vec3& torque, ForceMode mode, bool wake)
{
    if (refuseDuringStep("RigidDynamic::addTorque") || m_Scene == nullptr || KindOf(*this) != kActorKindDynamic)
        return;
    if (!IsFinite(torque))
        return ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "RigidDynamic::addTorque: not finite");
    auto* body = static_cast<btRigidBody*>(m_Objects->object);
    const btVector3 value = ToBullet(torque);
    // The world inertia tensor turns an angular acceleration into a torque.
    const btMatrix3x3& basis = body->getWorldTransform().getBasis();
    // Scaling the columns of the rotation and multiplying by its transpose turns the diagonal
    // inertia of the mass frame into world axes.
    const btMatrix3x3 inertia = basis.scaled(ToBullet(m_Inertia)) * basis.transpose();
    switch (mode)
    {
        case kForceModeImpulse:
            body->applyTorqueImpulse(value);
            break;
        case kForceModeVelocityChange:
            body->setAngularVelocity(body->getAngularVelocity() + value);
            break;
        case kForceModeAcceleration:
            body->applyTorque(inertia * value);
            break;
        case kForceModeForce:
        default:
            body->applyTorque(value);
            break;
    }
    if (wake)
        body->activate(true);
}

void RigidDynamic::addForceAtPosition(const Vec3& force, const Vec3& position, ForceMode mode, bool wake)
{
    if (m_Scene == nullptr || KindOf(*this) != kActorKindDynamic)
        return;
    const btVector3 centre = static_cast<btRigidBody*>(m_Objects->object)->getCenterOfMassPosition();
    // The lever arm runs from the centre of mass to the point. A force of 10 along y, applied 2
    // units along x from the centre, gives a torque of 20 about z.
    const btVector3 torque = (ToBullet(position) - centre).cross(ToBullet(force));
    // An acceleration or velocity change at a point is the same at the centre, turned by the
    // body's inertia; the kit's callers use force and impulse.
    addForce(force, mode, wake);
    addTorque(FromBullet(torque), mode == kForceModeAcceleration ? kForceModeForce : mode == kForceModeVelocityChange ? kForceModeImpulse
                                                                                                                      : mode,
              wake);
}

void RigidDynamic::setRigidBodyFlag(RigidBodyFlag flag, bool value)
{
    if (refuseDuringStep("RigidDynamic::setRigidBodyFlag"))
        return;
    const uint32_t flags = value ? (m_BodyFlags | flag) : (m_BodyFlags & ~uint32_t(flag));
    if (flags == m_BodyFlags)
        return;
    m_BodyFlags = flags;
    // The switch changes the actor kind in the filters, so a full rebuild is needed. The pending
    // target and the old velocities are dropped, so neither carries over into the new mode.
    if (flag == kRigidBodyKinematic)
    {
        m_HasTarget = false;
        auto* body = static_cast<btRigidBody*>(m_Objects->object);
        body->setLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
        body->setAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));
        rebuild();
        return;
    }
    // Flags other than the kinematic one need only the body's settings renewed, not the shapes.
    applyMassProperties();
}

void RigidDynamic::setLinearDamping(float damping)
{
    if (refuseDuringStep("RigidDynamic::setLinearDamping"))
        return;
    if (!std::isfinite(damping) || damping < 0.0f)
        return ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "RigidDynamic::setLinearDamping: invalid value");
    m_LinearDamping = damping;
    applyMassProperties();
}

void RigidDynamic::setAngularDamping(float damping)
{
    if (refuseDuringStep("RigidDynamic::setAngularDamping"))
        return;
    if (!std::isfinite(damping) || damping < 0.0f)
        return ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "RigidDynamic::setAngularDamping: invalid value");
    m_AngularDamping = damping;
    applyMassProperties();
}

// Only records the target; the body does not move here. A second call before the target is used
// replaces the first.
void RigidDynamic::setKinematicTarget(const Transform& target)
{
    if (refuseDuringStep("RigidDynamic::setKinematicTarget"))
        return;
    if ((m_BodyFlags & kRigidBodyKinematic) == 0 || m_Scene == nullptr)
        return ReportError(kErrorInvalidOperation, __FILE__, __LINE__,
                           "RigidDynamic::setKinematicTarget: only for a kinematic actor in a scene");
    if (!IsFinite(target))
        return ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "RigidDynamic::setKinematicTarget: not finite");
    m_Target = target;
    m_HasTarget = true;
}

// Returns false and leaves the argument untouched if no target is set.
bool RigidDynamic::getKinematicTarget(Transform& target) const
{
    if (!m_HasTarget)
        return false;
    target = m_Target;
    return true;
}

// A body that Bullet merely wants to deactivate still counts as awake. So does a kinematic one,
// which is kept in DISABLE_DEACTIVATION.
bool RigidDynamic::isSleeping() const
{
    return m_Objects->object->getActivationState() == ISLAND_SLEEPING;
}

void RigidDynamic::wakeUp()
{
    if (m_Scene != nullptr && KindOf(*this) == kActorKindDynamic)
        m_Objects->object->activate(true);
}

void RigidDynamic::putToSleep()
{
    if (KindOf(*this) != kActorKindDynamic)
        return;
    auto* body = static_cast<btRigidBody*>(m_Objects->object);
    // The velocities are cleared so that the body does not carry on with its old motion when it is
    // woken.
    body->setLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
    body->setAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));
    body->setActivationState(ISLAND_SLEEPING);
}

void RigidDynamic::setSleepThreshold(float threshold)
{
    if (!std::isfinite(threshold) || threshold < 0.0f)
        return ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "RigidDynamic::setSleepThreshold: invalid value");
    m_SleepThreshold = threshold;
    applyMassProperties();
}

// Both ends of the range are allowed. The counts are only stored; the Bullet body is not touched.
void RigidDynamic::setSolverIterationCounts(uint32_t positionIterations, uint32_t velocityIterations)
{
    if (positionIterations < 1 || positionIterations > 255 || velocityIterations < 1 || velocityIterations > 255)
        return ReportError(kErrorInvalidParameter, __FILE__, __LINE__,
                           "RigidDynamic::setSolverIterationCounts: counts must be in 1 to 255");
    m_PositionIterations = positionIterations;
    m_VelocityIterations = velocityIterations;
}

void RigidDynamic::getSolverIterationCounts(uint32_t& positionIterations, uint32_t& velocityIterations) const
{
    positionIterations = m_PositionIterations;
    velocityIterations = m_VelocityIterations;
}

// Treats the simulation shapes as one solid of even density. Their volumes share out the mass,
// Bullet works out the centre of mass, principal axes and inertia, and the results go in through
// the actor's setters.
void RigidBodyExt::setMassAndUpdateInertia(RigidDynamic& actor, float mass)
{
    Shape* shapes[64];
    // A temporary compound without an AABB tree. It does not own its children, so the shapes'
    // geometries survive it.
    btCompoundShape compound(false, 0);
    KitVector<float> masses;
    float totalVolume = 0.0f;
    const uint32_t count = actor.getNbShapes();
    for (uint32_t start = 0; start < count; start += 64)
    {
        const uint32_t batch = actor.getShapes(shapes, 64, start);
        for (uint32_t i = 0; i < batch; ++i)
        {
            if (!IsSimulationShape(*shapes[i]))
                continue;
            const float volume = GeometryVolume(shapes[i]->getGeometry());
            compound.addChildShape(ShapeAccess::bulletLocalPose(*shapes[i]), ShapeAccess::objects(*shapes[i]).geometry);
            // The masses are matched to the children by index, so both lists must grow together.
            masses.push_back(volume);
            totalVolume += volume;
        }
    }
    actor.setMass(mass);
    // The mass is set even if there is nothing to weigh; the inertia and the mass frame then stay
    // as they were. The negated test also catches NaN.
    if (masses.empty() || !(totalVolume > 0.0f))
        return;
    // Volumes of 1 and 3 with a mass of 8 become shares of 2 and 6.
    for (float& share : masses)
        share = mass * share / totalVolume;
    btTransform principal;
    btVector3 inertia;
    compound.calculatePrincipalAxisTransform(masses.data(), principal, inertia);
    // The inertia is diagonal only in the principal frame, so the pose and the tensor belong
    // together and neither should be set without the other.
    actor.setCMassLocalPose(FromBullet(principal));
    actor.setMassSpaceInertiaTensor(FromBullet(inertia));
}

void RigidBodyExt::addLocalForceAtLocalPos(RigidDynamic& actor, const Vec3& force, const Vec3& position, ForceMode mode,
                                           bool wake)
{
    const btTransform pose = ToBullet(actor.getGlobalPose());
    // The force is a direction and is only rotated, while the position below takes the full pose.
    // Both are relative to the actor's frame, not the mass frame.
    const btVector3 worldForce = pose.getBasis() * ToBullet(force);
    actor.addForceAtPosition(FromBullet(worldForce), FromBullet(pose * ToBullet(position)), mode, wake);
}

// Scenes and their actors.

bool Scene::addActor(RigidActor& actor)
{
    SceneWriteLock lock(this);
    if (refuseDuringStep("Scene::addActor"))
        return false;
    if (actor.m_Scene != nullptr)
    {
        ReportError(kErrorInvalidOperation, __FILE__, __LINE__, "Scene::addActor: the actor is already in a scene");
        return false;
    }
    // Must be set before the rebuild, which takes the world from it and puts the Bullet objects
    // in.
    actor.m_Scene = this;
    m_World->actors.push_back(&actor);
    actor.rebuild();
    return true;
}

// Takes the actor out but keeps its shapes and Bullet objects, so it can be added again. An actor
// that is not in this scene gives false without a report.
bool Scene::removeActor(RigidActor& actor)
{
    SceneWriteLock lock(this);
    if (refuseDuringStep("Scene::removeActor") || actor.m_Scene != this)
        return false;
    btDiscreteDynamicsWorld& world = m_World->world;
    ForgetActorJoints(actor, false);
    // Bodies that rested on the actor have to be woken before its contacts vanish with its
    // removal, or they would stay asleep in mid-air.
    actor.wakeTouching(actor.m_Objects->object);
    for (Shape* shape : actor.m_Objects->shapes)
    {
        btCollisionObject* own = ShapeAccess::objects(*shape).own;
        if (own != nullptr && own->getBroadphaseHandle() != nullptr)
        {
            actor.wakeTouching(own);
            RemoveFromWorld(world, *own);
        }
        forgetShape(*shape);
    }
    if (actor.m_Objects->object->getBroadphaseHandle() != nullptr)
        RemoveFromWorld(world, *actor.m_Objects->object);
    KitVector<RigidActor*>& actors = m_World->actors;
    // The m_Scene test above ensures that the actor is in the list, which matters because erasing
    // the end iterator is not allowed.
    actors.erase(std::find(actors.begin(), actors.end(), &actor));
    // Cleared only now, because wakeTouching does nothing without a scene.
    actor.m_Scene = nullptr;
    return true;
}

uint32_t Scene::getNbKitActors() const
{
    return uint32_t(m_World->actors.size());
}
} // namespace PhysicsKit

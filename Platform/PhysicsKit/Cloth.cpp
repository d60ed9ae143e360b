/*
 * Builds cloth from a triangle mesh and simulates it as a Bullet soft body whose particles stay in
 * the cloth's own frame, not the world's. Cooking reduces the mesh to distance links, sorted into
 * phases by direction, and tethers to fixed particles; creating a cloth turns the links into
 * Bullet links with one material per phase. A scene step runs in three parts: Step moves the frame
 * and hands Bullet the local gravity, the Bullet world then solves the links, and Project applies
 * tethers, constraints and colliders to the result and decides on sleep. A cloth releases its
 * fabric when it is destroyed, while a scene merely refers to its cloths and refuses to be
 * released while it holds some.
 */
#include "Platform/PhysicsKit/Cloth.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>
#include <vector>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>
#include <BulletSoftBody/btSoftBody.h>
#include <BulletSoftBody/btSoftBodyRigidBodyCollisionConfiguration.h>
#include <BulletSoftBody/btSoftRigidDynamicsWorld.h>

#include "Platform/PhysicsKit/KitAllocator.h"

namespace PhysicsKit
{
namespace
{
template<class T>
using KitVector = std::vector<T, KitAllocator<T>>;

btVector3 ToBullet(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
Vec3 FromBullet(const btVector3& v) { return Vec3{float(v.x()), float(v.y()), float(v.z())}; }
btQuaternion ToBullet(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }

bool IsFinite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool IsFinite(const Transform& t)
{
    return IsFinite(t.p) && std::isfinite(t.q.x) && std::isfinite(t.q.y) && std::isfinite(t.q.z) && std::isfinite(t.q.w);
}

// Gives a copy the caller frees with btAlignedFree. The elements are assigned into raw memory and
// no destructor runs on them later, so T must be a plain data type.
template<class T>
T* CopyArray(const T* source, uint32_t count)
{
    // Room for at least one element, so an empty array still gets a pointer and null means out of
    // memory alone; cook relies on this for phases without links.
    T* copy = static_cast<T*>(btAlignedAlloc(sizeof(T) * std::max(count, 1u), 16));
    if (copy != nullptr)
        std::copy(source, source + count, copy);
    return copy;
}

// Moves x onto the sphere's surface when it is outside (keepInside) or inside it; true when moved.
bool ProjectSphere(btVector3& x, const btVector3& centre, btScalar radius, bool keepInside)
{
    const btVector3 offset = x - centre;
    const btScalar distance = offset.length();
    // A particle at the centre has no direction to be pushed in and stays. When keeping inside,
    // the distance is above a radius of zero or more here, so the division below is sound.
    if (keepInside ? distance <= radius : (distance >= radius || distance <= SIMD_EPSILON))
        return false;
    // Scales the offset to the radius: at distance 3 from the centre with radius 2, the offset is
    // multiplied by 2/3 and ends at length 2.
    x = centre + offset * (radius / distance);
    return true;
}

// A particle pushed out of a collider keeps only (1 - friction) of its step's slide along the
// surface.
void ApplyFriction(btVector3& x, const btVector3& previous, const btVector3& centre, btScalar friction)
{
    // The normal splits the step's movement in two: the part along it is left alone and the rest
    // is the slide. With the normal along y, movement (4, 1, 0) and friction 0.25, x is pulled
    // back by 1 and keeps a slide of 3.
    const btVector3 normal = (x - centre).normalized();
    const btVector3 moved = x - previous;
    x -= (moved - normal * moved.dot(normal)) * friction;
}
} // namespace

ClothFabric::~ClothFabric()
{
    for (ClothLink* links : m_Links)
        btAlignedFree(links);
    btAlignedFree(m_Tethers);
}

// The fabric deletes itself here. One handed to Cloth::create is released by that cloth's
// destructor, so its creator must not release it again.
void ClothFabric::release()
{
    delete this;
}

// Returns a fabric owned by the caller, or null after reporting the error. Validation comes first,
// so the later passes can index points and take lengths without checks. Particles with an inverse
// weight of zero are the fixed ones that tethers hang from.
ClothFabric* ClothFabric::cook(const ClothMeshDesc& mesh, const Vec3& gravityDir)
{
    // Links and tethers hold 16-bit particle indices, hence the limit of 65536 points, whose
    // highest index is 65535.
    if (mesh.points == nullptr || mesh.pointCount == 0 || mesh.pointCount > 65536 || mesh.triangles == nullptr || mesh.triangleCount == 0 || !IsFinite(gravityDir))
    {
        ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "ClothFabric::cook: the mesh description is not valid");
        return nullptr;
    }
    for (uint32_t i = 0; i < mesh.pointCount; ++i)
        if (!IsFinite(mesh.points[i].pos) || !std::isfinite(mesh.points[i].invWeight) || mesh.points[i].invWeight < 0.0f)
        {
            ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "ClothFabric::cook: particle %u is not valid", i);
            return nullptr;
        }
    for (uint32_t i = 0; i < mesh.triangleCount * 3; ++i)
        if (mesh.triangles[i] >= mesh.pointCount)
        {
            ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "ClothFabric::cook: index %u is out of range", i);
            return nullptr;
        }

    // Edges with the vertex opposite them in each of up to two triangles.
    struct Edge
    {
        uint16_t a, b;
        int32_t opposite0, opposite1;
    };
    KitVector<Edge> edges;
    edges.reserve(mesh.triangleCount * 3);
    for (uint32_t t = 0; t < mesh.triangleCount; ++t)
        for (int corner = 0; corner < 3; ++corner)
        {
            const uint16_t a = mesh.triangles[t * 3 + corner];
            const uint16_t b = mesh.triangles[t * 3 + (corner + 1) % 3];
            const uint16_t c = mesh.triangles[t * 3 + (corner + 2) % 3];
            // The lower index goes first so that two triangles which run along the edge in
            // opposite directions yield the same key. A corner pair that repeats one vertex is no
            // edge.
            if (a != b)
                edges.push_back({std::min(a, b), std::max(a, b), c, -1});
        }
    // Sorting puts copies of an edge side by side for the merge below, and the binary search for
    // bending pairs depends on the same order.
    std::sort(edges.begin(), edges.end(), [](const Edge& l, const Edge& r) { return l.a != r.a ? l.a < r.a : l.b < r.b; });
    KitVector<Edge> unique;
    for (const Edge& edge : edges)
    {
        if (!unique.empty() && unique.back().a == edge.a && unique.back().b == edge.b)
        {
            // The second triangle fills the free slot. A repeated triangle has the same opposite
            // vertex and is ignored, as is a third triangle on an edge whose two slots are taken.
            if (unique.back().opposite1 < 0 && edge.opposite0 != unique.back().opposite0)
                unique.back().opposite1 = edge.opposite0;
            continue;
        }
        unique.push_back(edge);
    }

    auto position = [&](uint32_t i) { return ToBullet(mesh.points[i].pos); };
    btVector3 gravity = ToBullet(gravityDir);
    // A zero direction is allowed: it cannot be normalized, and every edge then counts as
    // horizontal.
    const bool hasGravity = gravity.length2() > SIMD_EPSILON;
    if (hasGravity)
        gravity.normalize();

    KitVector<ClothLink> phases[kClothPhaseCount];
    for (const Edge& edge : unique)
    {
        const btVector3 span = position(edge.b) - position(edge.a);
        const btScalar length = span.length();
        // Vertical means within 45 degrees of the gravity line, up or down, as SIMDSQRT12 is the
        // cosine of 45 degrees. With gravity along -y, span (1, 2, 0) has a dot product of size 2
        // against 2.236 * 0.707 = 1.58, so it is vertical.
        const bool vertical = hasGravity && length > SIMD_EPSILON && std::fabs(span.dot(gravity)) > length * SIMDSQRT12;
        phases[vertical ? kClothPhaseVertical : kClothPhaseHorizontal].push_back({edge.a, edge.b, float(length)});
    }
    // Bending across every edge two triangles share, unless the pair is already linked.
    for (const Edge& edge : unique)
    {
        if (edge.opposite1 < 0)
            continue;
        // Triangles 0,1,2 and 2,1,3 share edge 1-2, with 0 and 3 opposite it, which makes 0-3 the
        // bending pair. Lower index first again, to match the order used in the edge list.
        const uint16_t a = uint16_t(std::min(edge.opposite0, edge.opposite1));
        const uint16_t b = uint16_t(std::max(edge.opposite0, edge.opposite1));
        const bool linked = std::binary_search(unique.begin(), unique.end(), Edge{a, b, 0, 0},
                                               [](const Edge& l, const Edge& r) { return l.a != r.a ? l.a < r.a : l.b < r.b; });
        // Two different edges can have the same pair of opposite vertices; a second link between
        // them would make that pair stiffer than the rest.
        const bool bent = std::any_of(phases[kClothPhaseBending].begin(), phases[kClothPhaseBending].end(),
                                      [&](const ClothLink& link) { return link.a == a && link.b == b; });
        if (!linked && !bent)
            phases[kClothPhaseBending].push_back({a, b, float((position(b) - position(a)).length())});
    }

    // Geodesic tethers: the nearest fixed particle along the mesh edges.
    KitVector<float> distance(mesh.pointCount, std::numeric_limits<float>::infinity());
    // The particle at the end of the shortest path, or -1 while none has been reached. A piece of
    // mesh without a fixed particle keeps -1 and gets no tethers.
    KitVector<int32_t> anchor(mesh.pointCount, -1);
    KitVector<KitVector<std::pair<uint16_t, float>>> neighbours(mesh.pointCount);
    for (const Edge& edge : unique)
    {
        const float length = float((position(edge.b) - position(edge.a)).length());
        neighbours[edge.a].push_back({edge.b, length});
        neighbours[edge.b].push_back({edge.a, length});
    }
    using Entry = std::pair<float, uint32_t>;
    // Dijkstra's search, started from all fixed particles at once, with the smallest distance on
    // top. Along a chain from fixed particle 0 with edges of 1 and 2, the last particle gets
    // anchor 0 and length 3, the path along the cloth and not the straight line.
    std::priority_queue<Entry, KitVector<Entry>, std::greater<Entry>> open;
    for (uint32_t i = 0; i < mesh.pointCount; ++i)
        if (mesh.points[i].invWeight == 0.0f)
        {
            distance[i] = 0.0f;
            anchor[i] = int32_t(i);
            open.push({0.0f, i});
        }
    while (!open.empty())
    {
        const auto [d, i] = open.top();
        open.pop();
        // A particle is pushed again when a shorter path turns up, and its older entry stays in
        // the queue; this skips that entry.
        if (d > distance[i])
            continue;
        for (const auto& [j, length] : neighbours[i])
            if (d + length < distance[j])
            {
                distance[j] = d + length;
                // The anchor travels with the distance, so a particle ends up with the fixed
                // particle its shortest path starts from.
                anchor[j] = anchor[i];
                open.push({distance[j], j});
            }
    }
    KitVector<ClothTether> tethers;
    for (uint32_t i = 0; i < mesh.pointCount; ++i)
        if (mesh.points[i].invWeight > 0.0f && anchor[i] >= 0)
            tethers.push_back({uint16_t(i), uint16_t(anchor[i]), distance[i]});

    ClothFabric* fabric = new ClothFabric();
    if (fabric == nullptr)
    {
        ReportError(kErrorOutOfMemory, __FILE__, __LINE__, "ClothFabric::cook: out of memory");
        return nullptr;
    }
    fabric->m_ParticleCount = mesh.pointCount;
    for (uint32_t phase = 0; phase < kClothPhaseCount; ++phase)
    {
        fabric->m_LinkCounts[phase] = uint32_t(phases[phase].size());
        fabric->m_Links[phase] = CopyArray(phases[phase].data(), fabric->m_LinkCounts[phase]);
    }
    fabric->m_TetherCount = uint32_t(tethers.size());
    fabric->m_Tethers = CopyArray(tethers.data(), fabric->m_TetherCount);
    // The fabric is complete or not returned at all: release frees the arrays that were made, and
    // btAlignedFree accepts the null ones.
    if (fabric->m_Links[0] == nullptr || fabric->m_Links[1] == nullptr || fabric->m_Links[2] == nullptr || fabric->m_Tethers == nullptr)
    {
        ReportError(kErrorOutOfMemory, __FILE__, __LINE__, "ClothFabric::cook: out of memory");
        fabric->release();
        return nullptr;
    }
    return fabric;
}

// The soft body keeps a pointer to info, so info has to outlive it; the cloth's destructor deletes
// the body before this struct. The materials belong to the body. lastDt is the length of the last
// step, with 1/60 standing in until the first one.
struct Cloth::BulletParts : KitObject
{
    btSoftBodyWorldInfo info;
    btSoftBody* body = nullptr;
    btSoftBody::Material* materials[kClothPhaseCount] = {};
    float lastDt = 1.0f / 60.0f;
};

// Takes over the fabric on success; when it returns null the fabric is still the caller's. The
// array must hold one particle per fabric particle, with positions relative to globalPose. The
// inverse weights used are these, not the ones the fabric was cooked with.
Cloth* Cloth::create(const Transform& globalPose, ClothFabric& fabric, const ClothParticle* particles)
{
    if (particles == nullptr || !IsFinite(globalPose))
    {
        ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "Cloth::create: the pose or particles are not valid");
        return nullptr;
    }
    const uint32_t count = fabric.getNbParticles();
    for (uint32_t i = 0; i < count; ++i)
        if (!IsFinite(particles[i].pos) || !std::isfinite(particles[i].invWeight) || particles[i].invWeight < 0.0f)
        {
            ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "Cloth::create: particle %u is not valid", i);
            return nullptr;
        }
    Cloth* cloth = new Cloth();
    BulletParts* parts = cloth != nullptr ? new BulletParts() : nullptr;
    if (parts == nullptr)
    {
        delete cloth;
        ReportError(kErrorOutOfMemory, __FILE__, __LINE__, "Cloth::create: out of memory");
        return nullptr;
    }
    cloth->m_Bullet = parts;
    // Set after the last failure exit, since the destructor releases whatever fabric the cloth
    // holds.
    cloth->m_Fabric = &fabric;
    cloth->m_ParticleCount = count;
    cloth->m_Pose = globalPose;
    cloth->m_Target = globalPose;
    parts->info.m_sparsesdf.Initialize();

    KitVector<btVector3> positions(count);
    KitVector<btScalar> masses(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        positions[i] = ToBullet(particles[i].pos);
        // Bullet takes masses and inverts them again, and treats mass 0 as immovable. An inverse
        // weight of 4 becomes mass 0.25; 0 stays 0 and fixes the particle.
        masses[i] = particles[i].invWeight > 0.0f ? 1.0f / particles[i].invWeight : 0.0f;
    }
    btSoftBody* body = new btSoftBody(&parts->info, int(count), positions.data(), masses.data());
    parts->body = body;
    for (uint32_t phase = 0; phase < kClothPhaseCount; ++phase)
    {
        // A material for each phase lets setStretchStiffness change one direction of the cloth
        // without touching the others.
        btSoftBody::Material* material = body->appendMaterial();
        material->m_kLST = 1.0f;
        parts->materials[phase] = material;
        const ClothLink* links = fabric.getLinks(ClothPhase(phase));
        for (uint32_t l = 0; l < fabric.getNbLinks(ClothPhase(phase)); ++l)
        {
            body->appendLink(links[l].a, links[l].b, material);
            body->m_links[body->m_links.size() - 1].m_rl = links[l].restLength;
        }
    }
    body->m_cfg.collisions = 0; // the kit's spheres and capsules are the cloth's only colliders
    body->m_cfg.kDP = 0.0f;
    body->m_cfg.kDF = 0.0f;
    // A starting value; Step sets the count anew from the solver frequency before Bullet solves.
    body->m_cfg.piterations = 1;
    body->m_bUpdateRtCst = true;
    return cloth;
}

// The body goes before the parts that hold its world info.
Cloth::~Cloth()
{
    if (m_Bullet != nullptr)
    {
        delete m_Bullet->body;
        delete m_Bullet;
    }
    btAlignedFree(m_Motion);
    btAlignedFree(m_Separation);
    if (m_Fabric != nullptr)
        m_Fabric->release();
}

// The cloth must leave its scene before it is deleted, or the scene's list and Bullet's world
// would keep pointers to freed memory.
void Cloth::release()
{
    if (m_Scene != nullptr)
        m_Scene->removeCloth(*this);
    delete this;
}

// Writes getNbParticles entries of the fabric into out, positions in the cloth's frame and weights
// as inverse masses.
void Cloth::getParticles(ClothParticle* out) const
{
    const btSoftBody& body = *m_Bullet->body;
    for (uint32_t i = 0; i < m_ParticleCount; ++i)
        out[i] = ClothParticle{FromBullet(body.m_nodes[int(i)].m_x), float(body.m_nodes[int(i)].m_im)};
}

// Both arrays are in the cloth's frame and hold one entry per particle. Without previous positions
// the particles start at rest.
void Cloth::setParticles(const ClothParticle* current, const ClothParticle* previous)
{
    btSoftBody& body = *m_Bullet->body;
    for (uint32_t i = 0; i < m_ParticleCount; ++i)
    {
        btSoftBody::Node& node = body.m_nodes[int(i)];
        node.m_x = ToBullet(current[i].pos);
        node.m_q = previous != nullptr ? ToBullet(previous[i].pos) : node.m_x;
        // The velocity is implied by the two positions and the last step's length: a distance of
        // 0.1 over a step of 0.02 gives 5.
        node.m_v = (node.m_x - node.m_q) / m_Bullet->lastDt;
        node.m_im = std::max(current[i].invWeight, 0.0f);
    }
    // Bullet caches values per link that depend on the inverse masses just written; the flag makes
    // it compute them again at the next step.
    body.m_bUpdateRtCst = true;
}

// A jump: pose and target change together, so the next Step sees no movement and the particles are
// carried along without inertia. Use setTargetPose for movement the cloth should feel.
void Cloth::setGlobalPose(const Transform& pose)
{
    if (!IsFinite(pose))
    {
        ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "Cloth::setGlobalPose: the pose is not finite");
        return;
    }
    m_Pose = pose;
    m_Target = pose;
}

// Takes effect in the next Step, which moves the frame here and applies the inertia scale to the
// difference.
void Cloth::setTargetPose(const Transform& pose)
{
    if (!IsFinite(pose))
    {
        ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "Cloth::setTargetPose: the pose is not finite");
        return;
    }
    m_Target = pose;
}

// The frequency is in solver iterations per second of simulated time; Step turns it into a count
// for its dt.
void Cloth::setSolverFrequency(float frequency)
{
    if (!std::isfinite(frequency) || frequency <= 0.0f)
    {
        ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "Cloth::setSolverFrequency: %g is not above 0", frequency);
        return;
    }
    m_SolverFrequency = frequency;
}

void Cloth::setDampingCoefficient(float damping)
{
    m_Bullet->body->m_cfg.kDP = std::clamp(damping, 0.0f, 1.0f);
}

float Cloth::getDampingCoefficient() const
{
    return float(m_Bullet->body->m_cfg.kDP);
}

// Kept in Bullet's own configuration, where Project reads it for the kit's spheres and capsules.
void Cloth::setFrictionCoefficient(float friction)
{
    m_Bullet->body->m_cfg.kDF = std::clamp(friction, 0.0f, 1.0f);
}

float Cloth::getFrictionCoefficient() const
{
    return float(m_Bullet->body->m_cfg.kDF);
}

void Cloth::setStretchStiffness(ClothPhase phase, float stiffness)
{
    if (phase >= kClothPhaseCount)
        return;
    // Bullet divides by the stiffness: keep it off zero.
    m_Bullet->materials[phase]->m_kLST = std::clamp(stiffness, 1e-4f, 1.0f);
    // The stiffness is part of Bullet's cached link values, so they have to be computed again.
    m_Bullet->body->m_bUpdateRtCst = true;
}

float Cloth::getStretchStiffness(ClothPhase phase) const
{
    return phase < kClothPhaseCount ? float(m_Bullet->materials[phase]->m_kLST) : 0.0f;
}

// Replaces the stored array by a copy; a null source just removes it. The old array is freed
// first, so source must not point into it, and after a failed allocation the cloth has no
// constraints of that kind.
static bool ReplaceSpheres(ClothSphere*& target, const ClothSphere* source, uint32_t count)
{
    btAlignedFree(target);
    target = nullptr;
    if (source == nullptr)
        return true;
    target = CopyArray(source, count);
    if (target == nullptr)
        ReportError(kErrorOutOfMemory, __FILE__, __LINE__, "Cloth: out of memory for constraints");
    return target != nullptr;
}

void Cloth::setMotionConstraints(const ClothSphere* constraints)
{
    ReplaceSpheres(m_Motion, constraints, m_ParticleCount);
}

// Returns false and leaves out untouched when no motion constraints are set; otherwise out needs
// room for one sphere per particle.
bool Cloth::getMotionConstraints(ClothSphere* out) const
{
    if (m_Motion == nullptr)
        return false;
    std::copy(m_Motion, m_Motion + m_ParticleCount, out);
    return true;
}

void Cloth::setSeparationConstraints(const ClothSphere* constraints)
{
    ReplaceSpheres(m_Separation, constraints, m_ParticleCount);
}

// The spheres are in the cloth's frame, like the particles. Capsules refer to spheres by index, so
// those that still fit now follow the new spheres at the same indices.
bool Cloth::setCollisionSpheres(const ClothSphere* spheres, uint32_t count)
{
    if (count > kMaxCollisionSpheres || (count > 0 && spheres == nullptr))
    {
        ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "Cloth::setCollisionSpheres: %u spheres, at most %u",
                    count, kMaxCollisionSpheres);
        return false;
    }
    std::copy(spheres, spheres + count, m_Spheres);
    m_SphereCount = count;
    // Capsules of spheres that are gone are dropped.
    uint32_t kept = 0;
    // Packs the surviving pairs to the front in place; kept is at most c, so no unread pair is
    // overwritten. Going from 3 spheres to 2 keeps capsule 0-1 and drops 1-2.
    for (uint32_t c = 0; c < m_CapsuleCount; ++c)
        if (m_Capsules[c * 2] < count && m_Capsules[c * 2 + 1] < count)
        {
            m_Capsules[kept * 2] = m_Capsules[c * 2];
            m_Capsules[kept * 2 + 1] = m_Capsules[c * 2 + 1];
            ++kept;
        }
    m_CapsuleCount = kept;
    return true;
}

// Joins two spheres already set, so setCollisionSpheres has to come first. The pair is stored as
// two neighbouring indices and shares the spheres' limit on its number.
bool Cloth::addCollisionCapsule(uint32_t first, uint32_t second)
{
    if (first >= m_SphereCount || second >= m_SphereCount || first == second || m_CapsuleCount >= kMaxCollisionSpheres)
    {
        ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "Cloth::addCollisionCapsule: spheres %u and %u are not valid",
                    first, second);
        return false;
    }
    m_Capsules[m_CapsuleCount * 2] = first;
    m_Capsules[m_CapsuleCount * 2 + 1] = second;
    ++m_CapsuleCount;
    return true;
}

Bounds Cloth::getWorldBounds(float inflation) const
{
    const btTransform pose(ToBullet(m_Pose.q), ToBullet(m_Pose.p));
    // Starts inside out, so the first particle sets both corners. A fabric has at least one
    // particle, so the box ends up valid.
    btVector3 minimum(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
    btVector3 maximum = -minimum;
    const btSoftBody& body = *m_Bullet->body;
    for (int i = 0; i < body.m_nodes.size(); ++i)
    {
        const btVector3 x = pose * body.m_nodes[i].m_x;
        minimum.setMin(x);
        maximum.setMax(x);
    }
    const btVector3 centre = (minimum + maximum) * 0.5f;
    // Inflation multiplies the half size and is not a margin: 1 gives the exact box, and with 1.5
    // an extent from -1 to 3 becomes -2 to 4.
    const btVector3 extent = (maximum - minimum) * 0.5f * inflation;
    return Bounds{FromBullet(centre - extent), FromBullet(centre + extent)};
}

// Runs before Bullet's step, for awake cloths. The frame jumps to its target at once, and the
// particles' local coordinates are adjusted to make up for it.
void Cloth::Step(float dt, const Vec3& worldGravity)
{
    const btTransform from(ToBullet(m_Pose.q), ToBullet(m_Pose.p));
    const btTransform to(ToBullet(m_Target.q), ToBullet(m_Target.p));
    m_Pose = m_Target;
    btSoftBody& body = *m_Bullet->body;
    // At scale 0 the particles keep their local coordinates and move rigidly with the frame; at
    // scale 1 free ones keep their place in the world.
    if (m_InertiaScale > 0.0f && !(from == to))
    {
        // The frame moved: free particles keep that share of their world positions and velocities.
        const btTransform delta = to.inverse() * from;
        for (int i = 0; i < body.m_nodes.size(); ++i)
        {
            btSoftBody::Node& node = body.m_nodes[i];
            if (node.m_im <= 0.0f)
                continue;
            // delta maps old local coordinates to the new ones of the same world point. If the
            // frame moves by 1 along x with scale 0.25, a particle at local 0 goes to -0.25 and so
            // moves 0.75 in the world. Fixed particles were skipped and follow the frame fully.
            node.m_x += (delta * node.m_x - node.m_x) * m_InertiaScale;
            node.m_q += (delta * node.m_q - node.m_q) * m_InertiaScale;
            node.m_v += (delta.getBasis() * node.m_v - node.m_v) * m_InertiaScale;
        }
    }
    const btQuaternion rotation = ToBullet(m_Pose.q);
    const btVector3 gravity = m_GravityEnabled ? ToBullet(worldGravity) : btVector3(0, 0, 0);
    // Bullet solves in the cloth's frame, so the world acceleration is turned by the inverse
    // rotation. The external acceleration still applies when gravity is off.
    m_Bullet->info.m_gravity = quatRotate(rotation.inverse(), gravity + ToBullet(m_ExternalAcceleration));
    // Rounded up and at least one: 100 per second with a step of 0.025 is 2.5, so 3 iterations.
    body.m_cfg.piterations = std::max(1, int(std::ceil(m_SolverFrequency * dt)));
    m_Bullet->lastDt = dt;
}

// Runs after Bullet's step and moves particles directly. The order sets the priority: tethers,
// motion, separation, spheres, then capsules, so a later rule can override an earlier one and
// colliders have the last word.
void Cloth::Project(float dt)
{
    btSoftBody& body = *m_Bullet->body;
    const ClothTether* tethers = m_Fabric->getTethers();
    if (m_TetherScale > 0.0f)
        for (uint32_t t = 0; t < m_Fabric->getNbTethers(); ++t)
        {
            // Limits the distance to the anchor without waiting for the links to pass the pull
            // along one by one, which keeps long cloth from stretching when iterations are few.
            btSoftBody::Node& node = body.m_nodes[tethers[t].particle];
            ProjectSphere(node.m_x, body.m_nodes[tethers[t].anchor].m_x, tethers[t].length * m_TetherScale, true);
        }
    const btScalar friction = body.m_cfg.kDF;
    float fastest = 0.0f;
    for (uint32_t i = 0; i < m_ParticleCount; ++i)
    {
        btSoftBody::Node& node = body.m_nodes[int(i)];
        if (node.m_im <= 0.0f)
            continue;
        // Radius 0 pins the particle to the centre. A negative one is raised to 0, as it would
        // otherwise throw the particle to the far side of the centre.
        if (m_Motion != nullptr)
            ProjectSphere(node.m_x, ToBullet(m_Motion[i].pos), std::max(m_Motion[i].radius, 0.0f), true);
        // The particle is kept outside this sphere; with a radius of 0 or less it has no effect.
        if (m_Separation != nullptr)
            ProjectSphere(node.m_x, ToBullet(m_Separation[i].pos), m_Separation[i].radius, false);
        for (uint32_t s = 0; s < m_SphereCount; ++s)
        {
            const btVector3 centre = ToBullet(m_Spheres[s].pos);
            if (ProjectSphere(node.m_x, centre, m_Spheres[s].radius, false) && friction > 0.0f)
                ApplyFriction(node.m_x, node.m_q, centre, friction);
        }
        for (uint32_t c = 0; c < m_CapsuleCount; ++c)
        {
            const ClothSphere& a = m_Spheres[m_Capsules[c * 2]];
            const ClothSphere& b = m_Spheres[m_Capsules[c * 2 + 1]];
            const btVector3 pa = ToBullet(a.pos), axis = ToBullet(b.pos) - pa;
            const btScalar length2 = axis.length2();
            // The nearest point on the axis as a share from 0 to 1; clamping it gives the capsule
            // its round ends. If the spheres coincide there is no axis to divide by, and the first
            // sphere is used.
            const btScalar along = length2 > SIMD_EPSILON ? btClamped((node.m_x - pa).dot(axis) / length2, btScalar(0), btScalar(1)) : 0;
            const btVector3 centre = pa + axis * along;
            // The radius changes evenly along the axis: between radii 1 and 3, halfway gives 2.
            if (ProjectSphere(node.m_x, centre, a.radius + (b.radius - a.radius) * along, false) && friction > 0.0f)
                ApplyFriction(node.m_x, node.m_q, centre, friction);
        }
        // Taken from where the particle ended after the pushes, with m_q its position before the
        // step, so that it does not carry the speed that drove it into a collider into the next
        // step.
        node.m_v = (node.m_x - node.m_q) / dt;
        fastest = std::max(fastest, float(node.m_v.length()));
    }
    // The fastest free particle decides, so one moving corner keeps the whole cloth awake. With a
    // sleep velocity of 0 this test does not put a cloth to sleep.
    if (fastest < m_SleepVelocity)
        m_Sleeping = true;
}

// The order of the members matters: the dispatcher and the world are built from the addresses of
// those above them, and destruction in reverse takes the world down first.
struct ClothScene::BulletParts : KitObject
{
    btSoftBodyRigidBodyCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btSoftRigidDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
};

ClothScene* ClothScene::create(const Vec3& gravity)
{
    if (!IsFinite(gravity))
    {
        ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "ClothScene::create: gravity is not finite");
        return nullptr;
    }
    ClothScene* scene = new ClothScene();
    BulletParts* parts = scene != nullptr ? new BulletParts() : nullptr;
    if (parts == nullptr)
    {
        delete scene;
        ReportError(kErrorOutOfMemory, __FILE__, __LINE__, "ClothScene::create: out of memory");
        return nullptr;
    }
    scene->m_Bullet = parts;
    scene->m_Gravity = gravity;
    // Gravity reaches a cloth through its own world info, turned into its frame by Step, so the
    // world itself has none.
    parts->world.setGravity(btVector3(0, 0, 0));
    return scene;
}

ClothScene::~ClothScene()
{
    delete m_Bullet;
    btAlignedFree(m_Cloths);
}

// Cloths must be removed or released first, because they hold pointers to this scene and its
// Bullet parts.
bool ClothScene::release()
{
    if (m_ClothCount > 0)
    {
        ReportError(kErrorInvalidOperation, __FILE__, __LINE__, "ClothScene::release: %u cloths are still in the scene", m_ClothCount);
        return false;
    }
    delete this;
    return true;
}

bool ClothScene::addCloth(Cloth& cloth)
{
    if (cloth.m_Scene != nullptr)
    {
        ReportError(kErrorInvalidOperation, __FILE__, __LINE__, "ClothScene::addCloth: the cloth is already in a scene");
        return false;
    }
    if (m_ClothCount == m_ClothCapacity)
    {
        // Grows from 0 to 8, then doubles. This happens before the cloth or the world is touched,
        // so a failed allocation leaves the scene as it was.
        const uint32_t capacity = std::max(8u, m_ClothCapacity * 2);
        Cloth** grown = static_cast<Cloth**>(btAlignedAlloc(sizeof(Cloth*) * capacity, 16));
        if (grown == nullptr)
        {
            ReportError(kErrorOutOfMemory, __FILE__, __LINE__, "ClothScene::addCloth: out of memory");
            return false;
        }
        std::copy(m_Cloths, m_Cloths + m_ClothCount, grown);
        btAlignedFree(m_Cloths);
        m_Cloths = grown;
        m_ClothCapacity = capacity;
    }
    m_Cloths[m_ClothCount++] = &cloth;
    cloth.m_Scene = this;
    // The body reaches the broadphase and dispatcher through its world info, so both are set to
    // this scene's before the body joins the world.
    cloth.m_Bullet->info.m_broadphase = &m_Bullet->broadphase;
    cloth.m_Bullet->info.m_dispatcher = &m_Bullet->dispatcher;
    m_Bullet->world.addSoftBody(cloth.m_Bullet->body);
    return true;
}

bool ClothScene::removeCloth(Cloth& cloth)
{
    Cloth** end = m_Cloths + m_ClothCount;
    Cloth** found = std::find(m_Cloths, end, &cloth);
    if (found == end)
    {
        ReportError(kErrorInvalidOperation, __FILE__, __LINE__, "ClothScene::removeCloth: the cloth is not in this scene");
        return false;
    }
    // Closes the gap by shifting the later cloths down, which keeps their order.
    std::copy(found + 1, end, found);
    --m_ClothCount;
    m_Bullet->world.removeSoftBody(cloth.m_Bullet->body);
    cloth.m_Scene = nullptr;
    return true;
}

// Fills at most bufferSize entries and returns how many were written.
uint32_t ClothScene::getCloths(Cloth** buffer, uint32_t bufferSize) const
{
    const uint32_t count = std::min(bufferSize, m_ClothCount);
    std::copy(m_Cloths, m_Cloths + count, buffer);
    return count;
}

// Steps all awake cloths by dt, or returns false and changes nothing when dt is not finite and
// above 0.
bool ClothScene::simulate(float dt)
{
    if (!std::isfinite(dt) || dt <= 0.0f)
    {
        ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "ClothScene::simulate: dt %g is not above 0", dt);
        return false;
    }
    btSoftRigidDynamicsWorld& world = m_Bullet->world;
    // Sleeping cloths sit out the step; Bullet steps every body it holds.
    for (uint32_t i = 0; i < m_ClothCount; ++i)
    {
        Cloth& cloth = *m_Cloths[i];
        // Put back after the step, so between calls the world holds the bodies of sleeping cloths
        // too and removeCloth works the same for both. Such a cloth gets neither Step nor Project,
        // so its pose and particles stay as they are.
        if (cloth.m_Sleeping)
            world.removeSoftBody(cloth.m_Bullet->body);
        else
            cloth.Step(dt, m_Gravity);
    }
    // Zero substeps makes Bullet take a single step of exactly dt, matching the dt that Step and
    // Project use, instead of saving up time for fixed steps.
    world.stepSimulation(dt, 0, dt);
    for (uint32_t i = 0; i < m_ClothCount; ++i)
    {
        Cloth& cloth = *m_Cloths[i];
        // Project can put its own cloth to sleep, but that cloth has then passed this test, so the
        // bodies added here are the ones taken out above.
        if (cloth.m_Sleeping)
            world.addSoftBody(cloth.m_Bullet->body);
        else
            cloth.Project(dt);
    }
    return true;
}
} // namespace PhysicsKit

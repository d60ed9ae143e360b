#pragma once

// PhysicsKit cooking: turns points and triangles into the kit's cooked mesh bytes.

#include <cstdint>

#include "Platform/PhysicsKit/Foundation.h"
#include "Platform/PhysicsKit/Meshes.h"

namespace PhysicsKit
{
struct CookingParams
{
    explicit CookingParams(const TolerancesScale& scale) : scale(scale) {}
    uint32_t targetPlatform = 0;
    float skinWidth = 0.025f;
    float areaTestEpsilon = 0.06f;
    bool suppressTriangleMeshRemapTable = false;
    bool buildTriangleAdjacencies = false;
    TolerancesScale scale;
    uint32_t meshPreprocessParams = 0;
    float meshWeldTolerance = 0.0f;
    uint32_t meshCookingHint = 0;
    float meshSizePerformanceTradeOff = 0.55f;
};

// Holds the cooking parameters and cooks meshes into the kit's own byte format, which
// Physics::createConvexMesh and createTriangleMesh read back.
class Cooking : public KitObject
{
public:
    static Cooking* create(uint32_t version, Foundation& foundation, const CookingParams& params);
    void release();
    const CookingParams& getParams() const { return m_Params; }
    void setParams(const CookingParams& params) { m_Params = params; }
    // The hull of the points (false, reported, for fewer than 4 finite points or a flat hull).
    bool cookConvexMesh(const ConvexMeshDesc& desc, OutputStream& stream) const;
    // Degenerate triangles are dropped; an index outside the points refuses the mesh.
    bool cookTriangleMesh(const TriangleMeshDesc& desc, OutputStream& stream) const;

private:
    explicit Cooking(const CookingParams& params) : m_Params(params) {}
    ~Cooking() = default;
    CookingParams m_Params;
};
} // namespace PhysicsKit

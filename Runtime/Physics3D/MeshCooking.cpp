/*
 * Turns an engine mesh into a cooked collision mesh in a kit output stream. CookCollisionMesh has
 * ExtractCollisionData join the submeshes into one triangle list with duplicate positions merged,
 * then bakes in the scale and hands the result to the kit as bare points or as indexed triangles.
 * One unusable submesh fails the whole mesh: the reason is logged with the mesh's description and
 * nothing is written to the stream.
 */
#include "Runtime/Physics3D/MeshCooking.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Math/VertexWelding.h"
#include "Runtime/CoreServices/Utilities/StringConversions.h"
#include "Runtime/CoreServices/Utilities/StringUtilities.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/VertexData/TriangleStrips.h"
#include "Runtime/ObjectModel/GameObjectUtilityFind.h"
#include "Runtime/Physics3D/KitMath.h"
#include "Runtime/Physics3D/PhysicsManager.h"

namespace
{
// The values are compared with the topology number in a submesh record, so they must not be
// renumbered.
enum Topology
{
    kTriangles = 0,
    kTriangleStrip = 1,
    kQuads = 2,
    kLines = 3,
    kLineStrip = 4,
    kPoints = 5
};

const char* TopologyName(int topology)
{
    switch (topology)
    {
        case kQuads:
            return "Quads";
        case kLines:
            return "Lines";
        case kLineStrip:
            return "LineStrip";
        case kPoints:
            return "Points";
        case kTriangles:
            return "Triangles";
        case kTriangleStrip:
            return "TriangleStrip";
        default:
            return "Unknown type";
    }
}

void LogMeshError(const Mesh& mesh, const std::string& message)
{
    const std::string text(ConcatWithSeparator(message, " ", MeshDescriptionForMessage(mesh)));
    ErrorStringObject(text.c_str(), mesh.GetInstanceID());
}
} // namespace

std::string MeshAssetPathForMessage(const Mesh* mesh)
{
    // The asset path is empty in the player.
    return mesh != nullptr ? "Mesh asset path \"\"" : "";
}

std::string MeshDescriptionForMessage(const Mesh& mesh)
{
    const std::string path = GetHierarchyPathForMessage(const_cast<Mesh*>(&mesh));
    const std::string located(ConcatWithSeparator(path, ", ", MeshAssetPathForMessage(&mesh)));
    // For a path of A/B and a mesh named Rock the text reads: A/B, Mesh asset path "" Mesh name
    // "Rock".
    return std::string(ConcatWithSeparator(located, " ", std::string("Mesh name \"") + mesh.GetName() + "\""));
}

bool ExtractCollisionData(const Mesh& mesh, CollisionMeshData& data)
{
    // An empty mesh fails without a message, unlike the cases below. After a false return data may
    // be partly filled and must not be used.
    if (mesh.GetVertexCount() == 0)
        return false;
    if (!mesh.IsReadable())
    {
        LogMeshError(mesh, "CollisionMeshData couldn't be created because the mesh has been marked as non-accessible.");
        return false;
    }
    data.vertices.resize(mesh.GetVertexCount());
    mesh.GetVertices(data.vertices.data());
    data.indices.clear();
    for (uint32_t subMesh = 0; subMesh < mesh.GetSubMeshCountUnsigned(); ++subMesh)
    {
        const SubMesh& record = mesh.GetSubMeshRecord(int(subMesh));
        // A submesh with an index count of 0 needs no index data and adds nothing, but its
        // topology is still checked below.
        const uint16_t* indices = record.indexCount != 0 ? mesh.GetSubMeshIndexData(int(subMesh)) : nullptr;
        if (indices == nullptr && record.indexCount != 0)
        {
            LogMeshError(mesh, Format("Failed getting triangles. Submesh %u has no indices.", subMesh));
            return false;
        }
        if (record.topology == kTriangles)
        {
            data.indices.insert(data.indices.end(), indices, indices + record.indexCount);
            continue;
        }
        if (record.topology == kTriangleStrip)
        {
            const size_t first = data.indices.size();
            // The list must grow by the room DestripifyInto fills; a strip of 5 distinct indices
            // makes 3 triangles and so takes 9 entries.
            data.indices.resize(first + 3 * size_t(CountTrianglesInStrip(indices, record.indexCount)));
            DestripifyInto(indices, record.indexCount, data.indices.data() + first);
            continue;
        }
        const std::string hint = record.topology == kQuads
                                     ? " Please make sure you have unchecked \"Keep Quads\" on your model's Import Settings."
                                     : "";
        LogMeshError(mesh, Format("Failed to extract collision data: Submesh %u uses unsupported primitive type \"%s\". "
                                  "Please use either \"%s\" or \"%s\".",
                                  subMesh, TopologyName(record.topology), "TriangleStrip", "Triangles") +
                               hint);
        return false;
    }
    // Merging waits until the submeshes are all gathered, so positions repeated across submeshes
    // are merged too.
    MergeDuplicateVertexPositions(data.vertices, data.indices, data.remap);
    return true;
}

bool CookCollisionMesh(const Mesh& mesh, bool convex, const Matrix4x4f& scale, int transformType, PhysicsKit::OutputStream& stream)
{
    PhysicsKit::Cooking* cooking = GetPxCooking();
    CollisionMeshData data;
    if (cooking == nullptr || !ExtractCollisionData(mesh, data))
        return false;
    // Type 0 leaves the vertices as extracted, and the matrix is not read.
    if (transformType != 0)
    {
        for (Vector3f& vertex : data.vertices)
            vertex = scale.MultiplyPoint3(vertex);
    }
    static_assert(sizeof(Vector3f) == sizeof(PhysicsKit::Vec3));
    const auto* points = reinterpret_cast<const PhysicsKit::Vec3*>(data.vertices.data());
    // The hull is made from the points alone. The indices go unused, yet a submesh of lines has
    // already made ExtractCollisionData refuse the mesh.
    if (convex)
    {
        PhysicsKit::ConvexMeshDesc desc;
        desc.points = points;
        desc.pointCount = uint32_t(data.vertices.size());
        desc.vertexLimit = 256;
        return cooking->cookConvexMesh(desc, stream);
    }
    PhysicsKit::TriangleMeshDesc desc;
    desc.points = points;
    desc.pointCount = uint32_t(data.vertices.size());
    desc.triangles = data.indices.data();
    // Three indices make a triangle, so 12 indices give a count of 4. The 16-bit flag has to match
    // the element type of data.indices.
    desc.triangleCount = uint32_t(data.indices.size() / 3);
    desc.flags = PhysicsKit::kMesh16BitIndices | ((transformType & 0x4) != 0 ? PhysicsKit::kMeshFlipNormals : 0u);
    return cooking->cookTriangleMesh(desc, stream);
}

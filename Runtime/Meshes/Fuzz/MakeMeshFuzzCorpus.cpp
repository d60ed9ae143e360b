// Writes the seed corpus of MeshReadFuzz with the engine's own writer: a plain mesh with two
// sub-meshes, a skin, bind poses and a blend shape; the same mesh packed at level 2; and a mesh
// stored in an older layout (version 5 with separate vertex arrays, sub-meshes of version 1).
// Usage: MakeMeshFuzzCorpus <directory>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/Meshes/Fuzz/OldSubMesh.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Serialization/SerializedFileWriter.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

namespace
{
// The fields an old file stores, in its order.
struct OldMesh
{
    std::string name = "old";
    // In OldSubMesh's field order: first byte 0, three indices, the strip flag set, first vertex 0
    // and three vertices. A strip of three indices is a single triangle.
    std::vector<OldSubMesh<true>> subMeshes = {OldSubMesh<true>{0, 3, 1, 0, 3}};
    // Three 16-bit indices, low byte first: 0, 1 and 2. Together they are the six bytes that the
    // sub-mesh's index count of 3 covers.
    std::vector<uint8_t> indices = {0, 0, 1, 0, 2, 0};
    std::vector<Vector3f> vertices = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    // Two entries here and one colour below stand against three vertices, so the stored arrays
    // differ in length and a reader has to check each against the vertex count.
    std::vector<Vector2f> uv = {Vector2f(0, 0), Vector2f(1, 0)};
    std::vector<Vector3f> normals = {Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1)};
    std::vector<ColorRGBA32> colors = {ColorRGBA32(255, 0, 0, 255)};

    static const char* GetTypeString() { return "Mesh"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "m_Name", 1);
        // Applies to the mesh record; the sub-meshes transferred next set their own version 1 in
        // OldSubMesh.
        transfer.SetVersion(5);
        transfer.Transfer(subMeshes, "m_SubMeshes", 1);
        transfer.Transfer(indices, "m_IndexBuffer", 1);
        // A byte array can end at any offset, so the stream is padded before the float arrays
        // start.
        transfer.Align();
        transfer.Transfer(vertices, "m_Vertices", 1);
        transfer.Transfer(uv, "m_UV", 1);
        transfer.Transfer(normals, "m_Normals", 1);
        transfer.Transfer(colors, "m_Colors", 1);
    }
};

// Builds the mesh that both current-layout seeds share. The caller owns it and has to destroy it
// with DestroySingleObject.
Mesh* MakeMesh()
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    mesh->SetName("seed");
    // The vertex storage must be sized, with these channels in its mask, before the strided
    // channels below are taken, as they write straight into it.
    mesh->ResizeVertices(4, 1u | 1u << kShaderChannelNormal | 1u << kShaderChannelColor | 1u << kShaderChannelTexCoord0);
    const StridedChannel<Vector3f> positions = mesh->GetStridedChannel<Vector3f>(kShaderChannelVertex, kChannelFormatFloat, 3);
    const StridedChannel<Vector3f> normals = mesh->GetStridedChannel<Vector3f>(kShaderChannelNormal, kChannelFormatFloat, 3);
    const StridedChannel<ColorRGBA32> colors = mesh->GetStridedChannel<ColorRGBA32>(kShaderChannelColor, kChannelFormatColor, 4);
    const StridedChannel<Vector2f> uvs = mesh->GetStridedChannel<Vector2f>(kShaderChannelTexCoord0, kChannelFormatFloat, 2);
    for (uint32_t v = 0; v < 4; ++v)
    {
        // The low bit of v gives x and the next bit y, so the four vertices are the corners of a
        // square, raised by half a unit each: vertex 3 lies at (1, 1, 1.5).
        positions.At(v) = Vector3f(float(v & 1), float(v >> 1), 0.5f * float(v));
        normals.At(v) = Vector3f(0, 0, -1);
        // Red runs 0, 60, 120, 180, which stays within a byte.
        colors.At(v) = ColorRGBA32(uint8_t(60 * v), 255, 0, 255);
        uvs.At(v) = Vector2f(float(v & 1), float(v >> 1));
    }
    // Both sub-meshes must exist before SetIndices16 fills numbers 0 and 1.
    mesh->SetSubMeshCount(2, false);
    const uint16_t triangles[] = {0, 1, 2};
    const uint16_t strip[] = {1, 2, 3, 0};
    mesh->SetIndices16(triangles, 3, 0, kPrimitiveTriangles);
    // Four strip indices make two triangles, over vertices 1, 2, 3 and 2, 3, 0, so the seed holds
    // both a list and a strip topology.
    mesh->SetIndices16(strip, 4, 1, kPrimitiveTriangleStrip);
    // Each vertex's weights add up to 1, and vertex 1 is shared evenly by two bones. The bone
    // indices stay at 0 and 1 because two bind poses are set below.
    const BoneInfluence4 skin[4] = {{{1, 0, 0, 0}, {0, 0, 0, 0}}, {{0.5f, 0.5f, 0, 0}, {0, 1, 0, 0}}, {{1, 0, 0, 0}, {1, 0, 0, 0}}, {{1, 0, 0, 0}, {1, 0, 0, 0}}};
    mesh->SetBoneWeights(skin, 4);
    Matrix4x4f poses[2];
    poses[0].SetIdentity();
    poses[1].SetIdentity();
    // Makes the second pose differ from the identity.
    poses[1][13] = 2;
    mesh->SetBindPoses(poses, 2);
    BlendShapeData& shapes = mesh->GetBlendShapes();
    shapes.vertices.push_back(BlendShapeVertex{Vector3f(0, 0, 1), Vector3f(), Vector3f(), 2});
    shapes.shapes.push_back(MeshBlendShape{0, 1, false, false});
    shapes.channels.emplace_back();
    shapes.channels.back().name.Assign("bulge", kMemGeometry);
    shapes.channels.back().frameCount = 1;
    shapes.fullWeights.push_back(100);
    mesh->RecalculateBounds();
    return mesh;
}

// Writes a mesh through its own write pass, as a serialized file stores it.
struct MeshWrite
{
    Mesh& mesh;
    void Transfer(NativeStreamWriter& writer) { mesh.TransferWrite(writer); }
};

// Records the layout of value by running its own transfer code against a TypeTreeBuilder. The root
// is named "Mesh" for both kinds of value, so the old layout is stored under the current type's
// name.
template<class T>
TypeTree BuildTree(T& value)
{
    TypeTree tree;
    TypeTreeBuilder builder(0, tree, &value, sizeof(T));
    builder.BeginTransfer("Base", "Mesh", &value, 0);
    // A real Mesh goes through TransferTypeTree; OldMesh is no Object and has just the Transfer
    // template. The test must be constexpr, since the branch not taken would not compile for the
    // other type.
    if constexpr (std::is_base_of_v<Object, T>)
        value.TransferTypeTree(builder);
    else
        value.Transfer(builder);
    builder.EndTransfer();
    return tree;
}

bool Write(const SerializedFileWriter& writer, const std::string& path)
{
    if (writer.WriteToFile(path.c_str()))
        return true;
    fprintf(stderr, "could not write %s\n", path.c_str());
    return false;
}
} // namespace

// Returns 0 when all three files were written, 1 when at least one failed and 2 for wrong usage.
int main(int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: %s <directory>\n", argv[0]);
        return 2;
    }
    const std::string directory = argv[1];
    RuntimeInitCallbacks::ExecuteInitializations();
    // The class has to be registered and initialised before MakeMesh asks Object::Produce for one.
    Object::RegisterClassCallbacks(Mesh::kClassID, &Mesh::RegisterClass, nullptr, nullptr, nullptr);
    Object::InitializeAllClasses();

    bool written = true;
    Mesh* mesh = MakeMesh();
    // Built once and used for both files below: the compression level changes the stored values,
    // while the tree they are described by stays the same.
    TypeTree tree = BuildTree(*mesh);
    for (int level : {0, 2})
    {
        mesh->SetMeshCompression(uint8_t(level));
        SerializedFileWriter writer;
        writer.AddType(Mesh::kClassID, &tree);
        MeshWrite write{*mesh};
        writer.AddObject(1, Mesh::kClassID, Mesh::kClassID, write);
        // The call stands on the right of &=, which does not short-circuit, so a failed file is
        // reported and the remaining ones are still tried.
        written &= Write(writer, directory + (level == 0 ? "/plain" : "/compressed"));
    }
    // Has to wait until both files are written, because MeshWrite holds a reference to the mesh.
    DestroySingleObject(mesh);
    OldMesh old;
    TypeTree oldTree = BuildTree(old);
    SerializedFileWriter writer;
    writer.AddType(Mesh::kClassID, &oldTree);
    // Stored under Mesh's class ID with the old tree, so a reader treats the object as a Mesh
    // whose layout differs from its own.
    writer.AddObject(1, Mesh::kClassID, Mesh::kClassID, old);
    written &= Write(writer, directory + "/old-layout");
    RuntimeInitCallbacks::ExecuteCleanup();
    return written ? 0 : 1;
}

/*
 * Turns the mesh fields of a parsed source block into plain vertex arrays and then writes those
 * arrays into an engine mesh. ReadMeshSource sorts the fields, hands lists to the small readers or
 * a primitive's name to the shape generators, and checks explicit geometry as a whole once the
 * last field is read. ApplyMeshSource runs afterwards on the filled source: it sets the skin,
 * sizes the vertex layout, copies the vertices and sets the sub-meshes. It relies on the
 * per-vertex counts and bone indices checked while reading, but checks the triangle indices
 * itself. Failures come back as false with a message, and the two main functions add a line.
 */
#include "Tools/BundleBuilder/MeshSource.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <zlib.h>

#include "Runtime/CoreServices/Math/HalfFloat.h"
#include "Runtime/Meshes/Mesh.h"

namespace
{
// A list of tuples of count finite numbers each.
template<class Value>
bool ReadTupleList(const SourceField& field, size_t count, std::vector<Value>& out, std::string& error)
{
    // Built up front because every failure below, from a wrong kind to a number out of range,
    // gives this same message.
    const std::string shape = "'" + field.name + "' takes a list of tuples of " + std::to_string(count) + " numbers";
    if (field.value.kind != SourceValue::kList)
        return error = shape, false;
    // The list replaces what out held, so a field given twice keeps its last list. An empty list
    // is accepted and leaves out empty, which the later checks can't tell from a field that was
    // not given.
    out.resize(field.value.items.size());
    for (size_t i = 0; i < out.size(); ++i)
    {
        const SourceValue& tuple = field.value.items[i];
        if (tuple.kind != SourceValue::kTuple || tuple.items.size() != count)
            return error = shape, false;
        // Sixteen is the largest count asked for, by a bind pose; a larger count would write past
        // the array.
        float numbers[16] = {};
        for (size_t k = 0; k < count; ++k)
        {
            char* end = nullptr;
            const std::string& text = tuple.items[k].text;
            // For an item that is not a number, end stays null and the check below fails. A number
            // with trailing characters leaves end before its terminator, and one too large for a
            // float becomes infinite, so both are refused too.
            numbers[k] = tuple.items[k].kind == SourceValue::kNumber ? strtof(text.c_str(), &end) : NAN;
            if (end == nullptr || *end != '\0' || !std::isfinite(numbers[k]))
                return error = shape, false;
        }
        // The tuple is copied as raw bytes, so Value has to be trivially copyable and hold its
        // components as consecutive floats in tuple order, with no more than count of them.
        memcpy(&out[i], numbers, sizeof(Value));
    }
    return true;
}

// A whole number from min to max.
bool ReadInteger(const SourceValue& value, long min, long max, long& out)
{
    // The text has to be consumed to its end, so "3" passes while "3.0" fails at the point. A
    // number too large for long is clamped by strtol and then fails the range check. The result is
    // written even on failure, so callers must not use it then.
    char* end = nullptr;
    out = value.kind == SourceValue::kNumber ? strtol(value.text.c_str(), &end, 10) : 0;
    return end != nullptr && *end == '\0' && out >= min && out <= max;
}

// Sub-meshes are appended to out, unlike the tuple lists, which replace. At least one is required,
// and each needs a non-empty index list; the topology may be left out and is then 0.
bool ReadSubMeshes(const SourceField& field, std::vector<MeshSource::SubMeshSource>& out, std::string& error)
{
    const char shape[] = "'subMeshes' takes a list of { topology = 0 to 5, indices = [whole numbers from 0 to 65535] }";
    if (field.value.kind != SourceValue::kList || field.value.items.empty())
        return error = shape, false;
    for (const SourceValue& item : field.value.items)
    {
        if (item.kind != SourceValue::kStruct)
            return error = shape, false;
        MeshSource::SubMeshSource subMesh;
        // Kept for ApplyMeshSource, which finds bad indices long after the block is read. An item
        // without a line of its own takes the field's.
        subMesh.line = item.line != 0 ? item.line : field.line;
        bool hasIndices = false;
        for (const auto& [name, value] : item.fields)
        {
            // A known name with a bad value fails its condition and falls through to the last
            // branch, so it is refused just as an unknown name is.
            long number = 0;
            if (name == "topology" && ReadInteger(value, 0, 5, number))
                subMesh.topology = int(number);
            else if (name == "indices" && value.kind == SourceValue::kList && !value.items.empty())
            {
                hasIndices = true;
                for (const SourceValue& index : value.items)
                {
                    // The range makes the cast to 16 bits lossless. Whether the vertex exists
                    // can't be checked yet, as the positions may come later in the block.
                    if (!ReadInteger(index, 0, 65535, number))
                        return error = shape, false;
                    subMesh.indices.push_back(uint16_t(number));
                }
            }
            else
                return error = shape, false;
        }
        if (!hasIndices)
            return error = shape, false;
        out.push_back(std::move(subMesh));
    }
    return true;
}
// Unlike sub-meshes, an empty list is fine here. The offsets go through ReadTupleList by way of a
// temporary field that carries the outer field's line; its own message is then replaced by the
// shape of the whole blend shape list.
bool ReadBlendShapes(const SourceField& field, std::vector<MeshSource::BlendShapeSource>& out, std::string& error)
{
    const char shape[] = "'blendShapes' takes a list of { name = \"...\", indices = [vertices], offsets = [(x, y, z), ...] }";
    if (field.value.kind != SourceValue::kList)
        return error = shape, false;
    for (const SourceValue& item : field.value.items)
    {
        if (item.kind != SourceValue::kStruct)
            return error = shape, false;
        MeshSource::BlendShapeSource blendShape;
        for (const auto& [name, value] : item.fields)
        {
            long number = 0;
            if (name == "name" && value.kind == SourceValue::kString && !value.text.empty())
                blendShape.name = value.text;
            else if (name == "indices" && value.kind == SourceValue::kList)
            {
                for (const SourceValue& index : value.items)
                {
                    if (!ReadInteger(index, 0, 65535, number))
                        return error = shape, false;
                    blendShape.indices.push_back(uint32_t(number));
                }
            }
            else if (name != "offsets" || !ReadTupleList(SourceField{name, value, field.line}, 3, blendShape.offsets, error))
                return error = shape, false;
        }
        // Indices and offsets are parallel lists: offset i moves vertex indices[i]. Their sizes
        // can be compared only here, since the two fields may come in either order.
        if (blendShape.name.empty() || blendShape.indices.empty() || blendShape.indices.size() != blendShape.offsets.size())
            return error = shape, false;
        out.push_back(std::move(blendShape));
    }
    return true;
}

// Two triangles, a b c and b d c, share the edge from b to c. Both face along (b - a) x (c - a),
// so the caller picks the side by the order of b and c: corners 0, 1, 2, 3 give 0 1 2 and 1 3 2.
// The source must already have its first sub-mesh.
void AddQuad(MeshSource& source, uint16_t a, uint16_t b, uint16_t c, uint16_t d)
{
    std::vector<uint16_t>& indices = source.subMeshes.front().indices;
    indices.insert(indices.end(), {a, b, c, b, d, c});
}

// Six faces of four corners; each face's axes u, v have u x v along its normal, so the corners
// centre - u - v, centre + u - v, centre - u + v, centre + u + v run outwards.
void MakeCube(float size, MeshSource& source)
{
    // Each face gets four corners of its own, 24 in all, because corners shared between faces
    // could not carry a separate normal for each one.
    const Vector3f x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    const Vector3f faces[6][3] = {{x, y, z}, {-x, z, y}, {y, z, x}, {-y, x, z}, {z, x, y}, {-z, y, x}};
    const float half = 0.5f * size;
    for (const auto& face : faces)
    {
        const uint16_t first = uint16_t(source.positions.size());
        for (int corner = 0; corner < 4; ++corner)
        {
            // Bit 0 of corner picks the side along u and bit 1 the side along v. Corner 2 has su =
            // -1 and sv = 1, so its texture coordinate is (0, 1).
            const float su = (corner & 1) ? 1.0f : -1.0f, sv = (corner & 2) ? 1.0f : -1.0f;
            source.positions.push_back((face[0] + face[1] * su + face[2] * sv) * half);
            source.normals.push_back(face[0]);
            source.uvs.push_back(Vector2f(0.5f * (su + 1.0f), 0.5f * (sv + 1.0f)));
        }
        AddQuad(source, first, uint16_t(first + 1), uint16_t(first + 2), uint16_t(first + 3));
    }
}

// Rings from the top (theta 0) down, each of segments + 1 points; a point's next around (phi) and
// next down (theta) span it outwards.
void MakeSphere(float radius, int segments, MeshSource& source)
{
    // The default of 16 segments gives 8 rings of quads, so 9 rows of 17 points, 153 vertices. The
    // floor of 2 matters only below 4 segments, which MakePrimitiveSource refuses.
    const int rings = std::max(segments / 2, 2);
    const float pi = 3.14159265f;
    for (int ring = 0; ring <= rings; ++ring)
    {
        const float theta = pi * float(ring) / float(rings);
        // The last point of a row repeats the position of the first, so that u can run on to 1 at
        // the seam. Sharing one vertex would squeeze the whole texture backwards into the last
        // quad.
        for (int around = 0; around <= segments; ++around)
        {
            const float phi = 2.0f * pi * float(around) / float(segments);
            const Vector3f normal(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
            source.positions.push_back(normal * radius);
            source.normals.push_back(normal);
            source.uvs.push_back(Vector2f(float(around) / float(segments), 1.0f - float(ring) / float(rings)));
        }
    }
    // Points per row, so a + stride is the point directly below a. In the first and last rings one
    // row collapses into a pole, which leaves one triangle of each quad there without area.
    const int stride = segments + 1;
    for (int ring = 0; ring < rings; ++ring)
        for (int around = 0; around < segments; ++around)
        {
            const int a = ring * stride + around;
            AddQuad(source, uint16_t(a), uint16_t(a + 1), uint16_t(a + stride), uint16_t(a + stride + 1));
        }
}

// A grid in the XZ plane facing +Y: z then x spans each cell upwards.
void MakePlane(float size, int segments, MeshSource& source)
{
    // At 255 segments the grid has 256 x 256 = 65536 points, exactly as many as 16-bit indices can
    // name; this is why MakePrimitiveSource stops there.
    const int stride = segments + 1;
    for (int row = 0; row <= segments; ++row)
        for (int column = 0; column <= segments; ++column)
        {
            const float u = float(column) / float(segments), v = float(row) / float(segments);
            source.positions.push_back(Vector3f((u - 0.5f) * size, 0.0f, (v - 0.5f) * size));
            source.normals.push_back(Vector3f(0, 1, 0));
            source.uvs.push_back(Vector2f(u, v));
        }
    for (int row = 0; row < segments; ++row)
        for (int column = 0; column < segments; ++column)
        {
            const int a = row * stride + column;
            // The point one row on comes before the one a column on, since z x x gives +Y. With 10
            // segments the first cell becomes 0 11 1 and 11 12 1; swapping the two would turn the
            // plane face down.
            AddQuad(source, uint16_t(a), uint16_t(a + stride), uint16_t(a + 1), uint16_t(a + stride + 1));
        }
}

// Runs for unskinned meshes too: the weights and poses are then set with a count of 0 and the
// blend shapes are cleared before those of the source are added.
void ApplySkin(const MeshSource& source, Mesh& mesh)
{
    std::vector<BoneInfluence4> influences(source.boneWeights.size());
    for (size_t v = 0; v < influences.size(); ++v)
    {
        const std::array<float, 4>& weights = source.boneWeights[v];
        // The source interleaves bone and weight, while the mesh takes the weights together and
        // then the bones: (2, 0.75, 5, 0.25) becomes weights 0.75, 0.25, 0, 0 and bones 2, 5, 0,
        // 0. The casts lose nothing, as ReadMeshSource accepts only whole bone numbers.
        influences[v] = BoneInfluence4{{weights[1], weights[3], 0.0f, 0.0f}, {int32_t(weights[0]), int32_t(weights[2]), 0, 0}};
    }
    mesh.SetBoneWeights(influences.data(), uint32_t(influences.size()));
    std::vector<Matrix4x4f> poses(source.bindPoses.size());
    for (size_t bone = 0; bone < poses.size(); ++bone)
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                poses[bone].Get(row, column) = source.bindPoses[bone][size_t(row * 4 + column)];
    mesh.SetBindPoses(poses.data(), uint32_t(poses.size()));
    BlendShapeData& shapes = mesh.GetBlendShapes();
    shapes.Clear();
    for (const MeshSource::BlendShapeSource& blendShape : source.blendShapes)
    {
        MeshBlendShape frame;
        // All shapes share one vertex array, and each frame names its range there. It has to be
        // taken before the loop below appends: shapes of 3 and 5 vertices start at 0 and 3.
        frame.firstVertex = uint32_t(shapes.vertices.size());
        frame.vertexCount = uint32_t(blendShape.indices.size());
        for (size_t i = 0; i < blendShape.indices.size(); ++i)
            shapes.vertices.push_back(BlendShapeVertex{blendShape.offsets[i], Vector3f(0, 0, 0), Vector3f(0, 0, 0), blendShape.indices[i]});
        MeshBlendShapeChannel channel;
        channel.name.Assign(blendShape.name.c_str(), kMemGeometry);
        // Animation curves find a channel by zlib's CRC-32 of its name.
        channel.nameHash = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(blendShape.name.data()), uInt(blendShape.name.size())));
        // Read before the frame is pushed, so it is that frame's own index. Frames, channels and
        // full weights grow together, one of each per blend shape, and must stay in step.
        channel.frameIndex = int32_t(shapes.shapes.size());
        channel.frameCount = 1;
        shapes.shapes.push_back(frame);
        shapes.channels.push_back(std::move(channel));
        shapes.fullWeights.push_back(100.0f);
    }
}

// Zero is refused as well, which lets ReadMeshSource use 0 for a size or radius that was not
// given.
bool ReadPositiveNumber(const SourceField& field, float& out, std::string& error)
{
    char* end = nullptr;
    out = field.value.kind == SourceValue::kNumber ? strtof(field.value.text.c_str(), &end) : NAN;
    if (end == nullptr || *end != '\0' || !std::isfinite(out) || out <= 0.0f)
        return error = "'" + field.name + "' takes a positive number", false;
    return true;
}
} // namespace

bool MakePrimitiveSource(const std::string& primitive, float size, float radius, int segments, MeshSource& source,
                         std::string& error)
{
    // Only the vertex arrays and sub-meshes start afresh. The halfUVs flag is kept, so a
    // primitive's generated texture coordinates can be stored as half floats too.
    source.positions.clear();
    source.normals.clear();
    source.uvs.clear();
    source.colors.clear();
    // One empty sub-mesh of topology 0 has to exist before a shape is made, because AddQuad
    // appends to the first one.
    source.subMeshes.assign(1, MeshSource::SubMeshSource());
    // A size, radius or segment count of 0 picks the shape's default, and arguments a shape has no
    // use for are ignored: a cube looks only at size.
    if (primitive == "cube")
        MakeCube(size > 0.0f ? size : 1.0f, source);
    else if (primitive == "sphere" && (segments == 0 || (segments >= 4 && segments <= 128)))
        MakeSphere(radius > 0.0f ? radius : 0.5f, segments != 0 ? segments : 16, source);
    else if (primitive == "plane" && (segments == 0 || (segments >= 1 && segments <= 255)))
        MakePlane(size > 0.0f ? size : 10.0f, segments != 0 ? segments : 10, source);
    else
        return error = "'primitive' takes \"cube\", \"sphere\" (segments 4 to 128) or \"plane\" (segments 1 to 255)", false;
    return true;
}

bool ReadMeshSource(const SourceBlock& block, MeshSource& source, SourceBlock& rest, std::string& error, int& errorLine)
{
    // The rest keeps everything of the block except its fields, which are added back one by one
    // when they are not geometry. It must not be the same object as block, whose fields would be
    // gone before the loop reads them.
    rest = block;
    rest.fields.clear();
    std::string primitive;
    // Zero stands for not given. The readers below accept only values above 0, so a field that was
    // read can't be mistaken for a missing one.
    float size = 0.0f, radius = 0.0f;
    long segments = 0;
    for (const SourceField& field : block.fields)
    {
        // Set before the field is read, so that a failure in any reader is reported at this
        // field's line.
        errorLine = field.line;
        // Known names with a value of the wrong kind get branches of their own; otherwise they
        // would drop through to the last branch and pass into rest unnoticed. The comma
        // expressions there set the message and yield false.
        bool read = true;
        if (field.name == "primitive" && field.value.kind == SourceValue::kString)
            primitive = field.value.text;
        else if (field.name == "primitive")
            read = (error = "'primitive' takes a name in quotes", false);
        else if (field.name == "size")
            read = ReadPositiveNumber(field, size, error);
        else if (field.name == "radius")
            read = ReadPositiveNumber(field, radius, error);
        else if (field.name == "segments")
            read = ReadInteger(field.value, 1, 255, segments) || (error = "'segments' takes a whole number from 1 to 255", false);
        else if (field.name == "positions")
            read = ReadTupleList(field, 3, source.positions, error);
        else if (field.name == "normals")
            read = ReadTupleList(field, 3, source.normals, error);
        else if (field.name == "colors")
            read = ReadTupleList(field, 4, source.colors, error);
        else if (field.name == "uvs")
            read = ReadTupleList(field, 2, source.uvs, error);
        else if (field.name == "halfUVs" && field.value.kind == SourceValue::kBool)
            source.halfUVs = field.value.text == "true";
        else if (field.name == "halfUVs")
            read = (error = "'halfUVs' takes true or false", false);
        else if (field.name == "subMeshes")
            read = ReadSubMeshes(field, source.subMeshes, error);
        else if (field.name == "boneWeights")
            read = ReadTupleList(field, 4, source.boneWeights, error);
        else if (field.name == "bindPoses")
            read = ReadTupleList(field, 16, source.bindPoses, error);
        else if (field.name == "blendShapes")
            read = ReadBlendShapes(field, source.blendShapes, error);
        else
            rest.fields.push_back(field);
        if (!read)
            return false;
    }
    // The remaining checks concern fields in combination, so they report the line of the block
    // itself.
    errorLine = block.line;
    if (!primitive.empty())
    {
        // The test looks at what source holds rather than at which fields were seen, so the caller
        // has to pass in a fresh source.
        if (!source.positions.empty() || !source.subMeshes.empty() || !source.normals.empty() || !source.uvs.empty() ||
            !source.boneWeights.empty() || !source.bindPoses.empty() || !source.blendShapes.empty())
            return error = "a mesh gives a primitive or its positions and sub-meshes, not both", false;
        // The segment range is narrowed here by shape: 200 passes the field's own check, and then
        // a plane accepts it while a sphere does not.
        return MakePrimitiveSource(primitive, size, radius, int(segments), source, error);
    }
    if (size != 0.0f || radius != 0.0f || segments != 0)
        return error = "'size', 'radius' and 'segments' go with a primitive", false;
    if (source.halfUVs && source.uvs.empty())
        return error = "'halfUVs' stores the texture coordinates as 16-bit floats: give 'uvs'", false;
    // Indices have 16 bits and reach vertices 0 to 65535, so a 65537th position could never be
    // used.
    if (source.positions.empty() || source.positions.size() > 65536)
        return error = "a mesh gives 1 to 65536 positions: positions = [(x, y, z), ...]", false;
    if (source.subMeshes.empty())
        return error = "a mesh gives its sub-meshes: subMeshes = [{ topology = 0, indices = [0, 1, 2] }]", false;
    // A count of 0 means the list was left out, which is allowed for each of these. Any other
    // count must match the positions, because ApplyMeshSource reads these lists with the vertex
    // number and no further check.
    const std::pair<const char*, size_t> perVertex[] = {
        {"normals", source.normals.size()}, {"colors", source.colors.size()}, {"uvs", source.uvs.size()}, {"boneWeights", source.boneWeights.size()}};
    for (const auto& [name, count] : perVertex)
    {
        if (count != 0 && count != source.positions.size())
            return error = std::string("'") + name + "' gives one value per position", false;
    }
    if (source.boneWeights.empty() != source.bindPoses.empty())
        return error = "a skinned mesh gives both 'boneWeights' and 'bindPoses'", false;
    for (const std::array<float, 4>& weights : source.boneWeights)
    {
        // Bones sit at elements 0 and 2, each followed by its weight. With 3 bind poses, bone 2
        // passes while 3 and 1.5 fail. An unused second influence still has to name an existing
        // bone, as in (0, 1, 0, 0).
        for (int bone = 0; bone < 4; bone += 2)
        {
            const float index = weights[size_t(bone)];
            // The subtraction in the message can't wrap: there are weights, so the check above has
            // made sure of at least one bind pose.
            if (index != std::floor(index) || index < 0.0f || index >= float(source.bindPoses.size()) || weights[size_t(bone) + 1] < 0.0f)
                return error = "'boneWeights' names bones 0 to " + std::to_string(source.bindPoses.size() - 1) +
                               " with weights of 0 or more",
                       false;
        }
    }
    // Checked here and not in ReadBlendShapes because the block may give its positions after its
    // blend shapes.
    for (const MeshSource::BlendShapeSource& blendShape : source.blendShapes)
    {
        if (std::any_of(blendShape.indices.begin(), blendShape.indices.end(),
                        [&source](uint32_t index) { return index >= source.positions.size(); }))
            return error = "blend shape '" + blendShape.name + "' names a vertex past the positions", false;
    }
    return true;
}

// The source has to have passed ReadMeshSource or come from one of the generators. On failure the
// mesh is left partly filled, with its vertices and the sub-meshes before the bad one already set.
bool ApplyMeshSource(const MeshSource& source, Mesh& mesh, std::string& error, int& errorLine)
{
    // Given first, the skin makes the vertices take the layout skinning rewrites in one stream.
    ApplySkin(source, mesh);
    const uint32_t count = uint32_t(source.positions.size());
    // One bit per channel the source fills. Positions are required, and a list left empty gets no
    // channel in the vertex layout.
    uint32_t channels = 1u << kShaderChannelVertex;
    channels |= source.normals.empty() ? 0u : 1u << kShaderChannelNormal;
    channels |= source.colors.empty() ? 0u : 1u << kShaderChannelColor;
    channels |= source.uvs.empty() ? 0u : 1u << kShaderChannelTexCoord0;
    VertexChannelFormatAndDimension formats[kShaderChannelCount];
    // The formats start as the defaults, and just the first texture coordinate channel is changed.
    // Its bit in formatChanges marks the entry that differs.
    std::copy(kDefaultVertexChannelFormats, kDefaultVertexChannelFormats + kShaderChannelCount, formats);
    uint32_t formatChanges = 0;
    if (source.halfUVs)
    {
        formats[kShaderChannelTexCoord0].format = kChannelFormatFloat16;
        formatChanges = 1u << kShaderChannelTexCoord0;
    }
    mesh.ResizeVerticesWithFormats(count, channels, formatChanges, formats);
    // Fetched after the resize, which sets the vertex count and layout they describe. Channels are
    // requested even when the source lacks them, so the loop below must test for each before
    // writing.
    const StridedChannel<Vector3f> positions = mesh.GetStridedChannel<Vector3f>(kShaderChannelVertex, kChannelFormatFloat, 3);
    const StridedChannel<Vector3f> normals = mesh.GetStridedChannel<Vector3f>(kShaderChannelNormal, kChannelFormatFloat, 3);
    const StridedChannel<ColorRGBA32> colors = mesh.GetStridedChannel<ColorRGBA32>(kShaderChannelColor, kChannelFormatColor, 4);
    const StridedChannel<Vector2f> uvs = mesh.GetStridedChannel<Vector2f>(kShaderChannelTexCoord0, kChannelFormatFloat, 2);
    // The same channel as uvs, viewed as two 16-bit values. Only the view matching the stored
    // format may be written, hence the either-or in the loop.
    const StridedChannel<std::array<uint16_t, 2>> halfUVs =
        mesh.GetStridedChannel<std::array<uint16_t, 2>>(kShaderChannelTexCoord0, kChannelFormatFloat16, 2);
    for (uint32_t v = 0; v < count; ++v)
    {
        positions.At(v) = source.positions[v];
        if (!source.normals.empty())
            normals.At(v) = source.normals[v];
        if (!source.colors.empty())
            ColorRGBA32::FromFloat(colors.At(v), source.colors[v]);
        if (source.halfUVs)
            halfUVs.At(v) = {FloatToHalf(source.uvs[v].x), FloatToHalf(source.uvs[v].y)};
        else if (!source.uvs.empty())
            uvs.At(v) = source.uvs[v];
    }
    mesh.SetSubMeshCount(uint32_t(source.subMeshes.size()), false);
    for (size_t i = 0; i < source.subMeshes.size(); ++i)
    {
        const MeshSource::SubMeshSource& subMesh = source.subMeshes[i];
        // Set before the checks so that each failure below points at this sub-mesh. Generated
        // shapes leave the line at 0.
        errorLine = subMesh.line;
        if (std::any_of(subMesh.indices.begin(), subMesh.indices.end(), [count](uint16_t index) { return index >= count; }))
            return error = "sub-mesh " + std::to_string(i) + " names a vertex past the " + std::to_string(count) + " positions", false;
        // Only plain triangle lists are checked for their count here; for the other topologies the
        // result of SetIndices16 decides.
        if (subMesh.topology == 0 && subMesh.indices.size() % 3 != 0)
            return error = "sub-mesh " + std::to_string(i) + " of triangles takes a multiple of 3 indices", false;
        if (!mesh.SetIndices16(subMesh.indices.data(), uint32_t(subMesh.indices.size()), int(i), subMesh.topology))
            return error = "the engine refused the indices of sub-mesh " + std::to_string(i), false;
    }
    // Left until the vertices and all sub-meshes are in place, since the bounds are derived from
    // the geometry.
    mesh.RecalculateBounds();
    return true;
}

MeshSource MakeUnitQuadSource()
{
    MeshSource quad;
    // The corners run from the lower left to the lower right, upper right and upper left; the
    // texture coordinates below follow the same order.
    quad.positions = {Vector3f(-0.5f, -0.5f, 0.0f), Vector3f(0.5f, -0.5f, 0.0f), Vector3f(0.5f, 0.5f, 0.0f), Vector3f(-0.5f, 0.5f, 0.0f)};
    quad.normals.assign(4, Vector3f(0.0f, 0.0f, -1.0f));
    quad.uvs = {Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f), Vector2f(1.0f, 1.0f), Vector2f(0.0f, 1.0f)};
    MeshSource::SubMeshSource triangles;
    // Both triangles take the corners against that order, which turns them towards -Z: for 0 2 1,
    // (1, 1, 0) x (1, 0, 0) = (0, 0, -1), the same as the normals.
    triangles.indices = {0, 2, 1, 0, 3, 2};
    quad.subMeshes.push_back(std::move(triangles));
    return quad;
}

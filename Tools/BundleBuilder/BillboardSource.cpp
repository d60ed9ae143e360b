/*
 * Turns one billboard block of the project file into a named asset whose stored fields have been
 * checked against each other. The fields are copied into a second block while the ones that depend
 * on each other are remembered, then the checks run from size and material through images and
 * rotation flags to the outline. Optional fields left out are added with defaults, so the filled
 * copy has the same set of arrays either way. The asset is made only after the last check, and the
 * first failure ends the work with false.
 */
#include "Tools/BundleBuilder/Builder.h"

#include <cmath>

#include "Tools/BundleBuilder/SourceValues.h"

namespace
{
// As many images as a billboard batch holds.
constexpr size_t kMaxBillboardImages = 32;
// The outline's indices are 16-bit.
constexpr size_t kMaxBillboardVertices = 65535;

// Builds a tuple from numbers given as text, the form in which source values carry them, so a
// default outline point looks like one read from a file.
SourceValue NumberTuple(std::initializer_list<const char*> numbers)
{
    std::vector<SourceValue> items;
    for (const char* number : numbers)
        items.push_back(NumberValue(number));
    return TupleValue(std::move(items));
}
} // namespace

// A billboard asset as stored, checked: its size, one atlas rectangle per viewing angle (with
// whether each is rotated, none when left out), an outline in billboard space (the unit square when
// left out) and the material drawing it. The player's batches rely on every count agreeing.
bool Builder::MakeProjectBillboard(const SourceBlock& block, int classID)
{
    // The copy keeps the block's name and line but starts with no fields. The pointers below point
    // into block.fields, which stays unchanged, because rest.fields grows and may move its
    // elements.
    SourceBlock rest = block;
    rest.fields.clear();
    const SourceField* images = nullptr;
    const SourceField* rotated = nullptr;
    const SourceField* vertices = nullptr;
    const SourceField* indices = nullptr;
    bool hasMaterial = false;
    bool hasWidth = false;
    bool hasHeight = false;
    for (const SourceField& field : block.fields)
    {
        float number = 0.0f;
        if (field.name == "width" || field.name == "height")
        {
            if (!ReadNumbers(field, 1, &number))
                return false;
            // Written as a negated comparison so that NaN is refused along with zero and negative
            // sizes.
            if (!(number > 0.0f))
                return FailAt(m_ProjectPath, field.line, "'" + field.name + "' must be above 0");
            (field.name == "width" ? hasWidth : hasHeight) = true;
        }
        else if (field.name == "imageTexCoords")
            images = &field;
        else if (field.name == "rotated")
            rotated = &field;
        else if (field.name == "vertices")
            vertices = &field;
        else if (field.name == "indices")
            indices = &field;
        else if (field.name == "material")
            hasMaterial = field.value.kind == SourceValue::kReference;
        // Fields not recognised above are carried over too, and left to TakeFields.
        rest.fields.push_back(field);
    }
    if (!hasWidth || !hasHeight)
        return FailAt(m_ProjectPath, block.line, "a billboard gives its size: width = n and height = n, both above 0");
    // A material given as anything but a reference counts as missing here.
    if (!hasMaterial)
        return FailAt(m_ProjectPath, block.line, "a billboard names the material drawing it: material = @Name");
    if (images == nullptr || images->value.kind != SourceValue::kList || images->value.items.empty() ||
        images->value.items.size() > kMaxBillboardImages)
        return FailAt(m_ProjectPath, images != nullptr ? images->line : block.line,
                      "'imageTexCoords' lists 1 to 32 atlas rectangles (x, y, width, height), one per viewing angle");
    for (const SourceValue& image : images->value.items)
    {
        // The numbers are read only to check that each entry holds four; the asset takes the
        // original values. Wrapping the entry in a field of its own puts its own line into the
        // check.
        float rectangle[4];
        if (!ReadNumbers(SourceField{"imageTexCoords", image, image.line}, 4, rectangle))
            return false;
    }
    const size_t imageCount = images->value.items.size();
    // Three images without flags get the list 0, 0, 0.
    if (rotated == nullptr)
        rest.fields.push_back(MakeField("rotated", ListValue(std::vector<SourceValue>(imageCount, NumberValue("0")))));
    else
    {
        if (rotated->value.kind != SourceValue::kList || rotated->value.items.size() != imageCount)
            return FailAt(m_ProjectPath, rotated->line,
                          "'rotated' gives one 0 or 1 per image: " + std::to_string(imageCount) + " of them");
        // The text itself is compared, so 1.0 is refused although it equals 1.
        for (const SourceValue& flag : rotated->value.items)
            if (flag.kind != SourceValue::kNumber || (flag.text != "0" && flag.text != "1"))
                return FailAt(m_ProjectPath, flag.line, "'rotated' gives one 0 or 1 per image");
    }
    // True when exactly one of the two is given, so the pointer chosen for the error line is never
    // null.
    if ((vertices == nullptr) != (indices == nullptr))
        return FailAt(m_ProjectPath, (vertices != nullptr ? vertices : indices)->line,
                      "a billboard's outline gives both 'vertices' and 'indices', or neither for the unit square");
    if (vertices == nullptr)
    {
        // The square's corners run from (0, 0) through (1, 0) and (1, 1) to (0, 1); the index
        // order below depends on this.
        rest.fields.push_back(
            MakeField("vertices", ListValue({NumberTuple({"0", "0"}), NumberTuple({"1", "0"}), NumberTuple({"1", "1"}), NumberTuple({"0", "1"})})));
        // Two triangles, 0 1 2 and 0 2 3, share the diagonal from (0, 0) to (1, 1).
        rest.fields.push_back(MakeField("indices", ListValue({NumberValue("0"), NumberValue("1"), NumberValue("2"), NumberValue("0"),
                                                              NumberValue("2"), NumberValue("3")})));
    }
    else
    {
        if (vertices->value.kind != SourceValue::kList || vertices->value.items.size() < 3 ||
            vertices->value.items.size() > kMaxBillboardVertices)
            return FailAt(m_ProjectPath, vertices->line, "'vertices' lists 3 to 65535 outline points (x, y)");
        for (const SourceValue& vertex : vertices->value.items)
        {
            float point[2];
            if (!ReadNumbers(SourceField{"vertices", vertex, vertex.line}, 2, point))
                return false;
            if (point[0] < 0.0f || point[0] > 1.0f || point[1] < 0.0f || point[1] > 1.0f)
                return FailAt(m_ProjectPath, vertex.line, "an outline point lies in the billboard's unit square: x and y from 0 to 1");
        }
        const size_t vertexCount = vertices->value.items.size();
        if (indices->value.kind != SourceValue::kList || indices->value.items.empty() || indices->value.items.size() % 3 != 0)
            return FailAt(m_ProjectPath, indices->line, "'indices' lists the outline's triangles, three indices each");
        for (const SourceValue& index : indices->value.items)
        {
            float value = 0.0f;
            if (!ReadNumbers(SourceField{"indices", index, index.line}, 1, &value))
                return false;
            // With 4 points, 0 to 3 pass while -1, 4 and 1.5 are refused. The vertex limit keeps
            // these whole numbers exact in a float.
            if (value < 0.0f || value >= float(vertexCount) || std::floor(value) != value)
                return FailAt(m_ProjectPath, index.line,
                              "an index names one of the " + std::to_string(vertexCount) + " outline points, from 0");
        }
    }
    // Made last, so a refused block adds no object. The object is then reached by index, after any
    // growth of m_Objects.
    const size_t index = MakeNamedAsset(classID, block.name, block.line);
    return TakeFields(m_ProjectPath, rest, {"m_Name"}, m_Objects[index]);
}

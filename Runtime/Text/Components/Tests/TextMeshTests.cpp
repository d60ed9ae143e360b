/*
 * Checks what a TextMesh builds and what it hands to the MeshRenderer beside it. Each test makes a
 * game object with the text "ab", changes a setting or adds a component, and reads back the mesh
 * or renderer. The setters rebuild the mesh at once, so no frame or update has to run between a
 * change and its check. Expected sizes follow from the fixed-glyph font's metrics times its pixel
 * scale.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Text/Components/TextMesh.h"
#include "Runtime/Text/Components/Tests/RecordingGUIElement.h"
#include "Runtime/Text/Components/Tests/TextComponentsTestSupport.h"

using TextRendering::TextMesh;

namespace
{
// Adds a ready-made label and access to the corners of a mesh's bounds; the font and the cleanup
// come from the base fixture.
class TextMeshTest : public TextComponentsTest
{
protected:
    // A text mesh "ab" (10 x 12 layout pixels in the fixed-glyph font, pixel scale 0.1).
    TextMesh* NewTextMesh(GameObject*& gameObject)
    {
        gameObject = NewGameObject("Label");
        TextMesh* text = Add<TextMesh>(*gameObject);
        text->SetText("ab");
        return text;
    }

    static Vector3f BoundsMin(const Mesh& mesh) { return mesh.GetBounds().GetMin(); }
    static Vector3f BoundsMax(const Mesh& mesh) { return mesh.GetBounds().GetMax(); }
};

TEST_F(TextMeshTest, WithoutAFontItDrawsWithTheBuiltInOne)
{
    GameObject* gameObject = nullptr;
    TextMesh* text = NewTextMesh(gameObject);
    EXPECT_EQ(text->GetFont(), m_Font);
    Mesh* mesh = text->GetMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetHideFlags(), Object::kHideAndDontSave);
    // Two glyphs, each a quad of two triangles with three indices: 2 x 2 x 3 = 12.
    EXPECT_EQ(mesh->GetIndexCount(), 12u);
}

TEST_F(TextMeshTest, AComponentAddedLaterHandsTheRendererTheMeshAndTheFontMaterialInAnEmptySlot)
{
    GameObject* gameObject = nullptr;
    TextMesh* text = NewTextMesh(gameObject);
    // The text mesh brings its renderer, which draws its mesh with the font's material.
    auto* renderer = static_cast<MeshRenderer*>(gameObject->QueryComponentExactType(kMeshRendererClassID));
    ASSERT_NE(renderer, nullptr);
    ASSERT_EQ(renderer->GetMaterialCount(), 1);
    EXPECT_EQ(renderer->GetSharedMesh().GetInstanceID(), text->GetMesh()->GetInstanceID());
    EXPECT_EQ(renderer->GetMaterial(0).GetInstanceID(), m_Font->GetDefaultMaterial().GetInstanceID());

    // Any component added later sets the renderer up again.
    renderer->SetSharedMesh(PPtr<Mesh>());
    // Both the mesh and the material are emptied first, so the checks below can pass only if the
    // added component triggers a new setup.
    renderer->SetMaterial(PPtr<Material>(), 0);
    Add<RecordingGUIElement>(*gameObject);
    EXPECT_EQ(renderer->GetSharedMesh().GetInstanceID(), text->GetMesh()->GetInstanceID());
    EXPECT_EQ(renderer->GetMaterial(0).GetInstanceID(), m_Font->GetDefaultMaterial().GetInstanceID());
}

TEST_F(TextMeshTest, ARendererMaterialAlreadySetIsKept)
{
    GameObject* gameObject = nullptr;
    NewTextMesh(gameObject);
    auto* renderer = static_cast<MeshRenderer*>(gameObject->QueryComponentExactType(kMeshRendererClassID));
    auto* own = static_cast<Material*>(Object::Produce(Material::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    // The fixture destroys this material in TearDown, after the game objects whose renderer refers
    // to it.
    m_Objects.push_back(own);
    renderer->SetMaterial(PPtr<Material>(own), 0);
    // Adding a component runs the renderer setup again, which must skip a slot whose material
    // resolves.
    Add<RecordingGUIElement>(*gameObject);
    EXPECT_EQ(renderer->GetMaterial(0).GetInstanceID(), own->GetInstanceID());
}

TEST_F(TextMeshTest, TheAnchorPlacesTheTextBoxAndTheAlignmentKeepsIt)
{
    const struct
    {
        int anchor;
        int alignment;
        Vector2f min;
        Vector2f max;
    } rows[] = {
        // Upper left: right of and below the origin; lower right: left of and above it.
        {0, 0, Vector2f(0.0f, -1.2f), Vector2f(1.0f, 0.0f)},
        {8, 0, Vector2f(-1.0f, 0.0f), Vector2f(0.0f, 1.2f)},
        {4, 0, Vector2f(-0.5f, -0.6f), Vector2f(0.5f, 0.6f)},
        {0, 1, Vector2f(0.0f, -1.2f), Vector2f(1.0f, 0.0f)},
        {0, 2, Vector2f(0.0f, -1.2f), Vector2f(1.0f, 0.0f)},
    };
    GameObject* gameObject = nullptr;
    TextMesh* text = NewTextMesh(gameObject);
    for (const auto& row : rows)
    {
        // Every row sets both values, since the one text mesh carries its settings from row to
        // row. The box is 10 x 12 pixels at 0.1 units each, thus 1.0 x 1.2 units; centered on the
        // origin it spans -0.5 to 0.5 and -0.6 to 0.6.
        text->SetAnchor(row.anchor);
        text->SetAlignment(row.alignment);
        const Mesh& mesh = *text->GetMesh();
        EXPECT_NEAR(BoundsMin(mesh).x, row.min.x, 1e-5f) << row.anchor << "/" << row.alignment;
        EXPECT_NEAR(BoundsMin(mesh).y, row.min.y, 1e-5f) << row.anchor << "/" << row.alignment;
        EXPECT_NEAR(BoundsMax(mesh).x, row.max.x, 1e-5f) << row.anchor << "/" << row.alignment;
        EXPECT_NEAR(BoundsMax(mesh).y, row.max.y, 1e-5f) << row.anchor << "/" << row.alignment;
    }
}

TEST_F(TextMeshTest, TheCharacterSizeTimesThePixelScaleSizesTheGlyphs)
{
    GameObject* gameObject = nullptr;
    TextMesh* text = NewTextMesh(gameObject);
    // Pixel scale 0.1: size 10 makes a layout pixel one unit, so an 8-pixel glyph 8 units tall.
    text->SetCharacterSize(10.0f);
    // GetVertices fills a buffer the caller provides, so it is sized to the vertex count
    // beforehand.
    std::vector<Vector3f> positions(text->GetMesh()->GetVertexCount());
    text->GetMesh()->GetVertices(positions.data());
    float top = positions[0].y, bottom = positions[0].y;
    // The first four vertices are the first glyph's quad; their order is not assumed, hence the
    // search for the highest and lowest.
    for (int v = 1; v < 4; ++v)
    {
        top = std::max(top, positions[size_t(v)].y);
        bottom = std::min(bottom, positions[size_t(v)].y);
    }
    EXPECT_NEAR(top - bottom, 8.0f, 1e-4f);
    // The width covers both glyphs: 10 layout pixels at 10 x 0.1 = 1 unit each.
    EXPECT_NEAR(BoundsMax(*text->GetMesh()).x - BoundsMin(*text->GetMesh()).x, 10.0f, 1e-4f);
}
} // namespace

/*
 * Turns a text mesh's string and settings into a mesh that a MeshRenderer can draw. ApplyToMesh
 * asks the generator cache for the laid-out glyphs, then copies them, scaled and moved, into the
 * component's own mesh. SetupMeshRenderer connects that mesh and the font's material to the
 * renderer on the same game object. Both run on awake in an active game object; later, setters
 * repeat the first and added components the second.
 */
#include "Runtime/Text/Components/TextMesh.h"

#include "Runtime/CoreServices/Math/Intersection.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/ObjectModel/EngineMessages.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Text/UTF16String.h"

namespace TextRendering
{
namespace
{
// Called when a component joins the game object, so a MeshRenderer that arrives after the text
// mesh is still connected.
void OnDidAddComponent(Object* receiver, int, MessageArgument&)
{
    static_cast<TextMesh*>(receiver)->SetupMeshRenderer();
}

// Null without a game object or a renderer; callers treat both as nothing to connect.
MeshRenderer* FindMeshRenderer(const Component& component)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<MeshRenderer*>(gameObject->QueryComponentExactType(kMeshRendererClassID))
                                 : nullptr;
}

bool IsInActiveGameObject(const Component& component)
{
    const GameObject* gameObject = component.GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActive();
}
} // namespace

ZOLVA_DEFINE_TRANSFER_SLOTS(TextMesh)

TextMesh::TextMesh(MemLabelId label)
    : Component(label),
      m_OffsetZ(0.0f),
      m_Alignment(0),
      m_Anchor(0),
      m_CharacterSize(1.0f),
      m_LineSpacing(1.0f),
      m_TabSize(4.0f),
      m_FontSize(0),
      m_FontStyle(0),
      m_Color(255, 255, 255, 255),
      m_RichText(true),
      m_Mesh(nullptr)
{
}

TextMesh::~TextMesh() = default;

// Destroys the owned mesh before the base cleanup and clears the pointer, so a repeated call does
// not destroy it twice.
void TextMesh::CleanupBeforeDestroy()
{
    if (m_Mesh != nullptr)
        DestroySingleObject(m_Mesh);
    m_Mesh = nullptr;
    Component::CleanupBeforeDestroy();
}

void TextMesh::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Component::AwakeAfterLoad(mode);
    // An inactive object builds nothing here; the setters have no such check and rebuild the mesh
    // regardless.
    if (!IsInActiveGameObject(*this))
        return;
    SetupMeshRenderer();
    ApplyToMesh();
}

void TextMesh::SetDefaults()
{
    Component::SetDefaults();
    m_OffsetZ = 0.0f;
    m_CharacterSize = 1.0f;
    m_Anchor = 0;
    m_Alignment = 0;
    m_LineSpacing = 1.0f;
    m_TabSize = 4.0f;
}

Mesh* TextMesh::GetMesh()
{
    if (m_Mesh == nullptr)
    {
        m_Mesh = CreateMeshObject(kInstantiateOrCreateFromCodeAwakeFromLoad, kMemBaseObject);
        if (m_Mesh != nullptr)
            m_Mesh->SetHideFlags(Object::kHideAndDontSave);
    }
    return m_Mesh;
}

Font* TextMesh::GetFont() const
{
    if (Font* font = m_Font.Resolve())
        return font;
    return TextMeshGenerator::GetDefaultFont();
}

void TextMesh::SetupMeshRenderer()
{
    if (!IsInActiveGameObject(*this))
        return;
    MeshRenderer* renderer = FindMeshRenderer(*this);
    if (renderer == nullptr)
        return;
    renderer->SetSharedMesh(PPtr<Mesh>(GetMesh()));
    // The slot is judged by whether its material resolves, so a reference to a material that no
    // longer exists is replaced too, while a live one is kept. A renderer with no slots gets none
    // added.
    if (renderer->GetMaterialCount() > 0 && renderer->GetMaterial(0).Resolve() == nullptr)
    {
        if (const Font* font = GetFont())
            renderer->SetMaterial(font->GetDefaultMaterial(), 0);
    }
}

void TextMesh::ApplyToMesh()
{
    Font* font = GetFont();
    const TextMeshGenerator* generator =
        TextMeshGenerator::Get(UTF16String(m_Text.c_str()), font, m_Anchor, m_Alignment, m_RichText, false, m_Color,
                               m_FontSize, 0.0f, m_TabSize, m_LineSpacing, m_FontStyle);
    Mesh* mesh = GetMesh();
    if (mesh == nullptr)
        return;
    const float width = generator->rect.width;
    const float height = generator->rect.height;
    // The text's box sits at the anchor whatever the alignment: the layout aligns lines within
    // the box, so the start moves back by the part of the width the alignment put before them.
    const Vector2f anchor = GetAnchorPointInRect(Rectf(0.0f, 0.0f, -width, 2.0f * height), m_Anchor, height, false);
    // For the 10 x 12 pixel box of "ab", the upper left anchor gives (0, 0) and the lower right
    // (-10, 12). Centered lines start half a width further right, right-aligned ones a full width.
    float startX = anchor.x;
    if (m_Alignment == 1)
        startX += width / 2.0f;
    else if (m_Alignment == 2)
        startX += width;
    // Units per layout pixel: character size 10 at pixel scale 0.1 gives 1.
    const float scale = m_CharacterSize * (font != nullptr ? font->GetPixelScale() : 1.0f);
    // Layout y grows downwards: the scale flips it.
    Matrix4x4f matrix;
    // Points are scaled first and then moved, so the start, still in layout pixels, is multiplied
    // by the scale here. The z offset is already in units and stays as it is.
    matrix.SetTranslate(Vector3f(startX * scale, anchor.y * scale, m_OffsetZ));
    matrix.Scale(Vector3f(scale, -scale, scale));

    if (generator->mesh != nullptr)
    {
        // The generator's mesh belongs to the cache, so the placement goes into a copy and the
        // cached glyphs stay untransformed.
        mesh->CopyTransformed(*generator->mesh, matrix);
        AABB bounds;
        TransformAABB(generator->mesh->GetBounds(), matrix, bounds);
        mesh->SetBounds(bounds);
    }
    else
    {
        // Without glyph geometry the old mesh is emptied, or the previous text would stay visible.
        mesh->Clear(false);
    }
    if (MeshRenderer* renderer = FindMeshRenderer(*this))
        renderer->SetSharedMesh(PPtr<Mesh>(mesh));
}

void TextMesh::ApplyToAllTextMeshes()
{
    std::vector<Object*> meshes;
    Object::FindObjectsOfType(kClassID, &meshes, false);
    for (Object* object : meshes)
        static_cast<TextMesh*>(object)->ApplyToMesh();
}

void TextMesh::RegisterClass()
{
    // The base class record has to exist before a class that names it as its parent is registered.
    if (Object::GetClassRecord(kComponentClassID) == nullptr)
        Component::RegisterClass();
    Object::RegisterClass(kClassID, kComponentClassID, "TextMesh", sizeof(TextMesh), &Object::ProduceHelper<TextMesh>, false);
}

void TextMesh::InitializeClass()
{
    RegisterMessageCallback(kClassID, kDidAddComponent, &OnDidAddComponent, kComponentClassID);
}

void TextMesh::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kClassID, &TextMesh::RegisterClass, &TextMesh::InitializeClass, nullptr, nullptr);
}
} // namespace TextRendering

/*
 * Checks flares without drawing on a real device: what assets and components store, how the
 * manager hands out slots and fades them for each camera, and where an asset's quads lie and how
 * they are coloured. Some tests make their own FlareManager, where handles start at 0; those that
 * go through components use GetFlareManager(), which LensFlare writes to, and take the handle from
 * the component. A camera has fades once it is added, directly or by an enabled FlareLayer, and a
 * call to UpdateVisibility moves them one step. While no ray service is registered, nothing hides
 * a flare in view.
 */
#include "Runtime/Cameras/Effects/Tests/EffectsTestSupport.h"

#include <cmath>

#include "Runtime/Cameras/Effects/Flare.h"
#include "Runtime/Cameras/Effects/FlareLayer.h"
#include "Runtime/Cameras/Effects/FlareManager.h"
#include "Runtime/Cameras/Effects/LensFlare.h"
#include "Runtime/CoreServices/Math/Quaternion.h"
#include "Runtime/GraphicsDevice/Tests/MemoryGfxDevice.h"

namespace
{
using FlareTest = EffectsTest;

// Compares stored fields in order, as their order is part of the stored form. Of the meta flags it
// looks at 0x800 alone, so an expected 0 means that this bit is clear, not that the field has no
// flags.
void ExpectFields(const std::vector<StoredField>& expected, const std::vector<StoredField>& actual)
{
    // Stops here on a size mismatch, since the loop indexes both lists.
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(expected[i].name, actual[i].name);
        EXPECT_EQ(expected[i].type, actual[i].type) << expected[i].name;
        EXPECT_EQ(expected[i].metaFlags & 0x800, actual[i].metaFlags & 0x800) << expected[i].name;
    }
}

// Allows 1e-5 per component, as rotated axes and normalised directions are not exact.
void ExpectNear(const Vector3f& expected, const Vector3f& actual, const char* what)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-5f) << what;
    EXPECT_NEAR(expected.y, actual.y, 1e-5f) << what;
    EXPECT_NEAR(expected.z, actual.z, 1e-5f) << what;
}

// The fields not set here keep the element's own defaults: image 0, fade on and light colour off.
FlareElement Element(float position, float size, bool zoom, bool rotate)
{
    FlareElement element;
    element.m_Position = position;
    element.m_Size = size;
    element.m_Color = ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    element.m_Zoom = zoom;
    element.m_Rotate = rotate;
    return element;
}

// Averages a quad's four corners. BuildVertices writes four vertices per element in element order,
// so the quad of element n starts at vertices + 4 * n.
Vector3f Centre(const FlareVertex* quad)
{
    return (quad[0].position + quad[1].position + quad[2].position + quad[3].position) * 0.25f;
}
} // namespace

TEST_F(FlareTest, FlareDefaultsAndStoredFields)
{
    Flare& flare = Make<Flare>(kFlareClassID);
    // Make calls SetDefaults, which gives a new flare one element; the checks below would have
    // nothing to read if the list were empty.
    ASSERT_EQ(1u, flare.GetElements().size());
    const FlareElement& element = flare.GetElements()[0];
    EXPECT_EQ(0u, element.m_ImageIndex);
    EXPECT_EQ(0.0f, element.m_Position);
    EXPECT_EQ(0.5f, element.m_Size);
    EXPECT_EQ(ColorRGBA(1.0f, 1.0f, 1.0f, 0.0f), element.m_Color);
    EXPECT_TRUE(element.m_UseLightColor);
    EXPECT_FALSE(element.m_Rotate);
    EXPECT_TRUE(element.m_Zoom);
    EXPECT_TRUE(element.m_Fade);
    EXPECT_TRUE(flare.GetUseFog());
    EXPECT_EQ(0, flare.GetTextureLayout());

    // A grown list holds elements with only the fade set.
    flare.GetElements().resize(2);
    EXPECT_TRUE(flare.GetElements()[1].m_Fade);
    EXPECT_FALSE(flare.GetElements()[1].m_Zoom);
    EXPECT_EQ(0.0f, flare.GetElements()[1].m_Size);

    ExpectFields({{"m_Name", "string", 0},
                  {"m_FlareTexture", "PPtr<Texture>", 0x800},
                  {"m_TextureLayout", "int", 0x800},
                  {"m_Elements", "vector", 0x800},
                  {"m_UseFog", "bool", 0}},
                 StoredFieldsOf(flare, "Flare"));
    // The flare's own list shows its elements as a single vector field, so an element is walked
    // separately to check the fields inside it.
    FlareElement stored;
    ExpectFields({{"m_ImageIndex", "unsigned int", 0x800},
                  {"m_Position", "float", 0x800},
                  {"m_Size", "float", 0x800},
                  {"m_Color", "ColorRGBA", 0x800},
                  {"m_UseLightColor", "bool", 0},
                  {"m_Rotate", "bool", 0},
                  {"m_Zoom", "bool", 0},
                  {"m_Fade", "bool", 0}},
                 StoredFieldsOf(stored, "FlareElement"));
}

TEST_F(FlareTest, LensFlareDefaultsAndStoredFields)
{
    LensFlare& lensFlare = Add<LensFlare>(MakeObject(), kLensFlareClassID);
    EXPECT_EQ(nullptr, lensFlare.GetFlare());
    EXPECT_EQ(ColorRGBA(1.0f, 1.0f, 1.0f, 0.0f), lensFlare.GetColor());
    EXPECT_EQ(1.0f, lensFlare.GetBrightness());
    EXPECT_EQ(3.0f, lensFlare.GetFadeSpeed());
    EXPECT_EQ(6u, lensFlare.GetIgnoreLayers());
    EXPECT_FALSE(lensFlare.GetDirectional());

    const std::vector<StoredField> fields = StoredFieldsOf(lensFlare, "LensFlare");
    ASSERT_GE(fields.size(), 6u);
    // The base classes store their fields first, so the lens flare's six are the last ones.
    // Counting from the end keeps the test independent of how many fields the bases store.
    const std::vector<StoredField> own(fields.end() - 6, fields.end());
    ExpectFields({{"m_Flare", "PPtr<Flare>", 0x800},
                  {"m_Color", "ColorRGBA", 0x800},
                  {"m_Brightness", "float", 0},
                  {"m_FadeSpeed", "float", 0},
                  {"m_IgnoreLayers", "BitField", 0},
                  {"m_Directional", "bool", 0}},
                 own);
    // The field just before the six comes from the base, which shows that none of the lens flare's
    // own fields was left out of the slice.
    EXPECT_EQ("m_Enabled", fields[fields.size() - 7].name);
}

TEST_F(FlareTest, FlareAndLensFlareReadBackWhatTheyWrite)
{
    Flare& source = Make<Flare>(kFlareClassID);
    source.SetTextureLayout(3);
    source.SetUseFog(false);
    FlareElement element = Element(1.5f, 2.0f, false, true);
    element.m_ImageIndex = 4;
    element.m_Color = ColorRGBA(0.1f, 0.2f, 0.3f, 0.4f);
    element.m_Fade = false;
    // Added after the default element, so the source holds two and this one is read back at index
    // 1.
    source.GetElements().push_back(element);
    Flare& target = Make<Flare>(kFlareClassID);
    // Without its default element the target can get both elements only from the read.
    target.GetElements().clear();
    ReadChecked(source, "Flare", target);
    EXPECT_EQ(3, target.GetTextureLayout());
    EXPECT_FALSE(target.GetUseFog());
    ASSERT_EQ(2u, target.GetElements().size());
    const FlareElement& read = target.GetElements()[1];
    EXPECT_EQ(4u, read.m_ImageIndex);
    EXPECT_EQ(1.5f, read.m_Position);
    EXPECT_EQ(2.0f, read.m_Size);
    EXPECT_EQ(ColorRGBA(0.1f, 0.2f, 0.3f, 0.4f), read.m_Color);
    EXPECT_FALSE(read.m_Zoom);
    EXPECT_TRUE(read.m_Rotate);
    EXPECT_FALSE(read.m_Fade);

    LensFlare& written = Add<LensFlare>(MakeObject(), kLensFlareClassID);
    // This value and the five below differ from a new lens flare's defaults, so a field that is
    // not carried over shows up in the checks.
    written.SetFlare(&source);
    written.SetColor(ColorRGBA(0.5f, 0.25f, 1.0f, 1.0f));
    written.SetBrightness(2.0f);
    written.SetFadeSpeed(0.5f);
    written.SetIgnoreLayers(0x10u);
    written.SetDirectional(true);
    LensFlare& read2 = Add<LensFlare>(MakeObject(), kLensFlareClassID);
    ReadChecked(written, "LensFlare", read2);
    // The flare is stored as a reference, so the component read back resolves to the same object,
    // not to a copy.
    EXPECT_EQ(&source, read2.GetFlare());
    EXPECT_EQ(ColorRGBA(0.5f, 0.25f, 1.0f, 1.0f), read2.GetColor());
    EXPECT_EQ(2.0f, read2.GetBrightness());
    EXPECT_EQ(0.5f, read2.GetFadeSpeed());
    EXPECT_EQ(0x10u, read2.GetIgnoreLayers());
    EXPECT_TRUE(read2.GetDirectional());
}

TEST_F(FlareTest, ADisabledSlotIsReusedWithItsFadesZeroedForEveryCamera)
{
    FlareManager manager;
    Camera& first = MakeCamera();
    Camera& second = MakeCamera();
    // One camera is added before the slots and one after them, so fades must both grow with new
    // slots and start at the right length.
    manager.AddCamera(first);
    EXPECT_EQ(0, manager.AddFlare());
    EXPECT_EQ(1, manager.AddFlare());
    manager.AddCamera(second);
    for (int handle : {0, 1})
        manager.UpdateFlare(handle, nullptr, Vector3f(0.0f, 0.0f, 10.0f), false, ColorRGBA(1, 1, 1, 1), 0xFFFFFFFFu, 1.0f, 1.0f);
    // The fade speed is 1 and both flares are in view, so one update takes the fades from 0 to 1.
    manager.UpdateVisibility(first);
    manager.UpdateVisibility(second);
    EXPECT_EQ((std::vector<float>{1.0f, 1.0f}), *manager.GetFades(first));
    EXPECT_EQ((std::vector<float>{1.0f, 1.0f}), *manager.GetFades(second));

    manager.DisableFlare(0);
    EXPECT_FALSE(manager.GetSlot(0)->used);
    EXPECT_EQ(10.0f, manager.GetSlot(0)->position.z) << "a disabled slot keeps its data";
    // The freed slot is handed out before the list grows. Its fades restart at 0 in both cameras,
    // or the new flare would appear at the old one's strength; slot 1 keeps its 1.
    EXPECT_EQ(0, manager.AddFlare());
    EXPECT_TRUE(manager.GetSlot(0)->used);
    EXPECT_EQ((std::vector<float>{0.0f, 1.0f}), *manager.GetFades(first));
    EXPECT_EQ((std::vector<float>{0.0f, 1.0f}), *manager.GetFades(second));
    // Slots 0 and 1 are in use again, so this one is appended, and the fade lists grow to three.
    EXPECT_EQ(2, manager.AddFlare());
    EXPECT_EQ(3u, manager.GetFades(second)->size());

    // A new slot's defaults.
    const FlareSlot& fresh = *manager.GetSlot(2);
    EXPECT_EQ(0, fresh.flare);
    EXPECT_EQ(0xFFFFFFFFu, fresh.ignoreLayers);
    EXPECT_EQ(0.0f, fresh.brightness);
    EXPECT_EQ(3.0f, fresh.fadeSpeed);
    EXPECT_FALSE(fresh.directional);

    // Registering again restarts a camera's fades; removing one leaves the others.
    manager.AddCamera(second);
    EXPECT_EQ((std::vector<float>{0.0f, 0.0f, 0.0f}), *manager.GetFades(second));
    manager.RemoveCamera(first);
    EXPECT_EQ(nullptr, manager.GetFades(first));
    // Removing a camera that is no longer there changes nothing.
    manager.RemoveCamera(first);
    EXPECT_NE(nullptr, manager.GetFades(second));
}

TEST_F(FlareTest, HandlesOutsideTheSlotsAreIgnored)
{
    FlareManager manager;
    manager.AddFlare();
    // The only valid handle is 0: -1 is what a lens flare without a slot holds, 1 is just past the
    // end. LensFlare::UpdateSlot passes its handle on unchecked, so the manager has to ignore
    // these.
    for (int handle : {-1, 1, 1000})
    {
        manager.UpdateFlare(handle, nullptr, Vector3f(1.0f, 2.0f, 3.0f), true, ColorRGBA(1, 1, 1, 1), 0u, 5.0f, 5.0f);
        manager.DisableFlare(handle);
        EXPECT_EQ(nullptr, manager.GetSlot(handle));
    }
    ASSERT_EQ(1u, manager.GetSlotCount());
    EXPECT_TRUE(manager.GetSlot(0)->used);
    // A new slot's brightness is 0 and the ignored updates carried 5, so 0 shows that none of them
    // was written.
    EXPECT_EQ(0.0f, manager.GetSlot(0)->brightness);
}

TEST(FlareImageRectTest, LayoutsCutTheTextureIntoTheirImages)
{
    // The inset taken off an image's edges, across and down. The two differ so that a swap would
    // show: image 0 of layout 0 is the upper half, 0 to 1 by 0 to 0.5, and shrinks to 0.01 to 0.99
    // by 0.02 to 0.48.
    const Vector2f h(0.01f, 0.02f);
    // Rectangles are given as left, right, top, bottom. In layout 1 the small images start at
    // index 3 and fill the lower right quarter two to a row: image 10 is the eighth, in the right
    // column of the fourth row, from 0.75 to 1 by 0.875 to 1 before the inset.
    const struct
    {
        int layout;
        uint32_t index;
        FlareImageRect rect;
    } cases[] = {
        {0, 0, {0.01f, 0.99f, 0.02f, 0.48f}},
        {0, 1, {0.01f, 0.49f, 0.52f, 0.73f}},
        {0, 2, {0.51f, 0.99f, 0.52f, 0.73f}},
        {0, 4, {0.51f, 0.99f, 0.77f, 0.98f}},
        // The large and medium images of layout 1 keep their left and top edges.
        {1, 0, {0.0f, 0.99f, 0.0f, 0.48f}},
        {1, 1, {0.0f, 0.49f, 0.5f, 0.73f}},
        {1, 2, {0.0f, 0.49f, 0.75f, 0.98f}},
        {1, 3, {0.51f, 0.74f, 0.52f, 0.605f}},
        {1, 4, {0.76f, 0.99f, 0.52f, 0.605f}},
        {1, 10, {0.76f, 0.99f, 0.895f, 0.98f}},
        {2, 0, {0.01f, 0.99f, 0.02f, 0.98f}},
        // Layout 3 is a 2 x 2 grid: image 3 is the lower right quarter.
        {3, 3, {0.51f, 0.99f, 0.52f, 0.98f}},
        // Layout 4: a 3 x 3 grid, image 5 ends the middle row.
        {4, 5, {0.6766667f, 0.99f, 0.3533333f, 0.6466667f}},
    };
    for (const auto& c : cases)
    {
        const FlareImageRect rect = GetFlareImageRect(c.layout, c.index, h);
        SCOPED_TRACE(testing::Message() << "layout " << c.layout << " image " << c.index);
        EXPECT_NEAR(c.rect.left, rect.left, 1e-6f);
        EXPECT_NEAR(c.rect.right, rect.right, 1e-6f);
        EXPECT_NEAR(c.rect.top, rect.top, 1e-6f);
        EXPECT_NEAR(c.rect.bottom, rect.bottom, 1e-6f);
    }
}

TEST_F(FlareTest, FlaresFadeInAndOutAtTheirRatesAgainstTheRayService)
{
    FakeRayService rays;
    Camera& camera = MakeCamera();
    Add<FlareLayer>(*camera.GetGameObjectPtr(), kFlareLayerClassID);
    LensFlare& lensFlare = Add<LensFlare>(MakeObject(Vector3f(0.0f, 0.0f, 10.0f)), kLensFlareClassID);
    lensFlare.SetFadeSpeed(0.25f);
    // SetFadeSpeed does not reach the slot; without this call the manager would go on using the
    // default of 3.
    lensFlare.UpdateSlot();
    FlareManager& manager = GetFlareManager();
    // The handle is also the index of this flare's fade in a camera's list.
    const size_t handle = size_t(lensFlare.GetHandle());
    // Runs one visibility update and returns the fade it leaves, so the number of calls is the
    // number of frames.
    auto fade = [&] {
        manager.UpdateVisibility(camera);
        return (*manager.GetFades(camera))[handle];
    };

    // Outside play mode a frame steps by the fade speed, fading out at half the rate.
    for (float expected : {0.25f, 0.5f, 0.75f, 1.0f, 1.0f})
        EXPECT_FLOAT_EQ(expected, fade());
    // The casts so far came with nothing blocking, so their hits were all misses and the fade
    // could rise while the rays were recorded.
    ASSERT_FALSE(rays.casts.empty());
    ExpectNear(Vector3f(0.0f, 0.0f, 0.0f), rays.casts.back().ray.origin, "ray origin");
    ExpectNear(Vector3f(0.0f, 0.0f, 1.0f), rays.casts.back().ray.direction, "ray direction");
    EXPECT_FLOAT_EQ(10.0f, rays.casts.back().distance);
    // The mask is the complement of the ignored layers: 6 is layers 1 and 2, so the ray tests the
    // others.
    EXPECT_EQ(int(~6u), rays.casts.back().layerMask);

    // Layer 1 is one of the ignored two, so the ray's mask leaves it out and the service reports
    // no hit.
    rays.blockingLayers = 1u << 1;
    EXPECT_FLOAT_EQ(1.0f, fade()) << "a hit on an ignored layer does not hide the flare";
    // Layer 0 is in the mask, so each ray now hits. Half of 0.25 is 0.125 a frame: eight frames
    // take the fade from 1 to 0, and the ninth shows that it stops there.
    rays.blockingLayers = 1u << 0;
    for (float expected : {0.875f, 0.75f, 0.625f, 0.5f, 0.375f, 0.25f, 0.125f, 0.0f, 0.0f})
        EXPECT_FLOAT_EQ(expected, fade());

    // Without the ray service nothing hides a flare in view.
    SetIRaycast(nullptr);
    EXPECT_FLOAT_EQ(0.25f, fade());
    SetIRaycast(&rays);
}

TEST_F(FlareTest, OnlySourcesStrictlyInsideTheViewportAndBeforeTheFarPlaneFadeIn)
{
    Camera& camera = MakeCamera();
    LensFlare& lensFlare = Add<LensFlare>(MakeObject(), kLensFlareClassID);
    // At speed 1 a single update gives either 1 or 0, so the cases need no loop.
    lensFlare.SetFadeSpeed(1.0f);
    FlareManager& manager = GetFlareManager();
    Transform& transform = *lensFlare.GetGameObjectPtr()->GetTransform();
    // With an orthographic size of 1, x = 1 maps to viewport (1 + 1) / 2 = 1, which is on the edge
    // and counts as outside, while 0.999 maps to 0.9995 and counts as inside. The far plane is at
    // 50, so depth 49 passes and 60 does not.
    const struct
    {
        const char* name;
        Vector3f position;
        bool directional;
        Quaternionf rotation;
        float fade;
    } cases[] = {
        {"in view", Vector3f(0.5f, -0.5f, 10.0f), false, Quaternionf::identity(), 1.0f},
        {"right edge", Vector3f(1.0f, 0.0f, 10.0f), false, Quaternionf::identity(), 0.0f},
        {"bottom edge", Vector3f(0.0f, -1.0f, 10.0f), false, Quaternionf::identity(), 0.0f},
        {"just inside", Vector3f(0.999f, 0.0f, 10.0f), false, Quaternionf::identity(), 1.0f},
        {"before the far plane", Vector3f(0.0f, 0.0f, 49.0f), false, Quaternionf::identity(), 1.0f},
        {"beyond the far plane", Vector3f(0.0f, 0.0f, 60.0f), false, Quaternionf::identity(), 0.0f},
        {"directional ahead", Vector3f(0.0f, 0.0f, 0.0f), true, Quaternionf::identity(), 1.0f},
        // Facing +x: the camera position plus that direction lies on the right edge.
        {"directional to the side", Vector3f(0.0f, 0.0f, 0.0f), true, Quaternionf(0.0f, 0.70710678f, 0.0f, 0.70710678f), 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        lensFlare.SetDirectional(c.directional);
        transform.SetPosition(c.position);
        transform.SetRotation(c.rotation);
        // SetDirectional leaves the slot as it was, so the slot is written once the flag, position
        // and rotation of this case are set.
        lensFlare.UpdateSlot();
        // Adding the camera again sets its fades back to 0; otherwise a case would start from the
        // result of the one before it.
        manager.AddCamera(camera);
        manager.UpdateVisibility(camera);
        EXPECT_FLOAT_EQ(c.fade, (*manager.GetFades(camera))[size_t(lensFlare.GetHandle())]);
    }
    // This camera has no flare layer to take it out of the shared manager, so the test does that
    // itself.
    manager.RemoveCamera(camera);
}

TEST_F(FlareTest, ADirectionalRayRunsBackAlongTheLight)
{
    FakeRayService rays;
    Camera& camera = MakeCamera();
    // Away from the origin, so that a ray starting at the world origin would be noticed.
    camera.GetGameObjectPtr()->GetTransform()->SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    FlareManager manager;
    manager.AddCamera(camera);
    const int handle = manager.AddFlare();
    // For a directional flare the vector is the way the light shines. The camera's position plus
    // (0, 0, 1) is in view at depth 1, so a ray is cast; it runs the opposite way, toward where
    // the light comes from.
    manager.UpdateFlare(handle, nullptr, Vector3f(0.0f, 0.0f, 1.0f), true, ColorRGBA(1, 1, 1, 1), 0u, 1.0f, 1.0f);
    manager.UpdateVisibility(camera);
    ASSERT_EQ(1u, rays.casts.size());
    ExpectNear(Vector3f(1.0f, 2.0f, 3.0f), rays.casts[0].ray.origin, "origin");
    ExpectNear(Vector3f(0.0f, 0.0f, -1.0f), rays.casts[0].ray.direction, "direction");
    // A directional source has no distance of its own, so the ray gets a fixed length.
    EXPECT_EQ(10000.0f, rays.casts[0].distance);
    // No ignored layers leave every bit of the mask set, which is -1 as an int.
    EXPECT_EQ(-1, rays.casts[0].layerMask);
}

TEST(FlarePlacementTest, ADirectionalSourceLiesTwiceTheNearPlaneAwayTowardTheLight)
{
    Matrix4x4f worldToCamera;
    // Maps a world point (x, y, z) to (x - 5, y, -z): a camera at x = 5 whose view runs along
    // negative z in its own space.
    worldToCamera.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    worldToCamera.Translate(Vector3f(-5.0f, 0.0f, 0.0f));
    FlareSlot slot;
    slot.directional = true;
    slot.position = Vector3f(0.0f, 0.6f, 0.8f);
    // Camera space flips z: a light shining along the camera's forward axis lies behind it.
    ExpectNear(Vector3f(0.0f, -0.6f, 0.8f), GetFlareCameraSpacePosition(slot, worldToCamera, 0.5f), "directional");
    slot.directional = false;
    slot.position = Vector3f(5.0f, 1.0f, 10.0f);
    // A point source takes the full transform, offset included: 5 - 5 = 0 across and 10 becomes
    // -10 in depth.
    ExpectNear(Vector3f(0.0f, 1.0f, -10.0f), GetFlareCameraSpacePosition(slot, worldToCamera, 0.5f), "point");
}

TEST_F(FlareTest, ElementsLieAlongTheLineThroughTheScreenCentre)
{
    Flare& flare = Make<Flare>(kFlareClassID);
    flare.GetElements() = {Element(0.0f, 10.0f, false, false), Element(1.0f, 10.0f, false, false),
                           Element(2.0f, 10.0f, true, false), Element(0.5f, 10.0f, false, true)};
    // Four elements with four corners each; BuildVertices fills the array the caller provides.
    FlareVertex vertices[16];
    const Vector3f p(2.0f, 1.0f, -10.0f);
    flare.BuildVertices(p, ColorRGBA(1, 1, 1, 1), 0.5f, 0.0f, false, vertices);
    // An element at position k is centred at (1 - k) times the light's x and y, at the light's
    // depth. With the light at (2, 1), k = 0 stays on it, 1 is the screen centre, 2 gives (-2, -1)
    // and 0.5 gives (1, 0.5).
    ExpectNear(p, Centre(vertices), "at the light");
    ExpectNear(Vector3f(0.0f, 0.0f, -10.0f), Centre(vertices + 4), "at the screen centre");
    ExpectNear(Vector3f(-2.0f, -1.0f, -10.0f), Centre(vertices + 8), "mirrored");
    ExpectNear(Vector3f(1.0f, 0.5f, -10.0f), Centre(vertices + 12), "half way");

    // s = size × depth × 0.01 (× intensity when zooming): the first corner is (X - s, Y - s).
    ExpectNear(Vector3f(3.0f, 2.0f, -10.0f), vertices[0].position, "unzoomed corner");
    ExpectNear(Vector3f(-1.5f, -0.5f, -10.0f), vertices[8].position, "zoomed corner");
    // Rotated: half extents 1.4 s along the direction to the light, (2, 1) / sqrt(5).
    const float s = -1.0f, dx = 2.0f / std::sqrt(5.0f), dy = 1.0f / std::sqrt(5.0f);
    // The first corner points from the element's centre toward the light and the second is a
    // quarter turn from it, so it is the quad's diagonal that follows the line, not a side.
    ExpectNear(Vector3f(1.0f - 1.4f * s * dx, 0.5f - 1.4f * s * dy, -10.0f), vertices[12].position, "rotated corner");
    ExpectNear(Vector3f(1.0f + 1.4f * s * dy, 0.5f - 1.4f * s * dx, -10.0f), vertices[13].position, "rotated second corner");

    // The corners' texture coordinates: (R, 1 - T), (L, 1 - T), (L, 1 - B), (R, 1 - B) of image 0.
    const FlareImageRect rect = GetFlareImageRect(0, 0, Vector2f(0.0f, 0.0f));
    // The image rectangle counts from the top and the texture coordinate from the bottom, hence 1
    // minus the top or bottom edge.
    EXPECT_EQ(Vector2f(rect.right, 1.0f - rect.top), vertices[0].uv);
    EXPECT_EQ(Vector2f(rect.left, 1.0f - rect.top), vertices[1].uv);
    EXPECT_EQ(Vector2f(rect.left, 1.0f - rect.bottom), vertices[2].uv);
    EXPECT_EQ(Vector2f(rect.right, 1.0f - rect.bottom), vertices[3].uv);

    // A source on the screen centre's axis takes the direction (1, 0).
    flare.BuildVertices(Vector3f(0.0f, 0.0f, -10.0f), ColorRGBA(1, 1, 1, 1), 0.5f, 0.0f, false, vertices);
    // With x and y both 0 there is no direction to normalise. The fixed one puts the first corner
    // 1.4 units to the right, as s is again -1.
    ExpectNear(Vector3f(-1.4f * s, 0.0f, -10.0f), vertices[12].position, "axis direction");
}

TEST_F(FlareTest, ElementColoursFollowTheLightColourFadeAndColourSpace)
{
    Flare& flare = Make<Flare>(kFlareClassID);
    // Makes elements that differ in the two flags alone, so differences between the quads' colours
    // come from the flags.
    auto colored = [](bool useLight, bool fade) {
        FlareElement element = Element(0.0f, 1.0f, false, false);
        element.m_Color = ColorRGBA(1.0f, 0.5f, 0.25f, 1.0f);
        element.m_UseLightColor = useLight;
        element.m_Fade = fade;
        return element;
    };
    flare.GetElements() = {colored(true, true), colored(true, false), colored(false, false), colored(false, true)};
    FlareVertex vertices[16];
    const ColorRGBA light(0.5f, 1.0f, 1.0f, 1.0f);
    flare.BuildVertices(Vector3f(0.0f, 0.0f, -5.0f), light, 0.5f, 0.0f, false, vertices);
    // Intensity 0.5 scales the colour by about 0.735, which matches the sRGB encoding of 0.5. The
    // element times the light is (0.5, 0.5, 0.25, 1), so red is 0.5 × 0.735 × 255 ≈ 94 and alpha
    // is 0.735 × 255 ≈ 188.
    EXPECT_EQ(ColorRGBA32(94, 94, 47, 188), vertices[0].color) << "light colour, faded";
    EXPECT_EQ(ColorRGBA32(128, 128, 64, 255), vertices[4].color) << "light colour, not faded";
    EXPECT_EQ(ColorRGBA32(188, 94, 47, 188), vertices[8].color) << "own colour, scaled whatever the fade";
    EXPECT_EQ(ColorRGBA32(188, 94, 47, 188), vertices[12].color);
    for (int corner = 1; corner < 4; ++corner)
        EXPECT_EQ(vertices[0].color, vertices[corner].color);

    // In linear space the bytes are decoded from sRGB, alpha kept.
    flare.BuildVertices(Vector3f(0.0f, 0.0f, -5.0f), light, 0.5f, 0.0f, true, vertices);
    // The unfaded bytes were (128, 128, 64, 255): decoding 128 gives 55 and 64 gives 13.
    EXPECT_EQ(ColorRGBA32(55, 55, 13, 255), vertices[4].color);

    // Fog dims the intensity by (1 - factor), unless the flare ignores fog.
    flare.BuildVertices(Vector3f(0.0f, 0.0f, -5.0f), light, 2.0f, 0.75f, false, vertices);
    // 2 × (1 - 0.75) = 0.5, the intensity used above, so the same bytes are expected.
    EXPECT_EQ(ColorRGBA32(188, 94, 47, 188), vertices[8].color);
    flare.SetUseFog(false);
    // The intensity is 0.5 from the start, so the result matches the earlier one only if the fog
    // factor is left out.
    flare.BuildVertices(Vector3f(0.0f, 0.0f, -5.0f), light, 0.5f, 0.75f, false, vertices);
    EXPECT_EQ(ColorRGBA32(188, 94, 47, 188), vertices[8].color);
}

TEST_F(FlareTest, ALensFlareOwnsAndRefreshesItsSlotWhileEnabled)
{
    Flare& asset = Make<Flare>(kFlareClassID);
    GameObject& gameObject = MakeObject(Vector3f(1.0f, 2.0f, 3.0f));
    LensFlare& lensFlare = Add<LensFlare>(gameObject, kLensFlareClassID);
    FlareManager& manager = GetFlareManager();
    ASSERT_NE(-1, lensFlare.GetHandle());
    // Copied because the component's own handle goes back to -1 when it is disabled, and the slot
    // is still inspected after that.
    const int handle = lensFlare.GetHandle();
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), manager.GetSlot(handle)->position);
    EXPECT_EQ(0, manager.GetSlot(handle)->flare);
    EXPECT_EQ(6u, manager.GetSlot(handle)->ignoreLayers);

    // Other fields take effect at the next refresh; moving refreshes.
    lensFlare.SetFlare(&asset);
    lensFlare.SetBrightness(0.5f);
    lensFlare.SetColor(ColorRGBA(0.25f, 0.5f, 0.75f, 1.0f));
    // The setters change the component alone, so the slot still holds no flare here.
    EXPECT_EQ(0, manager.GetSlot(handle)->flare);
    // The move sends a transform message to the lens flare, whose UpdateSlot writes every setting,
    // not just the position.
    gameObject.GetTransform()->SetPosition(Vector3f(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(Vector3f(4.0f, 5.0f, 6.0f), manager.GetSlot(handle)->position);
    EXPECT_EQ(asset.GetInstanceID(), manager.GetSlot(handle)->flare);
    EXPECT_EQ(0.5f, manager.GetSlot(handle)->brightness);
    EXPECT_EQ(ColorRGBA(0.25f, 0.5f, 0.75f, 1.0f), manager.GetSlot(handle)->color);

    // A directional flare stores its forward axis.
    lensFlare.SetDirectional(true);
    // A quarter turn about y takes the forward axis (0, 0, 1) to (1, 0, 0). The same refresh
    // brings the directional flag into the slot.
    gameObject.GetTransform()->SetRotation(Quaternionf(0.0f, 0.70710678f, 0.0f, 0.70710678f));
    ExpectNear(Vector3f(1.0f, 0.0f, 0.0f), manager.GetSlot(handle)->position, "forward axis");
    EXPECT_TRUE(manager.GetSlot(handle)->directional);

    lensFlare.SetEnabled(false);
    EXPECT_EQ(-1, lensFlare.GetHandle());
    EXPECT_FALSE(manager.GetSlot(handle)->used);
    lensFlare.SetEnabled(true);
    EXPECT_EQ(handle, lensFlare.GetHandle()) << "the freed slot is taken again";
}

TEST_F(FlareTest, AFlareLayerGivesItsCameraFadesWhileEnabled)
{
    Camera& camera = MakeCamera();
    EXPECT_FALSE(HasEnabledFlareLayer(camera));
    FlareLayer& layer = Add<FlareLayer>(*camera.GetGameObjectPtr(), kFlareLayerClassID);
    EXPECT_TRUE(HasEnabledFlareLayer(camera));
    ASSERT_NE(nullptr, GetFlareManager().GetFades(camera));
    // The manager is shared and may hold slots already, so the length is compared with its slot
    // count, not with a fixed number.
    EXPECT_EQ(GetFlareManager().GetSlotCount(), GetFlareManager().GetFades(camera)->size());
    layer.SetEnabled(false);
    EXPECT_FALSE(HasEnabledFlareLayer(camera));
    // Disabling the layer drops the camera's fades altogether, so they do not linger for when it
    // is enabled again.
    EXPECT_EQ(nullptr, GetFlareManager().GetFades(camera));
}

TEST_F(FlareTest, WithoutTheFlareShaderNothingIsFadedOrDrawn)
{
    MemoryGfxDevice device;
    SetGfxDevice(&device);
    Camera& camera = MakeCamera();
    Add<FlareLayer>(*camera.GetGameObjectPtr(), kFlareLayerClassID);
    Flare& asset = Make<Flare>(kFlareClassID);
    // In view and at the default fade speed of 3, this flare would reach a fade of 1 in one
    // update, so the 0 checked below means that no update ran.
    LensFlare& lensFlare = Add<LensFlare>(MakeObject(Vector3f(0.0f, 0.0f, 10.0f)), kLensFlareClassID);
    lensFlare.SetFlare(&asset);
    lensFlare.UpdateSlot();
    GetRenderManager().SetCurrentCameraID(camera.GetInstanceID());
    // No shader name map and no built-in resources here: the manager has no material.
    EXPECT_EQ(nullptr, GetFlareManager().GetMaterial());
    camera.RenderFlaresAndRenderObjects();
    EXPECT_TRUE(device.draws.empty());
    EXPECT_EQ(0.0f, (*GetFlareManager().GetFades(camera))[size_t(lensFlare.GetHandle())]);
    GetRenderManager().SetCurrentCameraID(0);
    // The device is a local, so it is unset before it goes out of scope and later code does not
    // reach a dead object.
    SetGfxDevice(nullptr);
}

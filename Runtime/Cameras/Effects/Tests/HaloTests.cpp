/*
 * Tests halos from three sides: the component with its stored fields and handle, the manager's
 * list of entries, and the vertices written from such entries. The HaloTest cases share a manager
 * put in its game manager slot, through which an enabled component gets its entry. The
 * HaloStripTest cases need no scene: they build entries by hand and pass them to WriteHaloStrips
 * with a fixed camera matrix.
 */
#include "Runtime/Cameras/Effects/Tests/EffectsTestSupport.h"

#include "Runtime/Cameras/CameraCullData.h"
#include "Runtime/Cameras/Effects/Flare.h"
#include "Runtime/Cameras/Effects/Halo.h"
#include "Runtime/Cameras/Effects/HaloManager.h"
#include "Runtime/GraphicsDevice/Tests/MemoryGfxDevice.h"
#include "Runtime/Shaders/ShaderGlobalState.h"

namespace
{
// The halo manager of the scene in its slot for the test.
class HaloTest : public EffectsTest
{
protected:
    void SetUp() override
    {
        EffectsTest::SetUp();
        manager = &Make<HaloManager>(HaloManager::kClassID);
        SetGameManagerAt(kGameManagerSlotHaloManager, manager);
    }
    void TearDown() override
    {
        // The slot is emptied before the base tears down, so nothing there can reach the manager
        // through it.
        SetGameManagerAt(kGameManagerSlotHaloManager, nullptr);
        EffectsTest::TearDown();
    }

    std::vector<int> Ids() const
    {
        std::vector<int> ids;
        for (const HaloEntry& entry : manager->GetEntries())
            ids.push_back(entry.id);
        return ids;
    }

    HaloManager* manager = nullptr;
};

// Camera space of a camera at the origin looking along +z.
Matrix4x4f LookingAlongZ()
{
    Matrix4x4f matrix;
    // Camera space looks along -z, so z is flipped: a halo at world z = 5 lands at z = -5, in
    // front of the camera.
    matrix.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    return matrix;
}

HaloEntry EntryAt(const Vector3f& position, float size, const ColorRGBA32& color = ColorRGBA32(200, 100, 50, 255))
{
    HaloEntry entry;
    entry.position = position;
    entry.size = size;
    entry.color = color;
    // Layer 0, which the culling masks 0xFFFFFFFF and 1 used below both let through.
    entry.layerMask = 1;
    return entry;
}
} // namespace

TEST_F(HaloTest, HaloDefaultsAndStoredFields)
{
    Halo& halo = Add<Halo>(MakeObject(), kHaloClassID);
    EXPECT_EQ(ColorRGBA32(128, 128, 128, 255), halo.GetColor());
    EXPECT_EQ(5.0f, halo.GetSize());
    const std::vector<StoredField> fields = StoredFieldsOf(halo, "Halo");
    // The halo's own fields are counted from the end, so base class fields ahead of them don't
    // matter. The assert keeps the unsigned size() - 3 from wrapping on a short list.
    ASSERT_GE(fields.size(), 3u);
    EXPECT_EQ("m_Enabled", fields[fields.size() - 3].name);
    EXPECT_EQ("m_Color", fields[fields.size() - 2].name);
    EXPECT_EQ("ColorRGBA", fields[fields.size() - 2].type);
    EXPECT_NE(0u, fields[fields.size() - 2].metaFlags & 0x800);
    EXPECT_EQ("m_Size", fields[fields.size() - 1].name);
    EXPECT_EQ("float", fields[fields.size() - 1].type);
    EXPECT_NE(0u, fields[fields.size() - 1].metaFlags & 0x800);

    // Both values differ from the defaults, so a match on the second halo must come from the data
    // it read.
    halo.SetColor(ColorRGBA32(1, 2, 3, 4));
    halo.SetSize(0.25f);
    Halo& read = Add<Halo>(MakeObject(), kHaloClassID);
    ReadChecked(halo, "Halo", read);
    EXPECT_EQ(ColorRGBA32(1, 2, 3, 4), read.GetColor());
    EXPECT_EQ(0.25f, read.GetSize());
}

TEST_F(HaloTest, IdsGrowFromTheLastEntryAndUnknownIdsAreIgnored)
{
    EXPECT_EQ(1, manager->AddHalo());
    EXPECT_EQ(2, manager->AddHalo());
    EXPECT_EQ(3, manager->AddHalo());
    const HaloEntry& fresh = manager->GetEntries()[2];
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), fresh.position);
    EXPECT_EQ(ColorRGBA32(0, 0, 0, 255), fresh.color);
    EXPECT_EQ(1.0f, fresh.size);
    EXPECT_EQ(1u, fresh.layerMask);

    manager->RemoveHalo(2);
    EXPECT_EQ((std::vector<int>{1, 3}), Ids());
    // A new id is the last entry's id plus one: after 1 and 3 comes 4, and the freed 2 is not
    // reused.
    EXPECT_EQ(4, manager->AddHalo());
    manager->RemoveHalo(4);
    EXPECT_EQ(4, manager->AddHalo()) << "the last entry's id is handed out again";

    // Updates go by id, not by index: the list is now 1, 3, 4, so id 3 sits at index 1.
    manager->UpdateHalo(3, Vector3f(1.0f, 2.0f, 3.0f), ColorRGBA32(9, 8, 7, 6), 2.5f, 16u);
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), manager->GetEntries()[1].position);
    EXPECT_EQ(ColorRGBA32(9, 8, 7, 6), manager->GetEntries()[1].color);
    EXPECT_EQ(2.5f, manager->GetEntries()[1].size);
    EXPECT_EQ(16u, manager->GetEntries()[1].layerMask);
    // A copy, so that the calls with unknown ids can't alter what they are compared with. Id 0 is
    // tried as well because it is the handle of a halo without an entry.
    const std::vector<HaloEntry> before = manager->GetEntries();
    manager->UpdateHalo(99, Vector3f(5.0f, 5.0f, 5.0f), ColorRGBA32(1, 1, 1, 1), 9.0f, 2u);
    manager->RemoveHalo(99);
    manager->RemoveHalo(0);
    ASSERT_EQ(before.size(), manager->GetEntries().size());
    for (size_t i = 0; i < before.size(); ++i)
    {
        EXPECT_EQ(before[i].id, manager->GetEntries()[i].id);
        EXPECT_EQ(before[i].position, manager->GetEntries()[i].position);
    }
}

TEST_F(HaloTest, AHaloComponentOwnsAnEntryWhileEnabled)
{
    GameObject& gameObject = MakeObject(Vector3f(1.0f, 2.0f, 3.0f));
    // Layer 3 becomes the mask 1 << 3 = 8 in the entry.
    gameObject.SetLayer(3);
    Halo& halo = Add<Halo>(gameObject, kHaloClassID);
    ASSERT_NE(0, halo.GetHandle());
    ASSERT_EQ(1u, manager->GetEntries().size());
    const HaloEntry& entry = manager->GetEntries()[0];
    EXPECT_EQ(halo.GetHandle(), entry.id);
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), entry.position);
    EXPECT_EQ(ColorRGBA32(128, 128, 128, 255), entry.color);
    EXPECT_EQ(5.0f, entry.size);
    EXPECT_EQ(8u, entry.layerMask);

    halo.SetSize(2.0f);
    gameObject.GetTransform()->SetPosition(Vector3f(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(Vector3f(4.0f, 5.0f, 6.0f), manager->GetEntries()[0].position);
    EXPECT_EQ(2.0f, manager->GetEntries()[0].size);

    halo.SetEnabled(false);
    EXPECT_EQ(0, halo.GetHandle());
    EXPECT_TRUE(manager->GetEntries().empty());

    // A scene without a halo manager gives the halo no entry.
    SetGameManagerAt(kGameManagerSlotHaloManager, nullptr);
    halo.SetEnabled(true);
    EXPECT_EQ(0, halo.GetHandle());
}

// At size 1 the fade is distance - 1, held to 0..1, and it scales all four channels. At 1.5 it is
// 0.5: 200, 100, 50 become 100, 50, 25, and alpha 255 gives 127.5, rounded to 128. At exactly one
// size the halo is still written, with every channel 0; nearer than that or behind the camera it
// is dropped.
TEST(HaloStripTest, HalosFadeBetweenOneAndTwoSizesInFrontOfTheCamera)
{
    const struct
    {
        float distance;
        bool drawn;
        ColorRGBA32 color;
    } cases[] = {
        {0.99f, false, {}},
        {1.0f, true, {0, 0, 0, 0}},
        {1.5f, true, {100, 50, 25, 128}},
        {2.0f, true, {200, 100, 50, 255}},
        {7.0f, true, {200, 100, 50, 255}},
        {-3.0f, false, {}},
    };
    FlareVertex vertices[HaloManager::kVerticesPerHalo];
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.distance);
        const HaloEntry entry = EntryAt(Vector3f(0.0f, 0.0f, c.distance), 1.0f);
        const int written = WriteHaloStrips(&entry, 1, LookingAlongZ(), 0xFFFFFFFFu, false, vertices);
        EXPECT_EQ(c.drawn ? 1 : 0, written);
        // The cases share one buffer, so after a dropped halo its contents don't belong to the
        // current case.
        if (written == 1)
        {
            for (const FlareVertex& vertex : vertices)
                EXPECT_EQ(c.color, vertex.color);
        }
    }

    // In linear space red, green and blue are decoded from sRGB; alpha stays.
    const HaloEntry entry = EntryAt(Vector3f(0.0f, 0.0f, 5.0f), 1.0f, ColorRGBA32(128, 64, 255, 77));
    // Distance 5 is past two sizes, so the fade leaves the colour alone and only the decoding
    // shows: 128 gives 55 and 64 gives 13.
    ASSERT_EQ(1, WriteHaloStrips(&entry, 1, LookingAlongZ(), 0xFFFFFFFFu, true, vertices));
    EXPECT_EQ(ColorRGBA32(55, 13, 255, 77), vertices[0].color);
}

TEST(HaloStripTest, HalosOutsideTheCullingMaskAreSkipped)
{
    HaloEntry entries[3] = {EntryAt(Vector3f(0.0f, 0.0f, 5.0f), 1.0f), EntryAt(Vector3f(1.0f, 0.0f, 5.0f), 1.0f),
                            EntryAt(Vector3f(2.0f, 0.0f, 5.0f), 1.0f)};
    entries[0].layerMask = 1u << 4;
    entries[2].layerMask = 1u << 5;
    FlareVertex vertices[3 * HaloManager::kVerticesPerHalo];
    // The mask clears bit 4 alone: entry 0 is dropped, while entry 1 on layer 0 and entry 2 on
    // layer 5 pass.
    ASSERT_EQ(2, WriteHaloStrips(entries, 3, LookingAlongZ(), ~(1u << 4), false, vertices));
    EXPECT_EQ(1.0f, vertices[0].position.x) << "the skipped halo leaves no gap";
    EXPECT_EQ(2.0f, vertices[HaloManager::kVerticesPerHalo].position.x);
}

TEST(HaloStripTest, EachHaloIsAFanOfEightTrianglesBetweenRepeatedCentres)
{
    const HaloEntry entry = EntryAt(Vector3f(1.0f, 2.0f, 10.0f), 2.0f);
    FlareVertex v[HaloManager::kVerticesPerHalo];
    ASSERT_EQ(1, WriteHaloStrips(&entry, 1, LookingAlongZ(), 1u, false, v));
    // The centre is pulled towards the camera by 0.333 of the size, from z = -10 to -9.334; the
    // rim stays at -10.
    const Vector3f centre(1.0f, 2.0f, -10.0f + 0.333f * 2.0f);
    const struct
    {
        // The rim walks the corners and edge middles of a square, centre (1, 2) plus and minus the
        // size 2. The ninth point repeats the first to close the fan.
        float x, y, u, v;
    } rim[9] = {{-1, 2, 0, 0.5f}, {-1, 0, 0, 0}, {1, 0, 0.5f, 0}, {3, 0, 1, 0}, {3, 2, 1, 0.5f}, {3, 4, 1, 1}, {1, 4, 0.5f, 1}, {-1, 4, 0, 1}, {-1, 2, 0, 0.5f}};
    // From index 2 to 18 rim points and centres alternate. The doubled centres at both ends make
    // zero-area triangles, so halos can follow each other in one strip.
    for (int i : {0, 1, 19, 20})
    {
        EXPECT_EQ(centre, v[i].position) << i;
        EXPECT_EQ(Vector2f(0.5f, 0.5f), v[i].uv) << i;
    }
    for (int k = 0; k < 9; ++k)
    {
        const FlareVertex& point = v[2 + 2 * k];
        EXPECT_EQ(Vector3f(rim[k].x, rim[k].y, -10.0f), point.position) << k;
        EXPECT_EQ(Vector2f(rim[k].u, rim[k].v), point.uv) << k;
        if (k < 8)
            EXPECT_EQ(centre, v[3 + 2 * k].position) << k;
    }
}

TEST_F(HaloTest, TheManagerIsARenderableAtQueue3000ForItsLife)
{
    auto queueOf = [&]() {
        for (const auto& entry : GetRenderManager().GetRenderables())
        {
            if (entry.second == manager)
                return entry.first;
        }
        return -1;
    };
    manager->AwakeAfterLoad(kDefaultAwakeFromLoad);
    // The second awake must not register the manager again: the count at queue 3000 stays 1.
    manager->AwakeAfterLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(3000, queueOf());
    EXPECT_EQ(1u, GetRenderManager().GetRenderables().count(3000));
    manager->CleanupBeforeDestroy();
    EXPECT_EQ(-1, queueOf());
}

TEST_F(HaloTest, NothingIsDrawnWithoutAMaterial)
{
    MemoryGfxDevice device;
    SetGfxDevice(&device);
    Camera& camera = MakeCamera();
    GetRenderManager().SetCurrentCameraID(camera.GetInstanceID());
    Halo& halo = Add<Halo>(MakeObject(Vector3f(0.0f, 0.0f, 10.0f)), kHaloClassID);
    // With an entry present, the empty draw list below can't be due to an empty manager.
    ASSERT_NE(0, halo.GetHandle());
    CameraCullData cullData;
    ShaderGlobalState passState;
    // No shader name map and no built-in resources: no material.
    manager->RenderRenderable(cullData, passState);
    EXPECT_TRUE(device.draws.empty());
    GetRenderManager().SetCurrentCameraID(0);
    // The device is a local object, so it is detached before it goes out of scope.
    SetGfxDevice(nullptr);
}

/*
 * Commands are recorded through a client into a display list, the list is called with property
 * sheets, and the log of the real device shows what was replayed. Recording also carries the
 * commands out once, so the expected counts are one for the recording plus one for each call. The
 * parameterised tests run with and without a render thread, and must synchronise before they read
 * the log. State cached in the client, such as fog, is checked directly instead.
 */
#include <gtest/gtest.h>

#include "Runtime/GraphicsDevice/Tests/FakePropertyLookup.h"
#include "Runtime/GraphicsDevice/Threaded/Tests/RecordingRealDevice.h"

namespace
{
// Written by MakeListDevice while the client is being created, which is how SetUp gets at the
// device behind the client.
RecordingRealDevice* s_ListDevice = nullptr;

GfxDevice* MakeListDevice(int)
{
    s_ListDevice = new RecordingRealDevice();
    return s_ListDevice;
}

// Only kAlphaName is ever put into a sheet; kMissingName exists to make a lookup fail.
constexpr int32_t kAlphaName = 501;
constexpr int32_t kMissingName = 777;

// Display lists through a threaded client (or an unthreaded one: GetParam() false).
class DisplayListTest : public testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        client = static_cast<GfxDeviceClient*>(
            CreateClientGfxDevice(kGfxRendererOpenGLES3x, GetParam() ? kClientDeviceThreaded : 0, &MakeListDevice));
        ASSERT_NE(nullptr, client);
        real = s_ListDevice;
        SetGfxDevice(client);
    }
    // The global device is cleared before the client is deleted, so it never points at a deleted
    // object. The threading mode is put back to 0 for the next test, which may use the other
    // parameter.
    void TearDown() override
    {
        SetGfxDevice(nullptr);
        ZOLVA_DELETE(client, kMemGfxDevice);
        SetGfxThreadingMode(0);
    }
    static FakePropertyLookup Sheet(float alpha)
    {
        FakePropertyLookup sheet;
        sheet.floats[kAlphaName] = {alpha, kGfxPropertySourceMaterial};
        return sheet;
    }
    // A list that sets a blend state with the alpha reference read from the sheet.
    GfxDisplayList* RecordAlphaList(const GfxPropertyLookup& properties, int32_t name = kAlphaName)
    {
        const DeviceBlendState* blend = client->CreateBlendState(GfxBlendState());
        EXPECT_TRUE(client->BeginRecording());
        // The literal 0.5 never shows up in the expected logs: with a name given, the value comes
        // from the sheet, or is zero if the sheet lacks it.
        client->RecordSetBlendState(blend, GfxFloatProperty{0.5f, name}, properties);
        GfxDisplayList* list = nullptr;
        EXPECT_TRUE(client->EndRecording(&list, properties));
        return list;
    }
    void Sync() { client->FinishRendering(); }

    GfxDeviceClient* client = nullptr;
    RecordingRealDevice* real = nullptr;
};
}

TEST(PatchableData, MissingPatchValuesResolveToZeroAndTheIdentity)
{
    FakePropertyLookup empty;
    EXPECT_EQ(0.0f, PatchableData::ResolveFloat(kMissingName, empty));
    Matrix4x4f identity;
    identity.SetIdentity();
    const Matrix4x4f resolved = PatchableData::ResolveMatrix(kMissingName, empty);
    EXPECT_EQ(0, memcmp(&identity, &resolved, sizeof(identity)));
    EXPECT_EQ(nullptr, PatchableData::ResolveBuffer(kMissingName, empty));

    // Applied to a body: each value lands at its offset.
    PatchableData data;
    // A 4-byte float followed by a 64-byte matrix. The 0xFF fill matches neither zero nor the
    // identity, so the checks pass only if both patches were really written.
    data.body.resize(4 + 64, 0xFF);
    data.patches.floats.push_back(GfxValuePatch{kMissingName, 0});
    data.patches.matrices.push_back(GfxValuePatch{kMissingName, 4});
    data.ApplyPatches(empty);
    float value = -1.0f;
    memcpy(&value, data.body.data(), 4);
    EXPECT_EQ(0.0f, value);
    EXPECT_EQ(0, memcmp(data.body.data() + 4, &identity, 64));
}

TEST_P(DisplayListTest, MissingFloatPatchReplaysAsZero)
{
    const FakePropertyLookup recorded = Sheet(0.25f);
    GfxDisplayList* list = RecordAlphaList(recorded, kMissingName);
    ASSERT_NE(nullptr, list);
    list->Call(Sheet(0.25f));
    Sync();
    // One from the recording and one from the call. The sheet does hold 0.25, but under the other
    // name.
    EXPECT_EQ(2, real->Count("SetBlendState 0.000000"));
    list->Release();
}

TEST_P(DisplayListTest, ListCalledTwiceReplaysEachCallsValues)
{
    const FakePropertyLookup recorded = Sheet(0.125f);
    GfxDisplayList* list = RecordAlphaList(recorded);
    ASSERT_NE(nullptr, list);
    list->Call(Sheet(0.25f));
    list->Call(Sheet(0.75f));
    Sync();
    // Keeps only the blend calls, in order, so that other log entries such as CreateBlendState do
    // not matter.
    std::vector<std::string> blends;
    for (const std::string& call : real->Calls())
    {
        if (call.rfind("SetBlendState", 0) == 0)
            blends.push_back(call);
    }
    const std::vector<std::string> expected = {"SetBlendState 0.125000", "SetBlendState 0.250000",
                                               "SetBlendState 0.750000"};
    EXPECT_EQ(expected, blends);
    list->Release();
}

TEST_P(DisplayListTest, FogDisabledByARecordingStaysDisabledAfterEachCall)
{
    FakePropertyLookup properties;
    ASSERT_TRUE(client->BeginRecording());
    client->DisableFog();
    GfxDisplayList* list = nullptr;
    ASSERT_TRUE(client->EndRecording(&list, properties));
    GfxFogParams fog;
    fog.mode = 1;
    for (int call = 0; call < 2; ++call)
    {
        // Fog is switched on again in each pass, so the second pass shows that every call updates
        // the client's cache and not just the first. No Sync is needed, because the cache is read
        // on the calling thread.
        client->EnableFog(fog);
        EXPECT_EQ(1, client->GetFogParams().mode);
        list->Call(properties);
        EXPECT_EQ(0, client->GetFogParams().mode) << "call " << call;
    }
    list->Release();

    // A recording that leaves fog alone leaves the cache as it was.
    ASSERT_TRUE(client->BeginRecording());
    // Gives the list a command that has nothing to do with fog.
    client->BlendBarrier();
    ASSERT_TRUE(client->EndRecording(&list, properties));
    client->EnableFog(fog);
    list->Call(properties);
    EXPECT_EQ(1, client->GetFogParams().mode);
    list->Release();
    Sync();
}

TEST_P(DisplayListTest, ListCallingAListReplaysBothEachTime)
{
    FakePropertyLookup properties;
    ASSERT_TRUE(client->BeginRecording());
    client->BlendBarrier();
    GfxDisplayList* inner = nullptr;
    ASSERT_TRUE(client->EndRecording(&inner, properties));
    ASSERT_TRUE(client->BeginRecording());
    inner->Call(properties);
    client->DisableScissor();
    GfxDisplayList* outer = nullptr;
    ASSERT_TRUE(client->EndRecording(&outer, properties));
    // The outer list holds the inner one for as long as it lives.
    inner->Release();
    outer->Call(properties);
    outer->Call(properties);
    Sync();
    // Once when each was recorded, then twice through the outer list.
    EXPECT_EQ(4, real->Count("BlendBarrier"));
    // DisableScissor is in the outer list only: 1 + 2 = 3. BlendBarrier also ran when the inner
    // list was called during the outer recording, hence 2 + 2 = 4.
    EXPECT_EQ(3, real->Count("DisableScissor"));
    outer->Release();
}

INSTANTIATE_TEST_SUITE_P(Threaded, DisplayListTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Threaded" : "Unthreaded"; });

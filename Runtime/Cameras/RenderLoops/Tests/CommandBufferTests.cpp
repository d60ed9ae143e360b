/*
 * Records command streams by hand, executes them and checks what reached the logging device, the
 * global shader properties, the temporary texture pool and the error log. Most tests make a buffer
 * through the fixture, write to it with a recorder, seed the globals they will read, open a log
 * capture and then execute. Later tests cover damaged streams, which must end their own buffer
 * without effect from the bad command, and the blit functions called directly. Some messages are
 * logged once per text or process, so tests vary the text or accept an empty log.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Cameras/RenderLoops/Blit.h"
#include "Runtime/Cameras/RenderLoops/RenderingCommandBuffer.h"
#include "Runtime/Cameras/RenderLoops/Tests/CommandBufferRecorder.h"
#include "Runtime/Cameras/RenderLoops/Tests/RenderLoopTestSupport.h"
#include "Runtime/GraphicsDevice/DeviceViewUtilities.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Runtime/PassApply.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTextureManager.h"

using testing::ElementsAre;
using testing::HasSubstr;

namespace
{
// Buffers made for a test, released at its end; a fresh texture pool; the fixture's camera current
// on the back buffer.
class CommandBufferTest : public RenderLoopTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last. The temporaries recorded below all
        // ask for colour format 0, which is the format enabled here.
        RenderLoopTest::SetUp();
        TempRenderTextureManager::Destroy();
        TempRenderTextureManager::Create();
        GetGraphicsCaps().hasRenderToTexture = true;
        GetGraphicsCaps().supportsRenderTextureFormat[0] = true;
    }
    void TearDown() override
    {
        // Buffers go before the pool, because a buffer may still hold temporaries taken from it.
        // The pool is then created again so that code running after this test finds an empty one.
        for (RenderingCommandBuffer* buffer : m_Buffers)
            buffer->Release();
        TempRenderTextureManager::Destroy();
        TempRenderTextureManager::Create();
        RenderLoopTest::TearDown();
    }

    RenderingCommandBuffer& MakeBuffer(const char* name)
    {
        // The first reference belongs to the fixture and is dropped in TearDown, so tests must not
        // release the buffer themselves. The vector holds pointers, so the returned reference
        // stays valid when later buffers are added.
        m_Buffers.push_back(ZOLVA_NEW(RenderingCommandBuffer, kMemRenderer)(name));
        return *m_Buffers.back();
    }

    // Commands carry a name's index rather than its text.
    static int32_t Name(const char* name) { return FastPropertyName(name).index; }
    static RecordedTexture Temporary(const char* name)
    {
        RecordedTexture texture;
        texture.temporaryName = Name(name);
        return texture;
    }
    static RecordedTexture Builtin(int type)
    {
        RecordedTexture texture;
        texture.builtinType = type;
        return texture;
    }
    // Null when the name was never set. Tests that dereference the result without a check first
    // set the name to 0, which also clears a value left by an earlier run.
    static const float* GlobalFloat(const char* name)
    {
        const auto& floats = GetShaderGlobalState().sheet.GetFloats();
        const auto found = floats.find(FastPropertyName(name));
        return found != floats.end() ? &found->second : nullptr;
    }
    // Returns 0 both for a name the sheet lacks and for an entry whose environment holds texture
    // 0.
    static TextureID GlobalTexture(const char* name)
    {
        const auto& textures = GetShaderGlobalState().sheet.GetTextures();
        const auto found = textures.find(FastPropertyName(name));
        return found != textures.end() ? found->second.texEnv->texture : 0;
    }

    static TempRenderTextureManager& Pool() { return *GetTempRenderTextureManager(); }

private:
    std::vector<RenderingCommandBuffer*> m_Buffers;
};

// Varies a message's number or buffer name from run to run, so that a message logged once per
// text is seen again when the test repeats.
int NextPassIndex()
{
    // Shared by all callers. Starting at 5 keeps the value out of range for the one-pass shader of
    // the invalid pass test, whose only valid index is 0, whichever test runs first.
    static int next = 5;
    return next++;
}
} // namespace

TEST_F(CommandBufferTest, EveryCommandIsWrittenAtItsAlignedPlaceAndExecuted)
{
    Material* material = MakeMaterial(MakeShader(LoopShader("Procedural", LoopPass("procedural"))));
    ShaderPropertyBlock block;
    block.AddFloat(FastPropertyName("_Scale"), 2.0f);
    Matrix4x4f matrix;
    matrix.SetIdentity();
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};

    const RecordedTexture cameraTarget = Builtin(kBuiltinTargetCameraTarget);
    RenderingCommandBuffer& buffer = MakeBuffer("all");
    CommandBufferRecorder record(buffer);
    // A braced list is evaluated from left to right, so the commands enter the stream in the order
    // written here. _Temp has to be created before it is bound to _Bound, and bound before it is
    // released, because a released name no longer resolves.
    const size_t starts[] = {
        record.DrawRenderer(0, material->GetInstanceID(), 0, -1),
        record.DrawMesh(matrix, 0, material->GetInstanceID(), 0, -1, &block),
        record.DrawProcedural(matrix, material->GetInstanceID(), 0, 0, 3, 1, &block),
        record.DrawProceduralIndirect(matrix, 0, 0, 0, 0, 0, &block),
        record.GetTemporaryRT(Name("_Temp"), 16, 8, 0, 0, 0, 0, 1),
        record.SetRenderTarget(cameraTarget),
        record.SetRenderTargets(1, &cameraTarget, cameraTarget),
        record.Blit(RecordedTexture(), cameraTarget, material->GetInstanceID(), 0),
        record.ClearRenderTarget(7, grey, 1.0f, 0),
        record.SetGlobalFloat(Name("_Float"), 3.0f),
        record.SetGlobalVector(Name("_Vector"), Vector4f(1.0f, 2.0f, 3.0f, 4.0f)),
        record.SetGlobalMatrix(Name("_Matrix"), matrix),
        record.SetGlobalTexture(Name("_Bound"), Temporary("_Temp")),
        record.ReleaseTemporaryRT(Name("_Temp")),
    };
    // Sizes with the ID; the draws of meshes and procedural geometry add 16 bytes of entry and 4 of
    // value for the block; the indirect draw's fields start 8-byte aligned after its ID.
    const size_t indirectFields = (starts[3] + 4 + 7) & ~size_t(7);
    // Traced: the first three commands start at 0, 16 and 124, the indirect draw at 240. Its ID
    // ends at 244, its fields start at 248, and 104 + 20 bytes later the next command starts at
    // 372. The blit takes 34 bytes, counted as 36 because the command after it is aligned to 4.
    const size_t expected[] = {0,
                               16,
                               16 + 88 + 20,
                               16 + 88 + 20 + 96 + 20,
                               indirectFields + 104 + 20,
                               indirectFields + 104 + 20 + 36,
                               indirectFields + 104 + 20 + 36 + 16,
                               indirectFields + 104 + 20 + 36 + 16 + 116,
                               indirectFields + 104 + 20 + 36 + 16 + 116 + 36,
                               indirectFields + 104 + 20 + 36 + 16 + 116 + 36 + 32,
                               indirectFields + 104 + 20 + 36 + 16 + 116 + 36 + 32 + 12,
                               indirectFields + 104 + 20 + 36 + 16 + 116 + 36 + 32 + 12 + 24,
                               indirectFields + 104 + 20 + 36 + 16 + 116 + 36 + 32 + 12 + 24 + 72,
                               indirectFields + 104 + 20 + 36 + 16 + 116 + 36 + 32 + 12 + 24 + 72 + 20};
    for (size_t i = 0; i < std::size(starts); ++i)
        EXPECT_EQ(expected[i], starts[i]) << "command " << i;
    // The last command is an ID and a name, 8 bytes, with no padding after it: 736 + 8 = 744.
    EXPECT_EQ(expected[13] + 8, buffer.GetStream().size());

    LogCapture log;
    buffer.Execute(GetShaderGlobalState());
    EXPECT_EQ("", log.Text()) << "missing renderers and meshes are skipped silently";
    // Only three of the draws, blits and clears leave a line. The renderer and mesh draws name
    // object 0, and the indirect draw has material 0 and buffer 0, so those three add nothing.
    EXPECT_THAT(DrawLog(), ElementsAre("Properties 1", "Quad procedural t=0", "Clear 7"))
        << "the procedural draw hands its block to the device; the blit draws the material's pass";
    ASSERT_NE(nullptr, GlobalFloat("_Float"));
    EXPECT_EQ(3.0f, *GlobalFloat("_Float"));
    // The global keeps the texture's ID even though the following command gave the temporary back
    // to the pool.
    EXPECT_NE(0, GlobalTexture("_Bound"));
    EXPECT_EQ(0u, buffer.GetTemporaryCount()) << "released by its command";
    EXPECT_EQ(0u, Pool().GetInUseCount());
    EXPECT_EQ(nullptr, RenderTexture::GetActive()) << "the back buffer stays active";
}

TEST_F(CommandBufferTest, BuiltinTypesResolveThroughTheCurrentCamera)
{
    // A name of its own each run: the warning is logged once per text.
    const std::string name = "types" + std::to_string(NextPassIndex());
    RenderingCommandBuffer& buffer = MakeBuffer(name.c_str());
    // The return value, not the texture pointer, tells success from failure: a null texture with
    // true is the back buffer, a null texture with false means that nothing was found.
    const struct
    {
        int type;
        bool found;
    } rows[] = {{1, true}, {2, true}, {3, false}, {9, false}, {14, false}, {7, false}};
    for (const auto& row : rows)
    {
        // A capture for each row, so a row sees its own message alone. The type number makes the
        // texts differ within one run, and the buffer's name makes them differ between runs.
        LogCapture log;
        RenderTexture* texture = nullptr;
        EXPECT_EQ(row.found, buffer.ResolveRenderTexture(row.type, -1, "context", texture)) << row.type;
        EXPECT_EQ(nullptr, texture) << "the back buffer, or nothing";
        if (!row.found)
            EXPECT_THAT(log.Text(), HasSubstr("CommandBuffer: built-in render texture type " + std::to_string(row.type) +
                                              " not found while executing " + name + " (context)"));
    }
}

TEST_F(CommandBufferTest, TwoGetsOfOneNameKeepBothAndASecondReleaseFindsNothing)
{
    RenderingCommandBuffer& buffer = MakeBuffer("temporaries");
    CommandBufferRecorder record(buffer);
    record.GetTemporaryRT(Name("_Twice"), 16, 8, 0, 0, 0, 0, 1);
    record.GetTemporaryRT(Name("_Twice"), 32, 4, 0, 0, 0, 0, 1);
    buffer.Execute(GetShaderGlobalState());
    // Temporaries outlive Execute: both stay with the buffer, and count as in use in the pool,
    // until they are released by a command or by ReleaseTemporaryRTs.
    ASSERT_EQ(2u, buffer.GetTemporaryCount());
    EXPECT_EQ(2u, Pool().GetInUseCount());
    RenderTexture* found = nullptr;
    ASSERT_TRUE(buffer.ResolveRenderTexture(0, Name("_Twice"), "lookup", found));
    ASSERT_NE(nullptr, found);
    // The lookup takes the earliest match, so the 16 wide texture is found and not the 32 wide
    // one.
    EXPECT_EQ(16, found->GetDataWidth()) << "the first one";

    // A second buffer on the same pool. Its one get and first release cancel out, so the pool's
    // count returns to the 2 that the first buffer still holds.
    RenderingCommandBuffer& releases = MakeBuffer("releases");
    CommandBufferRecorder releaseRecord(releases);
    releaseRecord.GetTemporaryRT(Name("_Once"), 8, 8, 0, 0, 0, 0, 1);
    releaseRecord.ReleaseTemporaryRT(Name("_Once"));
    releaseRecord.ReleaseTemporaryRT(Name("_Once"));
    LogCapture log;
    releases.Execute(GetShaderGlobalState());
    EXPECT_EQ("", log.Text()) << "the second release finds nothing";
    EXPECT_EQ(0u, releases.GetTemporaryCount());
    EXPECT_EQ(2u, Pool().GetInUseCount()) << "only the other buffer's textures are out";

    buffer.ReleaseTemporaryRTs();
    EXPECT_EQ(0u, Pool().GetInUseCount());
}

TEST_F(CommandBufferTest, SetRenderTargetsWithAnUnresolvedEntryChangesNothing)
{
    const std::string name = "targets" + std::to_string(NextPassIndex());
    RenderingCommandBuffer& buffer = MakeBuffer(name.c_str());
    CommandBufferRecorder record(buffer);
    // The first colour resolves and the second does not, which shows that the targets are checked
    // together: binding _First alone would be a partial change.
    record.GetTemporaryRT(Name("_First"), 16, 8, 0, 0, 0, 0, 1);
    const RecordedTexture colors[2] = {Temporary("_First"), Temporary("_Missing")};
    record.SetRenderTargets(2, colors, Builtin(kBuiltinTargetCameraTarget));
    // The active render texture as seen after the command.
    record.SetGlobalTexture(Name("_ActiveAfter"), Builtin(kBuiltinTargetCurrentActive));
    // Gives the global a known start. Had _First become active, the recorded command would have
    // stored its nonzero texture ID here. The check is itself a command so that it sees the target
    // right after SetRenderTargets, before Execute finishes.
    GetShaderGlobalState().sheet.SetTexture(FastPropertyName("_ActiveAfter"), nullptr);
    LogCapture log;
    buffer.Execute(GetShaderGlobalState());
    EXPECT_THAT(log.Text(), HasSubstr("CommandBuffer: temporary render texture _Missing not found while executing " +
                                      name + " (SetRenderTarget color buffer)"));
    EXPECT_EQ(0, GlobalTexture("_ActiveAfter")) << "the back buffer stayed active";
    buffer.ReleaseTemporaryRTs();
}

TEST_F(CommandBufferTest, AnUnknownCommandEndsItsBufferWhileTheEventsNextBufferRuns)
{
    RenderingCommandBuffer& first = MakeBuffer("first");
    CommandBufferRecorder record(first);
    record.SetGlobalFloat(Name("_BeforeUnknown"), 1.0f);
    // An ID without fields. The executor cannot know how long an unknown command is, so it has no
    // way to find the next one, and the well-formed command that follows must not run.
    record.Begin(99);
    record.SetGlobalFloat(Name("_AfterUnknown"), 1.0f);
    RenderingCommandBuffer& second = MakeBuffer("second");
    CommandBufferRecorder(second).SetGlobalFloat(Name("_SecondBuffer"), 1.0f);
    // Seeded with 0, so that a skipped command reads as 0 rather than as a missing entry.
    for (const char* name : {"_BeforeUnknown", "_AfterUnknown", "_SecondBuffer"})
        GetShaderGlobalState().sheet.SetFloat(FastPropertyName(name), 0.0f);

    CommandBufferEventLists events(kCameraEventCount);
    events.AddCommandBuffer(kCameraEventAfterForwardOpaque, first);
    events.AddCommandBuffer(kCameraEventAfterForwardOpaque, second);
    // One reference from the fixture and one from the event list. RemoveAll drops the second,
    // which brings the count back to 1.
    EXPECT_EQ(2, first.GetReferenceCount()) << "one reference per list entry";
    LogCapture log;
    events.Execute(kCameraEventAfterForwardOpaque, GetShaderGlobalState());
    EXPECT_EQ(1.0f, *GlobalFloat("_BeforeUnknown"));
    EXPECT_EQ(0.0f, *GlobalFloat("_AfterUnknown"));
    EXPECT_EQ(1.0f, *GlobalFloat("_SecondBuffer"));
    const std::string text = log.Text();
    // On a repeated run in the same process the message is not logged again, so the text is
    // checked only when there is one. Command 10 in it is the SetGlobalFloat recorded before the
    // unknown ID.
    if (!text.empty()) // logged once per process
        EXPECT_THAT(text, HasSubstr("Unknown RenderingCommandBuffer command: 99 (previous command: 10) in first"));
    events.RemoveAll();
    EXPECT_EQ(1, first.GetReferenceCount());
    EXPECT_EQ(0u, events.GetCount(kCameraEventAfterForwardOpaque));
}

TEST_F(CommandBufferTest, AnInvalidPassIsReportedOnce)
{
    Material* material = MakeMaterial(MakeShader(LoopShader("OnePass", LoopPass("only"))));
    Matrix4x4f matrix;
    matrix.SetIdentity();
    // A fresh number gives a message text not logged before, so the test also works when it is
    // repeated.
    const int pass = NextPassIndex();
    RenderingCommandBuffer& buffer = MakeBuffer("passes");
    CommandBufferRecorder record(buffer);
    record.DrawProcedural(matrix, material->GetInstanceID(), pass, 0, 3, 1, nullptr);
    record.DrawProcedural(matrix, material->GetInstanceID(), pass, 0, 3, 1, nullptr);
    LogCapture log;
    // Two recorded draws executed twice make four failing attempts. The first and last match being
    // at the same position proves that a single message was logged.
    buffer.Execute(GetShaderGlobalState());
    buffer.Execute(GetShaderGlobalState());
    const std::string message = "RenderingCommandBuffer: invalid pass index " + std::to_string(pass) + " in DrawProcedural";
    const std::string text = log.Text();
    EXPECT_NE(std::string::npos, text.find(message));
    EXPECT_EQ(text.find(message), text.rfind(message)) << "once";
    EXPECT_TRUE(Draws().empty());
}

TEST_F(CommandBufferTest, MatricesAndThePassStencilSwitchAreRestoredAfterABuffer)
{
    Material* material = MakeMaterial(MakeShader(LoopShader("Procedural", LoopPass("procedural"))));
    // Three different translations, so a matrix left behind by the buffer is recognisable: a
    // leaked draw matrix would show 9, 9, 9 where the world matrix has 4, 5, 6.
    Matrix4x4f view, world, moved;
    view.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    world.SetTranslate(Vector3f(4.0f, 5.0f, 6.0f));
    moved.SetTranslate(Vector3f(9.0f, 9.0f, 9.0f));
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);

    RenderingCommandBuffer& buffer = MakeBuffer("restores");
    CommandBufferRecorder record(buffer);
    record.SetRenderTarget(Builtin(kBuiltinTargetCameraTarget));
    record.DrawProcedural(moved, material->GetInstanceID(), 0, 0, 3, 1, nullptr);
    // Turned off before the buffer runs, so that finding it off afterwards shows the caller's
    // value was restored and not simply switched on. The switch is not part of the fixture, so the
    // test sets it back to true itself.
    SetPassStencilEnabled(false);
    buffer.Execute(GetShaderGlobalState());
    EXPECT_FALSE(IsPassStencilEnabled()) << "the pass stencil switch comes back";
    SetPassStencilEnabled(true);
    // A null block still reaches the device, as a set of 0 properties.
    EXPECT_THAT(DrawLog(), ElementsAre("Properties 0")) << "the draw ran with the buffer's matrix";
    EXPECT_EQ(nullptr, RenderTexture::GetActive());
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(view[i], device.GetViewMatrix()[i]) << i;
        EXPECT_EQ(world[i], device.GetWorldMatrix()[i]) << i;
    }
    buffer.ReleaseTemporaryRTs();
}

TEST_F(CommandBufferTest, CommandsRunningPastTheirBytesEndTheBufferWithAnError)
{
    RenderingCommandBuffer& truncated = MakeBuffer("truncated");
    CommandBufferRecorder(truncated).SetGlobalFloat(Name("_Truncated"), 5.0f);
    // The command has 12 bytes: ID, name and value. Cutting 2 leaves half of the float, and the
    // global must keep its 0 instead of taking a value read past the end.
    truncated.GetStream().resize(truncated.GetStream().size() - 2);
    GetShaderGlobalState().sheet.SetFloat(FastPropertyName("_Truncated"), 0.0f);

    RenderingCommandBuffer& tooMany = MakeBuffer("tooMany");
    CommandBufferRecorder record(tooMany);
    RecordedTexture colors[8];
    // The count is one too many, but the recorder still writes eight slots, so the stream has its
    // normal length. The count alone must end the buffer, before the intact float command behind
    // it.
    record.SetRenderTargets(9, colors, RecordedTexture());
    record.SetGlobalFloat(Name("_AfterTooMany"), 5.0f);
    GetShaderGlobalState().sheet.SetFloat(FastPropertyName("_AfterTooMany"), 0.0f);

    RenderingCommandBuffer& property = MakeBuffer("property");
    ShaderPropertyBlock block;
    block.AddFloat(FastPropertyName("_Scale"), 2.0f);
    Matrix4x4f matrix;
    matrix.SetIdentity();
    CommandBufferRecorder(property).DrawProcedural(matrix, 0, 0, 0, 3, 1, &block);
    // The draw takes 96 bytes with its counts, then 16 for the entry and 4 for the word. Without
    // the last 4, the entry is complete at 112 bytes but the word it promises is missing.
    property.GetStream().resize(property.GetStream().size() - 4);

    LogCapture log;
    for (RenderingCommandBuffer* buffer : {&truncated, &tooMany, &property})
        buffer->Execute(GetShaderGlobalState());
    EXPECT_EQ(0.0f, *GlobalFloat("_Truncated"));
    EXPECT_EQ(0.0f, *GlobalFloat("_AfterTooMany")) << "the buffer ended at the bad command";
    EXPECT_TRUE(Draws().empty());
    const std::string text = log.Text();
    if (!text.empty()) // logged once per process
    {
        EXPECT_THAT(text, HasSubstr("RenderingCommandBuffer: command 10 of truncated runs past the end of its commands"));
        EXPECT_THAT(text, HasSubstr("RenderingCommandBuffer: 9 colour targets in SetRenderTarget of tooMany, at most 8"));
        EXPECT_THAT(text, HasSubstr("RenderingCommandBuffer: command 2 of property runs past the end of its commands"));
    }
}

TEST_F(CommandBufferTest, APropertyBlockEntryPastItsWordsEndsTheBuffer)
{
    struct Case
    {
        int32_t offset, arraySize;
    };
    Material* material = MakeMaterial(MakeShader(LoopShader("Procedural", LoopPass("procedural"))));
    // The block has 4 words and the entry needs 4. Offset 3 leaves one word, five elements need
    // more than there are, and negative offsets or sizes are refused. With offset 2147483647,
    // adding the length would overflow 32 bits, so the range check must not wrap. Only {0, 1}
    // fits, and exactly.
    const Case cases[] = {{3, 1}, {-1, 1}, {0, 5}, {0, -1}, {2147483647, 1}, {0, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.offset << " x " << c.arraySize);
        RenderingCommandBuffer& buffer = MakeBuffer("entries");
        ShaderPropertyBlockEntry entry = {Name("_Scale"), 1, 4, 0, 0, c.arraySize, c.offset};
        uint32_t words[4] = {};
        // Built from raw arrays, because AddFloat takes no offset or array size and so could not
        // produce these entries.
        ShaderPropertyBlock block(&entry, 1, words, 4);
        Matrix4x4f matrix;
        matrix.SetIdentity();
        CommandBufferRecorder(buffer).DrawProcedural(matrix, material->GetInstanceID(), 0, 0, 3, 1, &block);
        // The log grows over all cases, so each case compares its length before and after. The
        // material is valid, which leaves the entry as the only reason not to draw.
        const size_t linesBefore = DrawLog().size();
        buffer.Execute(GetShaderGlobalState());
        // The last case fits its words: its block reaches the device and it draws.
        const bool fits = c.offset == 0 && c.arraySize == 1;
        EXPECT_EQ(fits, DrawLog().size() > linesBefore);
    }
}

TEST_F(CommandBufferTest, BlitWithPassMinusOneDrawsEveryPassInOrder)
{
    Material* material = MakeMaterial(MakeShader(LoopShader("ThreePass", LoopPass("a") + LoopPass("b") + LoopPass("c"))));
    // Null as source and destination: no texture to read, and the back buffer as target.
    BlitWithMaterial(nullptr, nullptr, *material, -1, false, -1, GetShaderGlobalState());
    EXPECT_THAT(DrawLog(), ElementsAre("Quad a t=0", "Quad b t=0", "Quad c t=0"));

    DrawLog().clear();
    LogCapture log;
    // With three passes the valid indices are 0 to 2, so 3 is the first one out of range. The blit
    // must then draw nothing at all, not fall back to another pass.
    BlitWithMaterial(nullptr, nullptr, *material, 3, false, -1, GetShaderGlobalState());
    EXPECT_TRUE(DrawLog().empty());
    EXPECT_THAT(log.Text(), HasSubstr("Invalid pass number (3) for Graphics.Blit. Material=" +
                                      std::string(material->GetName()) + ", npasses=3"));
}

TEST_F(CommandBufferTest, AFlippedSourceIsSampledFlipped)
{
    Material* material = MakeMaterial(MakeShader(
        "Shader \"Sampling\" { Properties { _MainTex (\"\", 2D) = \"white\" {} } SubShader { " + LoopPass("sample") + "} }"));
    auto* source = static_cast<RenderTexture*>(Object::Produce(kRenderTextureClassID, 0, kMemBaseObject, kCreateObjectDefault));
    // The size is set before AwakeAfterLoad, so the texture is initialised with its final
    // dimensions.
    source->SetWidth(8);
    source->SetHeight(8);
    source->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    BlitWithMaterial(source, nullptr, *material, 0, false, -1, GetShaderGlobalState());
    // The flag is the only difference between the two blits, so the change from t=0 to t=1 comes
    // from it.
    source->SetVerticalTexelSizeFlipped(true);
    BlitWithMaterial(source, nullptr, *material, 0, false, -1, GetShaderGlobalState());
    EXPECT_THAT(DrawLog(), ElementsAre("Quad sample t=0", "Quad sample t=1")) << "the first corner's v flips";
    DestroySingleObject(source);
}

TEST_F(CommandBufferTest, AMissingCopyShaderIsReportedOnEachAttempt)
{
    // Without a script mapper, and with a built-in that cannot run, there is nothing to copy with.
    SetBuiltinShaderText("Internal-BlitCopy.shader", kUnbuildableShaderText);
    // Each attempt has its own capture, so the second must log again. Unlike the messages logged
    // once per text, this error is repeated, and the failed lookup still returns null the second
    // time.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        LogCapture log;
        EXPECT_EQ(nullptr, GetBlitCopyMaterial());
        EXPECT_THAT(log.Text(), HasSubstr("Unable to use Blit. Shader is not yet initialized!")) << attempt;
    }
}

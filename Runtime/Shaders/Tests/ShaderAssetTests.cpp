/*
 * Exercises shader assets from text to runtime shader: building, borrowing the error shader,
 * lookup by name, serialization, deferred rechecks, reload and cleanup. Apart from the first, the
 * cases run on the ShaderAssetTest fixture, whose MakeShader produces an object, feeds it text and
 * lists it in objects for teardown. The error runtime shader, the deferred queues, the
 * game-manager slot and the current shader name are global, so order matters. A case that expects
 * failed text to borrow the error shader must call LoadErrorShader first. A case that destroys a
 * listed object itself must first take it out of objects.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "Runtime/Serialization/BlockMemoryCacheWriter.h"
#include "Runtime/Serialization/CheckedReader.h"
#include "Runtime/Serialization/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/NativeStreamWriter.h"
#include "Runtime/Serialization/Tests/StreamWriteSupport.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Shaders/CGProgram.h"
#include "Runtime/Shaders/Language/ShaderTags.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderGlobalState.h"
#include "Runtime/Shaders/Tests/ShaderAssetTestSupport.h"

using namespace Quorvel;

TEST(ShaderClasses, AreRegisteredUnderTheirNamesAndBases)
{
    const struct
    {
        int classID;
        const char* name;
        int baseClassID;
    } cases[] = {{48, "Shader", 49}, {94, "ScriptMapper", kGlobalGameManagerClassID}, {109, "CGProgram", 49}};
    for (const auto& c : cases)
    {
        EXPECT_STREQ(c.name, Object::ClassIDToString(c.classID));
        EXPECT_EQ(c.baseClassID, Object::GetSuperClassID(c.classID)) << c.name;
    }
    // There is no fixture here, so no teardown list owns this object and the test destroys it by
    // hand.
    CGProgram* program = static_cast<CGProgram*>(Object::Produce(CGProgram::kClassID, 0, kMemShader, kCreateObjectDefault));
    EXPECT_EQ("", program->GetScriptClassName());
    DestroySingleObject(program);
}

TEST_F(ShaderAssetTest, ErrorShaderBuildsFromItsShippedText)
{
    // The object is produced under the built-in resource's own instance ID, and what comes back is
    // the result of Shader::GetDefault, so this also covers the lookup.
    Shader* error = LoadErrorShader();
    ASSERT_NE(nullptr, error);
    RuntimeShader* runtime = Shader::GetErrorRuntimeShader();
    ASSERT_NE(nullptr, runtime);
    // Pointer equality: the global error runtime shader is the very one the error shader object
    // holds, not a second build of the same text.
    EXPECT_EQ(runtime, error->GetRuntimeShader());
    EXPECT_EQ("Hidden/InternalErrorShader", std::string(error->GetName()));
    // These size checks are assertions because the indexing below would run past the end of an
    // empty list.
    ASSERT_EQ(1u, runtime->subShaders.size());
    ASSERT_EQ(1u, runtime->subShaders[0]->passes.size());
    const ShaderState& state = runtime->subShaders[0]->passes[0]->state;
    ASSERT_NE(nullptr, state.programs[kShaderStageVertex]);
    EXPECT_NE(nullptr, state.programs[kShaderStageFragment]);
    EXPECT_EQ(error, Shader::GetDefault()) << "cached";
}

TEST_F(ShaderAssetTest, ClearShaderBuildsFromItsShippedTextWithOnePassPerClearFlagCombination)
{
    // The clear shader is found through its built-in instance ID, so the object has to be produced
    // under that ID before GetClearShader is asked for it.
    const InstanceID id = GetBuiltinResourceManager().FindInstanceID(Shader::kClassID, "Internal-Clear.shader");
    ASSERT_NE(0, id);
    Shader* clear = static_cast<Shader*>(Object::Produce(Shader::kClassID, id, kMemShader, kCreateObjectDefault));
    objects.push_back(clear);
    ASSERT_TRUE(clear->SetScriptText(ReadBuiltinShader("Internal-Clear.shader")));
    EXPECT_EQ(clear, Shader::GetClearShader());
    EXPECT_EQ(clear, Shader::GetClearShader()) << "cached";
    EXPECT_EQ("Hidden/InternalClear", std::string(clear->GetName()));
    ASSERT_NE(clear->GetRuntimeShader(), Shader::GetErrorRuntimeShader());

    const RuntimeShader* runtime = clear->GetRuntimeShader();
    ASSERT_EQ(1u, runtime->subShaders.size());
    ASSERT_EQ(8u, runtime->subShaders[0]->passes.size());
    // The pass index is itself the bit mask of what to clear: 1 for colour, 2 for depth, 4 for
    // stencil. Index 5, for example, must have colour mask 15, depth writes off and a non-default
    // stencil state; index 3 has colour mask 15, depth writes on and default stencil.
    for (int flags = 0; flags < 8; ++flags)
    {
        SCOPED_TRACE(flags);
        const ShaderState& state = runtime->subShaders[0]->passes[flags]->state;
        EXPECT_NE(nullptr, state.programs[kShaderStageVertex]);
        EXPECT_NE(nullptr, state.programs[kShaderStageFragment]);
        EXPECT_EQ(kFuncAlways, int(state.zTest.value));
        EXPECT_EQ((flags & 1) ? 15.0f : 0.0f, state.colorMask.value);
        EXPECT_EQ((flags & 2) ? 1.0f : 0.0f, state.zWrite.value);
        EXPECT_EQ((flags & 4) != 0, !state.stencil.IsDefault());
    }
    // Pass 4 has only the stencil bit set. Its stencil state replaces the stored value with
    // reference 0 through write mask 255, which covers all eight bits.
    const StencilOps& stencil = runtime->subShaders[0]->passes[4]->state.stencil;
    EXPECT_EQ(kStencilOpReplace, int(stencil.pass.value));
    EXPECT_EQ(0.0f, runtime->subShaders[0]->passes[4]->state.stencilRef.value);
    EXPECT_EQ(255.0f, runtime->subShaders[0]->passes[4]->state.stencilWriteMask.value);
}

TEST_F(ShaderAssetTest, MissingErrorShaderLeavesFailedShadersWithoutARuntimeShader)
{
    // Must come before the first GetDefault call, since a found error shader is cached. The
    // fixture's resource scope makes the same call again when it is destroyed, so it has to bear
    // repeating.
    GetBuiltinResourceManager().DestroyAllResources();
    {
        LogCapture quiet;
        EXPECT_EQ(nullptr, Shader::GetDefault());
    }
    // The text stops inside the subshader, so the build fails, and with no error shader to borrow
    // the runtime shader stays null.
    Shader* broken = MakeShader("Shader \"Broken\" { SubShader {");
    EXPECT_EQ(nullptr, broken->GetRuntimeShader());
    EXPECT_FALSE(broken->IsSupported());
    // With a null runtime shader the queries below must answer null rather than dereference it.
    int passIndex = -1;
    EXPECT_EQ(nullptr, broken->GetShadowCasterPassToUse(0, passIndex));
    EXPECT_EQ(nullptr, broken->ApplyPass(0, 0, 0, nullptr, GetShaderGlobalState()));
    // A property sheet is still created without a runtime shader. The caller holds a reference to
    // it and gives it back with Release.
    PropertySheet* sheet = broken->CreatePropertySheet();
    EXPECT_NE(nullptr, sheet);
    sheet->Release();
}

TEST_F(ShaderAssetTest, BadTextTakesTheErrorShaderAndValidTextRecovers)
{
    // Needed before the bad text is set; without it the failed shader would end up with no runtime
    // shader at all.
    ASSERT_NE(nullptr, LoadErrorShader());
    Shader* shader = static_cast<Shader*>(Object::Produce(Shader::kClassID, 0, kMemShader, kCreateObjectDefault));
    objects.push_back(shader);
    {
        LogCapture log;
        EXPECT_FALSE(shader->SetScriptText("Shader \"Broken\" { SubShader { Pass {"));
        // The warning already carries the name 'Broken', because the name is read before the point
        // where the text breaks off.
        EXPECT_NE(std::string::npos, LogCapture::Text().find("WARNING: Shader Unsupported: 'Broken' - Setting to default shader.\n"));
    }
    EXPECT_FALSE(shader->IsSupported());
    EXPECT_EQ(Shader::GetErrorRuntimeShader(), shader->GetRuntimeShader());

    // The same object is given new text, so this covers the change from the borrowed runtime
    // shader to one of its own.
    EXPECT_TRUE(shader->SetScriptText(ShaderText("Fixed", {ProgramPass()})));
    EXPECT_TRUE(shader->IsSupported());
    EXPECT_NE(Shader::GetErrorRuntimeShader(), shader->GetRuntimeShader());
    EXPECT_EQ("Fixed", std::string(shader->GetName()));
    EXPECT_EQ("Fixed", shader->GetScriptClassName());
}

TEST_F(ShaderAssetTest, WrittenShaderReadsBackBaked)
{
    Shader* written = MakeShader(ShaderText("Baked", {ProgramPass()}));
    ASSERT_FALSE(written->IsBaked());
    // The type tree describes the written layout; the checked reader below walks it to interpret
    // the bytes.
    TypeTree tree;
    GenerateTypeTreeForObject(*written, tree, 0);
    const std::vector<uint8_t> bytes = WriteWith(0, [&](NativeStreamWriter& writer) { written->TransferWrite(writer); });

    // Produced directly rather than through MakeShader, so that the script text compared at the
    // end can only have come from the stream.
    Shader* read = static_cast<Shader*>(Object::Produce(Shader::kClassID, 0, kMemShader, kCreateObjectDefault));
    objects.push_back(read);
    // A mutable copy, as the written bytes are const and the cacher takes an array of block
    // pointers. One block covers all the data, so both sizes passed below are equal.
    std::vector<uint8_t> padded = bytes;
    uint8_t* block = padded.data();
    MemoryCacherReadBlocks cacher(&block, bytes.size(), padded.size());
    CheckedReader reader(tree.Root(), 0, bytes.size(), 0, kMemBaseObject);
    // The cached reader must be given its source and range before BeginTransfer starts consuming
    // the root node.
    reader.GetCacheReader().InitRead(cacher, 0, bytes.size());
    reader.BeginTransfer("Base", "Shader", nullptr, true);
    read->TransferChecked(reader);
    reader.EndTransfer();
    // The source object was not baked when written, yet the one read back is.
    EXPECT_TRUE(read->IsBaked());
    EXPECT_EQ(written->GetScriptText(), read->GetScriptText());
}

TEST_F(ShaderAssetTest, ShaderLeftWithOnlyAShadowPassGetsTheErrorPassInFront)
{
    ASSERT_NE(nullptr, LoadErrorShader());
    // Taken before the shader is built, to compare by address afterwards.
    Pass* errorPass = Shader::GetErrorRuntimeShader()->subShaders[0]->passes[0];
    LogCapture log;
    // The first pass has no programs and cannot be drawn on this device, so it is dropped and only
    // the shadow caster remains. The error pass then goes to index 0 and pushes the caster to
    // index 1.
    Shader* shader = MakeShader(ShaderText("Shadowy", {FixedFunctionPass("Name \"P\"") + ProgramPass(kShadowCasterTags)}));
    ASSERT_TRUE(shader->IsSupported());
    const SubShader& subShader = *shader->GetRuntimeShader()->subShaders[0];
    ASSERT_EQ(2u, subShader.passes.size());
    // The same pointer as in the error runtime shader: the pass is shared, not copied.
    EXPECT_EQ(errorPass, subShader.passes[0]);
    int passIndex = -1;
    EXPECT_EQ(subShader.passes[1], shader->GetShadowCasterPassToUse(0, passIndex));
    EXPECT_EQ(1, passIndex);
}

TEST_F(ShaderAssetTest, ShadowCasterPassComesFromTheSubShaderOrTheShader)
{
    // Three subshaders for three outcomes: index 0 forbids shadow casting, index 1 has no caster
    // of its own, and index 2 has one as its second pass.
    const std::string noShadows = "Tags { \"ForceNoShadowCasting\" = \"True\" }\n" + ProgramPass("Name \"BASE\"");
    const std::string withoutCaster = "LOD 50\n" + ProgramPass("Name \"BASE\"");
    const std::string withCaster = ProgramPass("Name \"BASE\"") + ProgramPass(std::string("Name \"CASTER\" ") + kShadowCasterTags);
    Shader* shader = MakeShader(ShaderText("Casters", {noShadows, withoutCaster, withCaster}));
    ASSERT_EQ(3, shader->GetSubShaderCount());
    int passIndex = -1;
    EXPECT_EQ(nullptr, shader->GetShadowCasterPassToUse(0, passIndex));
    // The index is written even when no pass is returned: it goes from -1 to 0.
    EXPECT_EQ(0, passIndex);
    Pass* caster = shader->GetRuntimeShader()->subShaders[2]->passes[1];
    EXPECT_EQ(caster, shader->GetShadowCasterPassToUse(1, passIndex)) << "the shader-wide pass of another subshader";
    // The index counts within the subshader that owns the pass. Subshader 1 has a single pass, so
    // 1 is meaningful only for subshader 2.
    EXPECT_EQ(1, passIndex);
    // Reset, because the previous call already left 1 here and would hide a missing write.
    passIndex = -1;
    EXPECT_EQ(caster, shader->GetShadowCasterPassToUse(2, passIndex));
    EXPECT_EQ(1, passIndex);
}

TEST_F(ShaderAssetTest, RecheckedShaderLeftWithNothingTakesTheErrorShaderInTheSameCall)
{
    ASSERT_NE(nullptr, LoadErrorShader());
    Shader* emptied = MakeShader(ShaderText("Emptied", {ProgramPass()}));
    Shader* kept = MakeShader(ShaderText("Kept", {ProgramPass(), ProgramPass()}));
    ASSERT_TRUE(emptied->IsSupported());
    // Marks the passes by hand as if their programs had proved invalid. 'Emptied' loses its only
    // pass, while 'Kept' has a second one to go on with.
    emptied->GetRuntimeShader()->subShaders[0]->passes[0]->state.hasInvalidProgram = true;
    kept->GetRuntimeShader()->subShaders[0]->passes[0]->state.hasInvalidProgram = true;
    // Queueing changes nothing yet; the work is done in ProcessDeferredChecks. A null entry must
    // be tolerated.
    Shader::QueueRecheck(emptied);
    Shader::QueueRecheck(kept);
    Shader::QueueRecheck(nullptr);
    {
        LogCapture log;
        Shader::ProcessDeferredChecks();
        // The pass name is empty in the message because ProgramPass was given no Name.
        EXPECT_NE(std::string::npos, LogCapture::Text().find("WARNING: Shader Unsupported: 'Emptied' - Pass '' removed.\n"));
    }
    EXPECT_EQ(Shader::GetErrorRuntimeShader(), emptied->GetRuntimeShader());
    EXPECT_FALSE(emptied->IsSupported());
    ASSERT_TRUE(kept->IsSupported());
    EXPECT_EQ(1, kept->GetSubShaderCount());
    EXPECT_EQ(0, kept->GetActiveSubShaderIndex());

    // The other deferred queue: it replaces even a supported shader, again only once the queues
    // are processed.
    Shader::QueueReplaceWithErrorShader(kept);
    Shader::ProcessDeferredChecks();
    EXPECT_FALSE(kept->IsSupported());
}

TEST_F(ShaderAssetTest, ErrorShaderKeepsItsRuntimeShaderWhenOthersAreDestroyed)
{
    Shader* error = LoadErrorShader();
    ASSERT_NE(nullptr, error);
    RuntimeShader* runtime = Shader::GetErrorRuntimeShader();
    Shader* broken = MakeShader("Shader \"Broken\" {");
    ASSERT_EQ(runtime, broken->GetRuntimeShader());
    // Taken off the list first, otherwise TearDown would destroy the object a second time.
    objects.erase(std::find(objects.begin(), objects.end(), broken));
    DestroySingleObject(broken);
    EXPECT_EQ(runtime, error->GetRuntimeShader());
    // Reads through the shared pointer after one borrower is gone, so it relies on the borrower
    // not having freed it.
    EXPECT_EQ(1u, runtime->subShaders.size());
}

TEST_F(ShaderAssetTest, OldNamesFindTheirCurrentShaders)
{
    Shader* diffuse = MakeShader(ShaderText("Legacy Shaders/Diffuse", {ProgramPass()}), true);
    Shader* fast = MakeShader(ShaderText("Legacy Shaders/Diffuse Fast", {ProgramPass()}), true);
    EXPECT_EQ(diffuse, mapper->FindShader("Diffuse"));
    EXPECT_EQ(diffuse, mapper->FindShader("Legacy Shaders/Diffuse"));
    // The exact lookup does not translate old names, so it misses what FindShader has just found.
    EXPECT_EQ(nullptr, mapper->FindShaderByExactName("Diffuse"));
    // Old names are matched character by character: this one begins with a space, and the same
    // name without it finds nothing.
    EXPECT_EQ(fast, mapper->FindShader(" Diffuse (fast)"));
    EXPECT_EQ(nullptr, mapper->FindShader("Diffuse (fast)"));
    EXPECT_STREQ("Legacy Shaders/Transparent/Cutout/Bumped Diffuse", OldShaderNameToCurrent("Transparent/Cutout/Bumped Diffuse"));
    EXPECT_STREQ("Hidden/TerrainEngine/Splatmap/Diffuse-AddPass", OldShaderNameToCurrent("Hidden/TerrainEngine/Splatmap/Lightmap-AddPass"));
    // Matching is case-sensitive, and an unknown name gives null rather than the name itself.
    EXPECT_EQ(nullptr, OldShaderNameToCurrent("diffuse"));
}

TEST_F(ShaderAssetTest, HiddenUnsavedDuplicatesLoseUnlessAloneInResolving)
{
    Shader* visible = MakeShader(ShaderText("Twin", {ProgramPass()}), true);
    Shader* hidden = MakeShader(ShaderText("Twin", {ProgramPass()}), true);
    // The flags are set after both twins are registered, so the order of registration alone cannot
    // decide which one wins.
    hidden->SetHideFlags(61);
    EXPECT_EQ(visible, mapper->FindShader("Twin"));

    // With the visible twin gone, the hidden one is the only candidate left and is returned after
    // all.
    objects.erase(std::find(objects.begin(), objects.end(), visible));
    DestroySingleObject(visible);
    EXPECT_EQ(hidden, mapper->FindShader("Twin"));
}

TEST_F(ShaderAssetTest, DependencyLookupsRecordOnceOrSearchTheBakedList)
{
    Shader* specular = MakeShader(ShaderText("Legacy Shaders/Specular", {ProgramPass()}), true);
    std::vector<PPtr<Shader>> dependencies;
    EXPECT_EQ(specular, FindShaderForDependency("Specular", dependencies, false));
    EXPECT_EQ(specular, FindShaderForDependency("Legacy Shaders/Specular", dependencies, false));
    // The old and the current name lead to the same shader, so the second lookup must not add a
    // duplicate entry.
    ASSERT_EQ(1u, dependencies.size());

    // Baked lists are searched by the names the texts give, never through the map.
    SetGameManagerAt(kGameManagerSlotScriptMapper, nullptr);
    // The old name is still translated in baked mode, although the list alone is searched.
    EXPECT_EQ(specular, FindShaderForDependency("Specular", dependencies, true));
    EXPECT_EQ(nullptr, FindShaderForDependency("Diffuse", dependencies, true));
    std::vector<PPtr<Shader>> empty;
    EXPECT_EQ(nullptr, FindShaderForDependency("Specular", empty, true));
    // Baked lookups only read the list; neither the hit nor the misses added an entry.
    EXPECT_EQ(1u, dependencies.size());
    SetGameManagerAt(kGameManagerSlotScriptMapper, mapper);
}

TEST_F(ShaderAssetTest, DependencyLookupKeepsTheCurrentShaderName)
{
    MakeShader(ShaderText("Other", {ProgramPass()}), true);
    // Set after 'Other' is built, so that its build cannot disturb the value. A lookup can happen
    // in the middle of another shader's build, which still needs its own name afterwards.
    SetCurrentShaderName("Building");
    std::vector<PPtr<Shader>> dependencies;
    EXPECT_NE(nullptr, FindShaderForDependency("Other", dependencies, false));
    EXPECT_EQ("Building", GetCurrentShaderName());
}

TEST_F(ShaderAssetTest, SkipFlagLeavesOutOnlyTheShaderMap)
{
    MakeShader(ShaderText("Mapped", {ProgramPass()}), true);
    const size_t full = WriteWith(0, [&](NativeStreamWriter& writer) { mapper->TransferWrite(writer); }).size();
    const size_t skipped = WriteWith(kTransferSkipShaderMap, [&](NativeStreamWriter& writer) { mapper->TransferWrite(writer); }).size();
    // One byte is the preload flag by itself, with not even an element count for the map.
    EXPECT_EQ(1u, skipped) << "m_PreloadShaders alone";
    EXPECT_GT(full, skipped);
    mapper->SetPreloadShaders(true);
    // Turning preloading on overrides the skip flag: the map is written again and the size equals
    // the full one. The flag takes one byte whether true or false, so the sizes compare exactly.
    EXPECT_EQ(full, WriteWith(kTransferSkipShaderMap, [&](NativeStreamWriter& writer) { mapper->TransferWrite(writer); }).size());
}

TEST_F(ShaderAssetTest, ShaderLoadedOnTheLoadingThreadIsParsedByItsFirstLookup)
{
    ASSERT_NE(nullptr, LoadErrorShader());
    // Registered under its name even though the build fails, which lets the lookup below find it.
    Shader* shader = MakeShader("Shader \"Late\" {", true);
    ASSERT_EQ(Shader::GetErrorRuntimeShader(), shader->GetRuntimeShader());
    // Drops the borrowed runtime shader and marks the text as still to be parsed.
    shader->AwakeOnLoadingThread();
    EXPECT_TRUE(shader->NeedsParse());
    EXPECT_EQ(nullptr, shader->GetRuntimeShader());

    // The text the loading thread read: stored without building, as a read pass stores it.
    shader->TextAsset::SetScriptText(ShaderText("Late", {ProgramPass()}));
    std::vector<PPtr<Shader>> dependencies;
    // The lookup parses the pending text before returning, so the caller gets a built shader.
    EXPECT_EQ(shader, FindShaderForDependency("Late", dependencies, false));
    EXPECT_FALSE(shader->NeedsParse());
    EXPECT_TRUE(shader->IsSupported());
}

TEST_F(ShaderAssetTest, ReloadRebuildsEveryShaderButTheErrorShaderAndDirtiesMaterials)
{
    Shader* error = LoadErrorShader();
    RuntimeShader* errorRuntime = Shader::GetErrorRuntimeShader();
    Shader* good = MakeShader(ShaderText("Good", {ProgramPass()}));
    Shader* failed = MakeShader("Shader \"Failed\" {");
    RuntimeShader* before = good->GetRuntimeShader();
    ASSERT_FALSE(failed->IsSupported());
    // Stores good text without building it, so the shader stays on the error runtime shader until
    // the reload.
    failed->TextAsset::SetScriptText(ShaderText("Failed", {ProgramPass()}));

    Material* material = CreateMaterialObject(kInstantiateOrCreateFromCodeAwakeFromLoad, kMemBaseObject);
    // Materials go before the shaders they reference.
    objects.insert(objects.begin(), material);
    material->SetShader(good);
    // Must be clean at this point, or the dirty check after the reload would prove nothing.
    ASSERT_FALSE(material->IsStateKeyDirty());
    Shader::ReloadAllShaders();

    EXPECT_TRUE(material->IsStateKeyDirty());
    EXPECT_TRUE(good->IsSupported());
    // The old pointer is only compared, never read, as the reload replaces the runtime shader it
    // pointed to.
    EXPECT_NE(before, good->GetRuntimeShader()) << "rebuilt from its text";
    EXPECT_TRUE(failed->IsSupported()) << "shaders that had failed are built again";
    EXPECT_EQ(errorRuntime, error->GetRuntimeShader());
    EXPECT_EQ(errorRuntime, Shader::GetErrorRuntimeShader());
}

TEST_F(ShaderAssetTest, CleanupForgetsTheErrorRuntimeShaderInEveryShaderSharingIt)
{
    Shader* error = LoadErrorShader();
    Shader* failed = MakeShader("Shader \"Failed\" {");
    ASSERT_EQ(Shader::GetErrorRuntimeShader(), failed->GetRuntimeShader());
    // The error runtime shader is held by the global, by its own object and by each failed shader.
    // All of them must be nulled together, or a borrower would keep a dangling pointer. Teardown
    // calls this again, so it must also cope with nothing left to destroy.
    Shader::CleanupShaders();
    EXPECT_EQ(nullptr, Shader::GetErrorRuntimeShader());
    EXPECT_EQ(nullptr, failed->GetRuntimeShader());
    EXPECT_EQ(nullptr, error->GetRuntimeShader());
    EXPECT_EQ(error, Shader::GetDefault()) << "the error shader object stays cached";
}

TEST_F(ShaderAssetTest, FallbackChainsThatParseFurtherShadersAreDepthBounded)
{
    // Shaders the loading thread left unparsed, each falling back to the next: the first
    // lookup parses them one inside the other.
    const int kChain = 24;
    std::vector<Shader*> chain;
    for (int i = 0; i < kChain; ++i)
    {
        Shader* shader = static_cast<Shader*>(Object::Produce(Shader::kClassID, 0, kMemShader, kCreateObjectDefault));
        objects.push_back(shader);
        // Puts the object in the unparsed state before its text is stored, so nothing is built
        // until a lookup asks for it.
        shader->AwakeOnLoadingThread();
        // Each shader names the next as its fallback; the last, Chain23, names none.
        const std::string next = i + 1 < kChain ? "Fallback \"Chain" + std::to_string(i + 1) + "\"\n" : "";
        shader->TextAsset::SetScriptText(ShaderText("Chain" + std::to_string(i), {ProgramPass()}, next));
        // The name is passed explicitly, because the text that declares it has not been parsed
        // yet.
        mapper->AddShader(shader, "Chain" + std::to_string(i));
        chain.push_back(shader);
    }
    ASSERT_TRUE(chain[0]->NeedsParse());
    std::vector<PPtr<Shader>> dependencies;
    LogCapture log;
    EXPECT_EQ(chain[0], FindShaderForDependency("Chain0", dependencies, false));
    // Chain0 to Chain15 are parsed, sixteen nested levels. The lookup of Chain16 is then refused
    // and reported as not found, although it is registered.
    EXPECT_NE(std::string::npos, LogCapture::Text().find("Shader 'Chain15': fallback shader 'Chain16' not found\n"));
    // A fallback that cannot be resolved does not make the shader itself unsupported.
    EXPECT_TRUE(chain[0]->IsSupported());
    EXPECT_TRUE(chain[kChain - 1]->NeedsParse()) << "beyond the bound nothing was parsed";
}

TEST_F(ShaderAssetTest, QueriesAnswerFromTheRuntimeShader)
{
    // Registered before 'Tree' is built, so that the dependency can be resolved by name.
    Shader* billboard = MakeShader(ShaderText("Billboard", {ProgramPass()}), true);
    const std::string dependencies = "Dependency \"BillboardShader\" = \"Billboard\"\nDependency \"Empty\" = \"\"\n";
    Shader* shader = MakeShader(ShaderText("Tree", {"Tags { \"DisableBatching\" = \"LodFading\" \"Kind\" = \"Leaf\" }\n" + ProgramPass(), "Tags { \"Kind\" = \"Bark\" }\n" + ProgramPass()},
                                           dependencies));
    ASSERT_TRUE(shader->IsSupported());
    EXPECT_EQ(billboard, shader->GetDependency("BillboardShader"));
    // A dependency declared with an empty name answers null, just like one never declared.
    EXPECT_EQ(nullptr, shader->GetDependency("Empty"));
    EXPECT_EQ(nullptr, shader->GetDependency("Missing"));
    // Returns the index of the matching subshader: 'Leaf' is at 0 and 'Bark' at 1. No match gives
    // -1.
    EXPECT_EQ(1, shader->GetSubShaderWithTagValue(GetShaderTagID("Kind"), GetShaderTagID("Bark")));
    EXPECT_EQ(-1, shader->GetSubShaderWithTagValue(GetShaderTagID("Kind"), GetShaderTagID("Trunk")));
    // With the 'LodFading' value batching is disabled only while a fade is under way: 0.0 leaves
    // it on, 0.5 turns it off.
    EXPECT_FALSE(shader->IsBatchingDisabled(0.0f));
    EXPECT_TRUE(shader->IsBatchingDisabled(0.5f));
}

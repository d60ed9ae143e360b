/*
 * Tests how a shader program picks one of its variants for a set of requested keywords and gets it
 * compiled. FindSubProgram scores the variants, creates the winner's GPU program on the device
 * when it is first needed, and remembers the answer in a cache. If the creation fails or the
 * device cannot run the result, it records the keyword sets involved and asks the caller to try
 * again. The last tests cover adding, removing and compiling variants directly, with a test device
 * that records calls and fails chosen sources by their text.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "Runtime/Shaders/Runtime/Program.h"
#include "Runtime/Shaders/Tests/ShaderTestDevice.h"

using Quorvel::Program;
using Quorvel::SubProgram;

namespace
{
ShaderKeywordSet Keywords(std::initializer_list<ShaderKeyword> keywords)
{
    ShaderKeywordSet set;
    for (ShaderKeyword k : keywords)
        set.Enable(k);
    return set;
}

// The variant is not compiled yet. Ownership passes to the program it is added to, and a test that
// adds it nowhere has to delete it itself.
SubProgram* MakeVariant(const std::string& source, const ShaderKeywordSet& keywords)
{
    SubProgram* variant = ZOLVA_NEW(SubProgram, kMemShader)(source, nullptr);
    variant->SetKeywords(keywords);
    return variant;
}

// A program of the given variants; each source is "!!GLES3 v<i>".
Program* MakeProgram(std::initializer_list<ShaderKeywordSet> sets)
{
    Program* program = ZOLVA_NEW(Program, kMemShader)(int(sets.size()), Quorvel::kShaderStageVertex);
    int i = 0;
    // The number in the source equals the slot, so a test can make slot 1 fail by naming "!!GLES3
    // v1".
    for (const ShaderKeywordSet& set : sets)
        program->AddSubProgram(MakeVariant("!!GLES3 v" + std::to_string(i++), set));
    return program;
}

// Two distinct keywords, both below 64, so they lie in the first 64-bit word of a set.
// RequestEqualToTheCacheEmptyKeyIsAnsweredUncached relies on that for kA.
const ShaderKeyword kA = 40;
const ShaderKeyword kB = 41;

class ProgramTest : public testing::Test
{
protected:
    // Declared before device, since members are initialised in order and the reference binds to
    // this object.
    ScopedShaderTestDevice scope;
    ShaderTestDevice& device = scope.device;
};
}

// Requested keywords a variant has count for it, and keywords it has beyond the request count
// against it. Requested keywords it lacks do not rule it out, so a variant without fog can serve a
// request with fog.
TEST_F(ProgramTest, BestMatchScoresRequestedKeywordsAgainstExtraOnes)
{
    struct Case
    {
        const char* name;
        std::initializer_list<ShaderKeywordSet> variants;
        ShaderKeywordSet requested;
        int expected;
    };
    // For shadows plus fog, slot 1 matches one keyword and slot 0 none, so slot 1 wins. In the
    // ties both variants match one of two keywords with nothing extra, and the reversed row shows
    // that the order of adding decides, not the keyword's number. A score below zero is still
    // accepted if nothing better exists.
    const Case cases[] = {
        {"shadow variant serves shadows and fog", {Keywords({}), Keywords({kKeywordShadowsScreen})}, Keywords({kKeywordShadowsScreen, kKeywordFogExp}), 1},
        {"plain variant serves the empty set", {Keywords({}), Keywords({kKeywordShadowsScreen})}, Keywords({}), 0},
        {"tie keeps the first added", {Keywords({kA}), Keywords({kB})}, Keywords({kA, kB}), 0},
        {"tie keeps the first added, reversed", {Keywords({kB}), Keywords({kA})}, Keywords({kA, kB}), 0},
        {"a lone variant wins at -32", {Keywords({kA, kB})}, Keywords({}), 0},
        {"fewer extra keywords win", {Keywords({kA, kB}), Keywords({kA})}, Keywords({}), 1},
    };
    for (const Case& c : cases)
    {
        // A new program for each case keeps cached answers from carrying over.
        Program* program = MakeProgram(c.variants);
        ShaderKeywordSet matched;
        int status = -1;
        SubProgram* result = program->FindSubProgram(nullptr, nullptr, c.requested, matched, status);
        EXPECT_EQ(program->GetSubProgram(c.expected), result) << c.name;
        // The matched set is the variant's own, not the request: shadows alone in the first case,
        // although fog was asked for too.
        EXPECT_EQ(program->GetKeywordSet(c.expected), matched) << c.name;
        EXPECT_EQ(Program::kLookupOK, status) << c.name;
        program->Release();
    }
}

TEST_F(ProgramTest, RepeatedRequestsAreAnsweredFromTheCache)
{
    Program* program = MakeProgram({Keywords({}), Keywords({kKeywordShadowsScreen})});
    // No variant has this exact set, so the cache has to be keyed by the request and not by the
    // set that was matched.
    const ShaderKeywordSet requested = Keywords({kKeywordShadowsScreen, kKeywordFogExp});
    ShaderKeywordSet matched;
    int status;
    SubProgram* first = program->FindSubProgram(nullptr, nullptr, requested, matched, status);
    ASSERT_EQ(1u, device.createdSources.size());
    EXPECT_EQ(1u, program->GetCachedAnswerCount());

    SubProgram* second = program->FindSubProgram(nullptr, nullptr, requested, matched, status);
    EXPECT_EQ(first, second);
    EXPECT_EQ(Keywords({kKeywordShadowsScreen}), matched);
    // The second lookup neither creates a program nor adds an entry.
    EXPECT_EQ(1u, device.createdSources.size());
    EXPECT_EQ(1u, program->GetCachedAnswerCount());
    program->Release();
}

// Finding no variant is a valid answer, reported as null with kLookupOK. It can be cached like
// another answer, but the cache needs a program ID first.
TEST_F(ProgramTest, MissingVariantIsCachedAsNullOnceTheProgramHasAnID)
{
    Program* program = ZOLVA_NEW(Program, kMemShader)(0, Quorvel::kShaderStageFragment);
    ShaderKeywordSet matched;
    int status;
    EXPECT_EQ(nullptr, program->FindSubProgram(nullptr, nullptr, Keywords({kA}), matched, status));
    EXPECT_EQ(0u, program->GetCachedAnswerCount()) << "without an ID the cache is not touched";

    // With no variant to compile, the test has to supply the ID itself.
    program->SetGpuProgramID(7);
    EXPECT_EQ(nullptr, program->FindSubProgram(nullptr, nullptr, Keywords({kA}), matched, status));
    EXPECT_EQ(Program::kLookupOK, status);
    EXPECT_EQ(1u, program->GetCachedAnswerCount());
    EXPECT_EQ(nullptr, program->FindSubProgram(nullptr, nullptr, Keywords({kA}), matched, status));
    // The repeated request finds the stored null, so the count stays at one.
    EXPECT_EQ(1u, program->GetCachedAnswerCount());
    program->Release();
}

// The cache marks its free entries with a key value of its own, so a request equal to that value
// cannot be stored. It must still be answered, by scoring the variants again.
TEST_F(ProgramTest, RequestEqualToTheCacheEmptyKeyIsAnsweredUncached)
{
    Program* program = MakeProgram({Keywords({}), Keywords({kA})});
    ShaderKeywordSet allLow;
    // Sets each keyword of the first word, kA included, so slot 1 matches one keyword and slot 0
    // none.
    allLow.words[0] = ~uint64_t(0);
    ShaderKeywordSet matched;
    int status;
    // The second round shows that the first did not leave an entry that is mistaken for an answer.
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(program->GetSubProgram(1), program->FindSubProgram(nullptr, nullptr, allLow, matched, status));
        EXPECT_EQ(Program::kLookupOK, status);
    }
    EXPECT_EQ(0u, program->GetCachedAnswerCount());
    program->Release();
}

// A failure takes two calls to get past: the first reports kLookupRetry, and the second skips the
// failed variant and settles for the next best one.
TEST_F(ProgramTest, FailingVariantAsksForRetryThenTheNextBestServes)
{
    device.failingSources.insert("!!GLES3 v1");
    Program* program = MakeProgram({Keywords({}), Keywords({kKeywordShadowsScreen})});
    const ShaderKeywordSet requested = Keywords({kKeywordShadowsScreen, kKeywordFogExp});
    ShaderKeywordSet matched;
    int status;

    SubProgram* failed = program->FindSubProgram(nullptr, nullptr, requested, matched, status);
    EXPECT_EQ(Program::kLookupRetry, status);
    // The failed variant itself is returned, without a GPU program, so callers must look at the
    // status and not just test for null.
    EXPECT_EQ(program->GetSubProgram(1), failed);
    EXPECT_EQ(nullptr, failed->GetGpuProgram());
    EXPECT_EQ("!!GLES3 v1", failed->GetSource()) << "a failed variant keeps its text";
    // Both the request and the variant's own set are recorded, in that order, since here they
    // differ.
    ASSERT_EQ(2u, program->GetFailedKeywordSets().size());
    EXPECT_EQ(requested, program->GetFailedKeywordSets()[0]);
    EXPECT_EQ(Keywords({kKeywordShadowsScreen}), program->GetFailedKeywordSets()[1]);
    // A failed answer is not cached, otherwise the second call would get it back instead of
    // looking further.
    EXPECT_EQ(0u, program->GetCachedAnswerCount());

    SubProgram* next = program->FindSubProgram(nullptr, nullptr, requested, matched, status);
    EXPECT_EQ(Program::kLookupOK, status);
    EXPECT_EQ(program->GetSubProgram(0), next);
    EXPECT_EQ(Keywords({}), matched);

    // Recording a set twice keeps one entry.
    program->AddFailedKeywordSet(requested);
    EXPECT_EQ(2u, program->GetFailedKeywordSets().size());
    program->Release();
}

// Here the program is created but the device cannot run it, which counts as a failure on a real
// renderer. The null renderer runs no programs, so it accepts the variant.
TEST_F(ProgramTest, UnsupportedProgramFailsExceptOnTheDeviceWithoutPrograms)
{
    for (int renderer : {int(kGfxRendererOpenGLES3x), int(kGfxRendererNull)})
    {
        ScopedShaderTestDevice local(renderer);
        local.device.unsupportedSources.insert("!!GLES3 v0");
        Program* program = MakeProgram({Keywords({})});
        ShaderKeywordSet matched;
        int status;
        EXPECT_NE(nullptr, program->FindSubProgram(nullptr, nullptr, Keywords({}), matched, status));
        EXPECT_EQ(renderer == kGfxRendererNull ? Program::kLookupOK : Program::kLookupRetry, status) << renderer;
        // Released while the local device still exists, because releasing destroys the variants
        // through it.
        program->Release();
    }
    // The local devices took over as the current one, so the fixture's device is put back before
    // its own teardown.
    SetGfxDevice(&device);
}

// A variant compiled beforehand is checked when it is added. One that is not compiled is accepted
// unchecked, as nothing is known about it yet.
TEST_F(ProgramTest, AddSubProgramRejectsCompiledVariantsTheDeviceCannotRun)
{
    device.unsupportedSources.insert("bad");
    Program* program = ZOLVA_NEW(Program, kMemShader)(3, Quorvel::kShaderStageVertex);
    EXPECT_FALSE(program->HasSubPrograms());

    SubProgram* bad = MakeVariant("bad", Keywords({kA}));
    bad->Compile();
    // The program takes the variant even when it rejects it: it is destroyed here, so bad must not
    // be used afterwards.
    program->AddSubProgram(bad);
    EXPECT_FALSE(program->HasSubPrograms());
    EXPECT_EQ(1, device.destroyedSubPrograms);
    ASSERT_EQ(1u, program->GetFailedKeywordSets().size());
    EXPECT_EQ(Keywords({kA}), program->GetFailedKeywordSets()[0]);

    SubProgram* good = MakeVariant("good", Keywords({kB}));
    good->Compile();
    program->AddSubProgram(good);
    program->AddSubProgram(MakeVariant("lazy", Keywords({kKeywordShadowsCube})));
    EXPECT_TRUE(program->HasSubPrograms());
    EXPECT_EQ(2, program->GetSubProgramCount());

    // Adding the shadow variant does not refresh this answer. UpdateUsesShadowKeywords has to be
    // called once the variants are in.
    EXPECT_FALSE(program->UsesShadowKeywords());
    program->UpdateUsesShadowKeywords();
    EXPECT_TRUE(program->UsesShadowKeywords());

    program->Release();
    // One was destroyed at its rejection and two by the release.
    EXPECT_EQ(3, device.destroyedSubPrograms);
    EXPECT_EQ(2, device.destroyedGpuPrograms) << "the bad and the good program; the lazy one never existed";
}

// Filling the gap with the last variant keeps the slots contiguous but changes their order, so
// slot numbers held from before a removal are no longer valid.
TEST_F(ProgramTest, RemovalMovesTheLastVariantIntoTheSlotAndForgetsTheCache)
{
    Program* program = MakeProgram({Keywords({kA}), Keywords({kB}), Keywords({kKeywordFogExp})});
    ShaderKeywordSet matched;
    int status;
    // Puts an answer for {kA} into the cache. That variant is about to be destroyed, so the answer
    // must not survive the removal.
    program->FindSubProgram(nullptr, nullptr, Keywords({kA}), matched, status);
    ASSERT_EQ(1u, program->GetCachedAnswerCount());
    SubProgram* last = program->GetSubProgram(2);

    dynamic_array<ShaderKeywordSet> failed;
    failed.push_back(Keywords({kA}));
    // Slot 0 goes and slot 2 moves into it, which leaves fog in slot 0 and kB in slot 1.
    program->RemoveFailedSubPrograms(failed);
    EXPECT_EQ(0u, program->GetCachedAnswerCount());
    ASSERT_EQ(2, program->GetSubProgramCount());
    EXPECT_EQ(last, program->GetSubProgram(0));
    EXPECT_EQ(Keywords({kKeywordFogExp}), program->GetKeywordSet(0));
    EXPECT_EQ(Keywords({kB}), program->GetKeywordSet(1));
    EXPECT_EQ(1, device.destroyedSubPrograms);

    // Removing both remaining sets in one call, the moved variant included.
    failed.clear();
    failed.push_back(Keywords({kB}));
    failed.push_back(Keywords({kKeywordFogExp}));
    // A walk from the front removes fog from slot 0 and moves kB there, so the same slot has to be
    // examined again before going on.
    program->RemoveFailedSubPrograms(failed);
    EXPECT_EQ(0, program->GetSubProgramCount());
    EXPECT_FALSE(program->HasSubPrograms());
    program->Release();
}

// Follows one variant outside a program through compiling: what reaches the device, what is copied
// back, and what is freed.
TEST_F(ProgramTest, CompileNamesTheProgramCopiesTheDeviceTablesAndDropsTheText)
{
    SetCurrentShaderName("Custom/Reflective");
    SubProgram* variant = MakeVariant("!!GLES3 reflect", Keywords({}));
    // Cleared before compiling, so the name found below can come just from what the variant took
    // when it was constructed.
    SetCurrentShaderName("");
    variant->Compile();
    ASSERT_NE(nullptr, variant->GetGpuProgram());
    EXPECT_EQ("Custom/Reflective", variant->GetDebugName());
    ASSERT_EQ(1u, device.createdShaderNames.size());
    EXPECT_EQ("Custom/Reflective", device.createdShaderNames[0]);
    ASSERT_EQ(1u, device.programNames.size());
    EXPECT_EQ("Custom/Reflective", device.programNames[0]);
    // The text is dropped after a successful compile. A failed variant keeps it, which is what
    // makes another attempt possible.
    EXPECT_TRUE(variant->GetSource().empty());
    ASSERT_EQ(1u, variant->GetParameters().GetValueParams().size());
    EXPECT_EQ(3, variant->GetParameters().GetValueParams()[0].index);
    EXPECT_EQ(kShaderChannelNormal, variant->channels.GetSourceForTarget(kVertexCompNormal));

    variant->Compile();
    EXPECT_EQ(1u, device.createdSources.size()) << "an existing program is not created again";
    // This variant was not added to a program, so the test frees it, and its GPU program goes with
    // it.
    ZOLVA_DELETE(variant, kMemShader);
    EXPECT_EQ(1, device.destroyedGpuPrograms);
}

// A failure is not final for the variant itself: IsUnusable follows the latest attempt, and
// calling Compile again starts another.
TEST_F(ProgramTest, FailedCompileIsRetriedOnTheNextCall)
{
    device.failingSources.insert("!!GLES3 flaky");
    SubProgram* variant = MakeVariant("!!GLES3 flaky", Keywords({}));
    variant->Compile();
    EXPECT_EQ(nullptr, variant->GetGpuProgram());
    EXPECT_TRUE(variant->IsUnusable());
    device.failingSources.clear();
    variant->Compile();
    EXPECT_NE(nullptr, variant->GetGpuProgram());
    EXPECT_FALSE(variant->IsUnusable());
    // The device records attempts, so the failed one is counted as well.
    EXPECT_EQ(2u, device.createdSources.size());
    ZOLVA_DELETE(variant, kMemShader);
}

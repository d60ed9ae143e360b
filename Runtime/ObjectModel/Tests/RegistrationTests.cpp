/*
 * Checks the engine's class list and its module callback tables by swapping in callbacks that
 * append a line to a shared log, then comparing the log with the expected order. The callbacks are
 * plain function pointers, so templates stamp out one function for each index or module, and the
 * number is part of the function itself. Class installers and module registrations are global
 * state: tests put them back when done, and the log must be cleared just before the calls being
 * measured.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/Modules/ModuleRegistration.h"

namespace
{
std::vector<std::string> s_Calls;

// Each index yields a separate function with its own address, which lets a callback without
// arguments report which entry it was stored in.
template<size_t Index>
void RecordInstall()
{
    s_Calls.push_back("class:" + std::to_string(Index));
}

// Expands the sequence into one pointer per index, so element i logs "class:i".
template<size_t... I>
std::vector<ClassCallback> MakeInstallRecorders(std::index_sequence<I...>)
{
    return {&RecordInstall<I>...};
}

// Indexed by the module's enum value, so the order must match that enum or the log would name the
// wrong module.
const char* const kModuleNames[] = {"UI", "Empty", "Animation", "ParticleSystem", "ParticlesLegacy",
                                    "Terrain", "Navigation", "TerrainPhysics", "Physics", "Physics2D",
                                    "Audio", "TextRendering", "Umbra", "VR"};

template<int Module>
void RecordModuleClasses()
{
    s_Calls.push_back(std::string("classes:") + kModuleNames[Module]);
}

void* s_FirstInitializeArgument = nullptr;

// The argument is kept only while the log is empty, which means only for the first initializer
// after a clear. It is returned unchanged.
template<int Module>
void* RecordInitialize(void* previous)
{
    if (s_Calls.empty())
        s_FirstInitializeArgument = previous;
    s_Calls.push_back(std::string("init:") + kModuleNames[Module]);
    return previous;
}

template<int Module>
void* RecordCleanup(void* previous)
{
    s_Calls.push_back(std::string("cleanup:") + kModuleNames[Module]);
    return previous;
}

// Without a clean-up the third pointer is null, which is how a module states that it has none.
template<int Module>
EngineModuleRegistration RecordingModule(bool withCleanup)
{
    return EngineModuleRegistration{&RecordModuleClasses<Module>, &RecordInitialize<Module>,
                                    withCleanup ? &RecordCleanup<Module> : nullptr};
}

// The fold registers modules in enum order, skipping the empty one. The void() operand gives both
// branches of the conditional the same type.
template<int... M>
void SetRecordingModules(std::integer_sequence<int, M...>)
{
    // Umbra brings no clean-up of its own; it still takes an entry in both tables.
    ((M == kEngineModuleEmpty ? void() : SetEngineModuleRegistration(EngineModule(M), RecordingModule<M>(M != kEngineModuleUmbra))),
     ...);
}

// Taking the array by reference keeps its length in the type, so the loop covers all entries,
// unused null ones included.
int CountEntries(const ModuleCallback (&table)[ModuleCallbackTables::kEntryCount])
{
    int count = 0;
    for (ModuleCallback entry : table)
        count += entry != nullptr ? 1 : 0;
    return count;
}
} // namespace

// Position in the list is independent of the class ID: 224 sits at index 4, before 5. An entry has
// an installer exactly when the row marks it as an object model class. Setting an installer for an
// ID outside the list reports false.
TEST(ClassRegistration, EngineClassListInRegistrationOrder)
{
    ASSERT_EQ(81, GetEngineClassCount());
    struct Row
    {
        int index;
        int classID;
        const char* name;
        bool objectModelClass;
    };
    const Row rows[] = {{0, 1, "GameObject", true}, {1, 2, "Component", true}, {2, 3, "LevelGameManager", true}, {3, 4, "Transform", true}, {4, 224, "RectTransform", true}, {5, 5, "TimeManager", true}, {6, 6, "GlobalGameManager", true}, {8, 9, "GameManager", true}, {10, 18, "EditorExtension", true}, {11, 20, "Camera", false}, {25, 78, "TagManager", true}, {48, 130, "NamedObject", true}, {54, 290, "AssetBundleManifest", false}, {57, 302, "CloudServiceHandlerBehaviour", false}, {80, 258, "LightProbes", false}};
    for (const Row& row : rows)
    {
        const EngineClassEntry& entry = GetEngineClassEntry(row.index);
        EXPECT_EQ(row.classID, entry.classID) << row.name;
        EXPECT_STREQ(row.name, entry.className) << row.index;
        EXPECT_EQ(row.objectModelClass, entry.installer != nullptr) << row.name;
    }
    EXPECT_FALSE(SetClassInstaller(999, &RecordInstall<0>));
}

TEST(ClassRegistration, RegisterAllClassesRunsTheListThenTheModuleClasses)
{
    // Installers are global, so the originals are kept by index and put back after the run.
    std::vector<ClassCallback> saved;
    for (int i = 0; i < GetEngineClassCount(); ++i)
        saved.push_back(GetEngineClassEntry(i).installer);
    // The sequence length must be a compile-time constant, so the 81 is repeated here and has to
    // match the engine's class count.
    std::vector<ClassCallback> recorders = MakeInstallRecorders(std::make_index_sequence<81>());
    for (int i = 0; i < GetEngineClassCount(); ++i)
        ASSERT_TRUE(SetClassInstaller(GetEngineClassEntry(i).classID, recorders[i]));
    // A class whose subsystem is not built is skipped.
    SetClassInstaller(20, nullptr);
    // Registered with Physics2D first, while the expected log has UI first: module order comes
    // from the engine's list and not from the order of these calls.
    SetEngineModuleRegistration(kEngineModulePhysics2D, EngineModuleRegistration{&RecordModuleClasses<kEngineModulePhysics2D>, nullptr, nullptr});
    SetEngineModuleRegistration(kEngineModuleUI, EngineModuleRegistration{&RecordModuleClasses<kEngineModuleUI>, nullptr, nullptr});

    s_Calls.clear();
    RegisterAllClasses();

    for (int i = 0; i < GetEngineClassCount(); ++i)
        SetClassInstaller(GetEngineClassEntry(i).classID, saved[i]);
    SetEngineModuleRegistration(kEngineModulePhysics2D, EngineModuleRegistration());
    SetEngineModuleRegistration(kEngineModuleUI, EngineModuleRegistration());

    std::vector<std::string> expected;
    // Index 11 is class 20, whose installer was set to null. That leaves 80 class lines, followed
    // by the two module lines.
    for (int i = 0; i < 81; ++i)
    {
        if (i != 11)
            expected.push_back("class:" + std::to_string(i));
    }
    expected.push_back("classes:UI");
    expected.push_back("classes:Physics2D");
    EXPECT_EQ(expected, s_Calls);
}

// The tables fill once per process, so one test covers filling, the repeat call and running.
TEST(ModuleRegistration, TablesHoldEveryModuleOnceInRegistrationOrder)
{
    // Must come before the tables are filled, because they take their callbacks from the
    // registrations at that moment.
    SetRecordingModules(std::make_integer_sequence<int, kEngineModuleCount>());
    ModuleCallbackTables& tables = GetModuleCallbackTables();
    EXPECT_EQ(&tables, &GetModuleCallbackTables());

    // The second call must add nothing, so the counts below stay at 15 instead of doubling.
    ModuleCallbackTables::CallFourthTableOnce(tables);
    ModuleCallbackTables::CallFourthTableOnce(tables);
    EXPECT_TRUE(tables.done);
    EXPECT_EQ(15, CountEntries(tables.initialize));
    EXPECT_EQ(15, CountEntries(tables.reserved));
    EXPECT_EQ(15, CountEntries(tables.cleanup));
    EXPECT_EQ(0, CountEntries(tables.runOnce));
    for (int i = 15; i < ModuleCallbackTables::kEntryCount; ++i)
        EXPECT_EQ(nullptr, tables.initialize[i]) << i;
    EXPECT_EQ(&RecordInitialize<kEngineModuleUI>, tables.initialize[0]);
    EXPECT_EQ(&RecordInitialize<kEngineModuleNavigation>, tables.initialize[2]);
    EXPECT_EQ(&RecordCleanup<kEngineModuleVR>, tables.cleanup[14]);

    // The log has to be empty here for the first initializer to record its argument, which should
    // be the tables object itself.
    s_Calls.clear();
    ModuleCallbackTables::CallInitializeCallbacks();
    ModuleCallbackTables::CallCleanupCallbacks();
    EXPECT_EQ(&tables, s_FirstInitializeArgument);

    // These are 14 names for 15 entries: entry 1, between UI and Navigation, logs nothing, and UI
    // is listed twice. Clean-up runs in the same order as initialization, not reversed, and
    // Umbra's entry there logs nothing, giving 14 + 13 = 27 lines.
    const std::vector<std::string> order = {"UI", "Navigation", "Animation", "Audio", "ParticleSystem",
                                            "ParticlesLegacy", "Physics", "Physics2D", "Terrain", "TerrainPhysics",
                                            "TextRendering", "UI", "Umbra", "VR"};
    std::vector<std::string> expected;
    for (const std::string& module : order)
        expected.push_back("init:" + module);
    for (const std::string& module : order)
    {
        if (module != "Umbra")
            expected.push_back("cleanup:" + module);
    }
    EXPECT_EQ(expected, s_Calls);

    for (int module = 0; module < kEngineModuleCount; ++module)
    {
        if (module != kEngineModuleEmpty)
            SetEngineModuleRegistration(EngineModule(module), EngineModuleRegistration());
    }
}

/*
 * Tests how a script asset is tied to its managed class, and how script and text assets are
 * stored. A MonoScript gets its names from Init and is then awakened, after which it offers its
 * script type and a cache of the methods found for script and engine messages. Scripts of one
 * class share a cache, which the manager also finds by a hash of the class key; the manager keeps
 * a set of known scripts as well. The stream tests compare written bytes with hand-built ones,
 * read them back, and load an older layout through its own type tree.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Serialization/TransferSlots.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Mono/Tests/ScriptingManagerTestSupport.h"
#include "Runtime/Mono/Tests/ScriptingTestEnvironment.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/Serialization/Tests/CoreObjectTestSupport.h"

using namespace ScriptingTest;

namespace
{
// Init comes first because the names have to be known when the script awakes. The class is looked
// up and its messages are checked before this returns: the signature test finds the errors in the
// log without having asked for a cache.
MonoScript* MakeScript(ObjectScope& scope, const char* className, const char* nameSpace = "ScriptingTests",
                       const char* assembly = "ScriptingTests.dll")
{
    MonoScript* script = scope.Produce<MonoScript>(MonoScript::kClassID);
    script->Init("", className, nameSpace, assembly, false);
    script->AwakeAfterLoad(kDefaultAwakeFromLoad);
    return script;
}

// A cache's method table holds the script messages first and the engine messages after them, so
// the engine message with ID 0 sits at index kScriptMessageCount.
int EngineMessageIndex(const char* name)
{
    return kScriptMessageCount + GetMessageHandler()->GetMessageID(name);
}

// Gives the class that declares the method, which may be a base of the script's class. The
// placeholder for null lets a failed string comparison print a readable result.
const char* MethodClassName(ScriptingMethod* method)
{
    return method != nullptr ? ScriptingClassGetName(ScriptingMethodGetDeclaringClass(method)) : "<none>";
}
}

TEST(MonoScriptCache, ScriptTypeFollowsTheClass)
{
    struct Row
    {
        const char* className;
        int expected;
    };
    // A class that cannot serve as a script still gives a script object, with the reason as its
    // type. The generic class is named as in metadata, with a backtick and its number of type
    // parameters.
    const Row rows[] = {
        {"PlainScript", kScriptTypeMonoBehaviour},
        {"AssetScript", kScriptTypeScriptableObject},
        {"AbstractScript", kScriptTypeClassIsAbstract},
        {"GenericScript`1", kScriptTypeClassIsGeneric},
        {"NotAScript", kScriptTypeClassNotDerived},
        {"NoSuchScript", kScriptTypeClassMissing},
    };
    for (const Row& row : rows)
    {
        // A scope for each row keeps one row's script from living on into the next.
        ObjectScope scope;
        MonoScript* script = MakeScript(scope, row.className);
        EXPECT_EQ(script->GetScriptType(), row.expected) << row.className;
        // Usable types are zero or above and the error types are negative, so the sign of the
        // expected value decides.
        EXPECT_EQ(IsValidScriptType(script->GetScriptType()), row.expected >= 0) << row.className;
    }
    // An empty class name is shown as 'Unknown', the missing-script text does not use the name at
    // all, and a value that is no error type, such as 5, gives an empty text.
    EXPECT_EQ(GetScriptTypeErrorMessage(kScriptTypeClassIsAbstract, "Foo"), "The class named 'Foo' is abstract. The script class can't be abstract!");
    EXPECT_EQ(GetScriptTypeErrorMessage(kScriptTypeNotInitialized, ""), "The class named 'Unknown' is not yet initialized!");
    EXPECT_EQ(GetScriptTypeErrorMessage(kScriptTypeClassMissing, "Foo"), "The referenced script on this Behaviour is missing!");
    EXPECT_EQ(GetScriptTypeErrorMessage(5, "Foo"), "");
}

TEST(MonoScriptCache, MessageMethodsComeFromTheMostDerivedClass)
{
    ObjectScope scope;
    MonoScript* plain = MakeScript(scope, "PlainScript");
    MonoScript* derived = MakeScript(scope, "DerivedScript");
    MonoScript* overriding = MakeScript(scope, "OverridingScript");
    MonoScript* coroutine = MakeScript(scope, "CoroutineStartScript");

    EXPECT_STREQ(MethodClassName(plain->GetScriptCache()->GetMethod(kScriptMessageUpdate)), "PlainScript");
    EXPECT_STREQ(MethodClassName(plain->GetScriptCache()->GetMethod(kScriptMessageAwake)), "PlainScript");
    // A message that the class does not handle has a null entry, so callers have to test for it.
    EXPECT_EQ(plain->GetScriptCache()->GetMethod(kScriptMessageLateUpdate), nullptr);
    // Update is inherited and so reported for the base class, while LateUpdate comes from the
    // derived class itself. An override is found in the overriding class.
    EXPECT_STREQ(MethodClassName(derived->GetScriptCache()->GetMethod(kScriptMessageUpdate)), "PlainScript");
    EXPECT_STREQ(MethodClassName(derived->GetScriptCache()->GetMethod(kScriptMessageLateUpdate)), "DerivedScript");
    EXPECT_STREQ(MethodClassName(overriding->GetScriptCache()->GetMethod(kScriptMessageUpdate)), "OverridingScript");

    // A Start that is a coroutine has an index of its own and leaves the plain Start entry null,
    // so the entry that is filled tells how to start the script.
    EXPECT_EQ(coroutine->GetScriptCache()->GetMethod(kScriptMessageStart), nullptr);
    EXPECT_STREQ(MethodClassName(coroutine->GetScriptCache()->GetMethod(kScriptMessageCoroutineStart)), "CoroutineStartScript");
    EXPECT_EQ(plain->GetScriptCache()->GetMethodCount(), kScriptMessageCount + GetMessageHandler()->GetMessageCount());
}

TEST(MonoScriptCache, WrongSignaturesAreLoggedOnceWithTheirExactTextsAndNeverCalled)
{
    ObjectScope scope;
    LogRecorder recorder;
    MonoScript* bad = MakeScript(scope, "BadMessagesScript");
    MonoScript* wrong = MakeScript(scope, "WrongTypesScript");
    MonoScript* good = MakeScript(scope, "GoodFilterScript");
    // A second script of the same class adds no log entries, since it takes the cache whose
    // methods were already checked.
    MakeScript(scope, "BadMessagesScript");

    struct Row
    {
        std::string text;
        // The script whose instance ID the log entry must carry; for a shared cache, that is the
        // first script made for the class.
        MonoScript* context;
    };
    // Engine messages follow the message table's order.
    const Row rows[] = {
        {"Script error (BadMessagesScript): Update() can not be a coroutine.", bad},
        {"Script error (BadMessagesScript): LateUpdate() can not take parameters.", bad},
        {"Script error (BadMessagesScript): OnAudioFilterRead.\nThe function must have exactly 2 parameters.\nThe function will be ignored.", bad},
        {"Script error: OnApplicationPause\nThe message must have 0 or 1 parameters.\nThe message will be ignored.", bad},
        {"Script error: OnApplicationQuit\nThe message may not have any parameters.\nThe message will be ignored.", bad},
        {"Script error: OnParticleCollision\nThis message parameter has to be of type: GameObject\nThe message will be ignored.", bad},
        {"Script error(WrongTypesScript): OnAudioFilterRead.\nThe function parameters have to be of type: Single[] and Int32.\nThe function will be ignored.", wrong},
        {"Script error: OnApplicationPause\nThis message parameter has to be of type: \nThe message will be ignored.", wrong},
    };
    // Six entries for the first class and two for the second, in the order the scripts were made;
    // GoodFilterScript adds none. The check must stop the test on failure, because the loop
    // indexes the entries.
    ASSERT_EQ(recorder.entries.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        const RecordedLogEntry& entry = recorder.entries[i];
        EXPECT_EQ(entry.text, rows[i].text + "\n") << i;
        EXPECT_EQ(entry.mode, 0x804) << i;
        EXPECT_EQ(entry.file, "Runtime/Mono/MonoScriptCache") << i;
        EXPECT_EQ(entry.instanceID, rows[i].context->GetInstanceID()) << i;
    }

    // A rejected method is stored as null, just like an absent one, so nothing can call it with
    // the wrong arguments.
    MonoScriptCache* badCache = bad->GetScriptCache();
    for (int index : {int(kScriptMessageUpdate), int(kScriptMessageLateUpdate), int(kScriptMessageAudioFilterRead),
                      EngineMessageIndex("OnParticleCollision"), EngineMessageIndex("OnApplicationPause"), EngineMessageIndex("OnApplicationQuit")})
        EXPECT_EQ(badCache->GetMethod(index), nullptr) << index;
    EXPECT_EQ(wrong->GetScriptCache()->GetMethod(kScriptMessageAudioFilterRead), nullptr);

    MonoScriptCache* goodCache = good->GetScriptCache();
    EXPECT_NE(goodCache->GetMethod(kScriptMessageAudioFilterRead), nullptr);
    EXPECT_NE(goodCache->GetMethod(EngineMessageIndex("OnApplicationPause")), nullptr);
    EXPECT_NE(goodCache->GetMethod(EngineMessageIndex("OnLevelWasLoaded")), nullptr) << "System.Object takes any message";
}

TEST(MonoScriptCache, ScriptsOfOneClassShareOneCacheUntilTheLastIsDestroyed)
{
    // Made without an ObjectScope, because the test itself chooses when to destroy them.
    MonoScript* first = ProduceTestObject<MonoScript>(MonoScript::kClassID);
    MonoScript* second = ProduceTestObject<MonoScript>(MonoScript::kClassID);
    for (MonoScript* script : {first, second})
    {
        script->Init("", "PlainScript", "ScriptingTests", "ScriptingTests.dll", false);
        script->AwakeAfterLoad(kDefaultAwakeFromLoad);
    }
    MonoScriptCache* cache = first->GetScriptCache();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(second->GetScriptCache(), cache);
    // The registry holds a reference of its own, so the count is the number of scripts plus one: 3
    // here, and 2 after the first script is destroyed.
    EXPECT_EQ(cache->GetRefCount(), 3) << "two scripts and the registry";
    const uint32_t hash = cache->GetKeyHash();
    // The key joins its parts with colons and leaves out the .dll ending that Init was given.
    EXPECT_EQ(hash, MonoScriptCache::HashClassKey("ScriptingTests:ScriptingTests:PlainScript"));
    EXPECT_EQ(Manager().FindScriptCache(hash), cache);

    DestroySingleObject(first);
    EXPECT_EQ(Manager().FindScriptCache(hash), cache);
    EXPECT_EQ(cache->GetRefCount(), 2);
    // Now just the registry's reference is left, and the entry goes with it. The cache pointer
    // must not be used from here on.
    DestroySingleObject(second);
    EXPECT_EQ(Manager().FindScriptCache(hash), nullptr);
}

TEST(MonoScript, FindByClassNameDropsScriptsThatNoLongerExist)
{
    ObjectScope scope;
    // Has the same class name as the script kept below, so a later search by that name would have
    // two candidates if the dead one still counted.
    auto* gone = static_cast<MonoScript*>(Object::Produce(MonoScript::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    gone->Init("", "DerivedScript", "ScriptingTests", "ScriptingTests.dll", false);
    // The ID must be read before the object is destroyed; it is all that is needed to ask for the
    // entry afterwards.
    const InstanceID goneID = gone->GetInstanceID();
    DestroySingleObject(gone);

    MonoScript* kept = MakeScript(scope, "DerivedScript");
    // Destroying a script leaves its entry in the set. The entry goes during a search by class
    // name, and a name that matches nothing makes that search pass over the whole set.
    EXPECT_EQ(Manager().GetScripts().count(PPtr<MonoScript>(goneID)), 1u);
    EXPECT_EQ(Manager().FindScriptByClassName("NoScriptHasThisName"), nullptr);
    EXPECT_EQ(Manager().GetScripts().count(PPtr<MonoScript>(goneID)), 0u);
    EXPECT_EQ(Manager().FindScriptByClassName("DerivedScript"), kept);
    EXPECT_EQ(Manager().FindScriptByClass(Class("DerivedScript")), kept);
    // A null class is allowed and finds nothing.
    EXPECT_EQ(Manager().FindScriptByClass(nullptr), nullptr);
    EXPECT_EQ(kept->GetScriptFullClassName(), "ScriptingTests.DerivedScript");
}

TEST(MonoScript, ScriptCreatedForAClassNamesItsAssemblyFile)
{
    ObjectScope scope;
    // The scope takes the new script over, so the test does not destroy it. Its names are derived
    // from the class alone, with the .dll ending added to the assembly's name.
    MonoScript* script = scope.Add(CreateMonoScriptForClass(Class("AssetScript")));
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->GetAssemblyName(), "ScriptingTests.dll");
    EXPECT_EQ(script->GetNameSpace(), "ScriptingTests");
    EXPECT_EQ(script->GetScriptType(), kScriptTypeScriptableObject);
    EXPECT_EQ(Manager().GetScripts().count(PPtr<MonoScript>(script->GetInstanceID())), 1u);
}

TEST(MonoScript, StreamLayoutRoundTrips)
{
    ObjectScope scope;
    MonoScript* source = scope.Produce<MonoScript>(MonoScript::kClassID);
    source->SetName("Mover");
    // The script is never awakened here, so its names need not belong to a loaded class. The first
    // argument is the script text.
    source->Init("ignored text", "Mover", "Game", "Assembly-CSharp.dll", true);
    source->SetExecutionOrder(-3);

    std::vector<uint8_t> bytes = WriteObject(*source);
    FixtureBytes expected;
    auto putString = [&expected](const char* text) {
        expected.Put<int32_t>(int32_t(strlen(text)));
        expected.bytes.insert(expected.bytes.end(), text, text + strlen(text));
        expected.Align4();
    };
    putString("Mover");
    expected.Put<int32_t>(-3);
    // The properties hash: 16 bytes, still zero because nothing has set it.
    expected.bytes.insert(expected.bytes.end(), 16, 0);
    putString("Mover");
    putString("Game");
    putString("Assembly-CSharp.dll");
    // The flag is the last byte. The sizes add up to 12 + 4 + 16 + 12 + 8 + 24 + 1 = 77, where
    // "Assembly-CSharp.dll" takes 4 + 19 + 1 = 24.
    expected.Put<uint8_t>(1);
    EXPECT_EQ(bytes, expected.bytes) << "the script text is not part of the form; the flag is not padded";

    MonoScript* copy = scope.Produce<MonoScript>(MonoScript::kClassID);
    EXPECT_EQ(ReadObject(*copy, bytes, false), bytes.size());
    EXPECT_STREQ(copy->GetName(), "Mover");
    EXPECT_EQ(copy->GetExecutionOrder(), -3);
    EXPECT_EQ(copy->GetScriptClassName(), "Mover");
    EXPECT_EQ(copy->GetNameSpace(), "Game");
    EXPECT_EQ(copy->GetAssemblyName(), "Assembly-CSharp.dll");
    EXPECT_TRUE(copy->IsEditorScript());
    // The text given to the source does not come back, so a script that was read has none.
    EXPECT_EQ(copy->GetScriptText(), "");

    TypeTree tree;
    GenerateTypeTreeForObject(*source, tree, 0);
    EXPECT_EQ(tree.Root().GetNode()->m_Version, 4);
    struct Row
    {
        const char* path;
        const char* type;
        uint32_t flags;
    };
    const Row rows[] = {
        {"m_ExecutionOrder", "int", 0x10},
        {"m_PropertiesHash", "Hash128", 0x10},
        {"m_ClassName", "string", 0x10},
        {"m_Namespace", "string", 0x10},
        {"m_AssemblyName", "string", 0x10},
        {"m_IsEditorScript", "bool", 0x1},
        {"m_PropertiesHash.bytes[15]", "UInt8", 0x10},
    };
    for (const Row& row : rows)
    {
        TypeTreeIterator node = tree.Root().FindChildByPath(row.path);
        ASSERT_FALSE(node.IsNull()) << row.path;
        EXPECT_STREQ(node.GetTypeName(), row.type) << row.path;
        // Strings add the aligned-content flag of their own.
        EXPECT_EQ(node.GetNode()->m_MetaFlag & ~uint32_t(TransferMetaFlags::HasAlignedContent), row.flags) << row.path;
    }
    // TextAsset stores its text under this name; a MonoScript must not have the field.
    EXPECT_TRUE(tree.Root().FindChildByPath("m_Script").IsNull());
}

namespace
{
// The first layout: the assembly named by an identifier.
struct OldScriptLayout
{
    std::string m_Name = "Old";
    int32_t m_ExecutionOrder = 5;
    std::string m_ClassName = "Mover";
    // Set for each row by the test. This layout has no namespace field, so the reader must derive
    // the namespace from this identifier or leave the script's own as it is.
    std::string m_AssemblyIdentifier;
    // The type name matches the one that the test gives to BuildTree and BeginTransfer.
    static const char* GetTypeString() { return "MonoScript"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Version 1 marks the data as older than the current form, whose version is 4. The calls
        // below fix the order of the fields in the stream.
        transfer.SetVersion(1);
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_ExecutionOrder, "m_ExecutionOrder");
        transfer.Transfer(m_ClassName, "m_ClassName");
        transfer.Transfer(m_AssemblyIdentifier, "m_AssemblyIdentifier");
    }
};
}

TEST(MonoScript, FirstLayoutAssemblyIdentifiersAreUpgraded)
{
    struct Row
    {
        const char* identifier;
        const char* assembly;
        const char* nameSpace;
    };
    // The two engine identifiers set both assembly and namespace. "CSharp" sets the assembly
    // alone, so the namespace from Init stays.
    const Row rows[] = {
        {"Zolva Engine Special", "ZolvaEngine.dll", "ZolvaEngine"},
        {"Zolva Editor Special", "ZolvaEditor.dll", "ZolvaEditor"},
        {"CSharp", "Assembly - CSharp.dll", "Kept"},
    };
    for (const Row& row : rows)
    {
        OldScriptLayout old;
        old.m_AssemblyIdentifier = row.identifier;
        // The tree and the bytes come from the same struct, so the tree describes exactly the data
        // that is read.
        TypeTree tree = BuildTree(old, "MonoScript");
        std::vector<uint8_t> bytes = WriteFields(old);

        ObjectScope scope;
        MonoScript* script = scope.Produce<MonoScript>(MonoScript::kClassID);
        // The starting names differ from the expected ones, which would reveal a field the read
        // failed to set. The namespace "Kept" is the value that the third row expects to survive.
        script->Init("", "Before", "Kept", "Before.dll", false);
        MemoryBlocks blocks(bytes, 16);
        MemoryCacherReadBlocks cacher = blocks.MakeCacher();
        CheckedReader reader(tree.Root(), 0, bytes.size(), 0, kMemBaseObject);
        // The reader needs its input range before the transfer starts, and the root must be opened
        // before the script's fields are read and closed after them.
        reader.GetCacheReader().InitRead(cacher, 0, bytes.size());
        reader.BeginTransfer("Base", "MonoScript", nullptr, true);
        script->TransferChecked(reader);
        reader.EndTransfer();

        EXPECT_STREQ(script->GetName(), "Old") << row.identifier;
        EXPECT_EQ(script->GetExecutionOrder(), 5) << row.identifier;
        EXPECT_EQ(script->GetScriptClassName(), "Mover") << row.identifier;
        EXPECT_EQ(script->GetAssemblyName(), row.assembly) << row.identifier;
        EXPECT_EQ(script->GetNameSpace(), row.nameSpace) << row.identifier;
    }
}

TEST(TextAsset, BytesWithZerosRoundTripPaddedToFourBytes)
{
    ObjectScope scope;
    TextAsset* source = scope.Produce<TextAsset>(TextAsset::kClassID);
    // The length is given because the text holds zero bytes; without it the string would end after
    // "a".
    const std::string text("a\0bc\0", 5);
    source->SetName("t");
    EXPECT_TRUE(source->SetScriptText(text));
    source->SetPathName("x/y");
    EXPECT_EQ(source->GetScriptClassName(), "");

    // The expected form has 8 bytes for the name, 4 + 5 + 3 = 12 for the text and 4 + 3 + 1 = 8
    // for the path, 28 in all.
    std::vector<uint8_t> bytes = WriteObject(*source);
    FixtureBytes expected;
    expected.Put<int32_t>(1).Put<uint8_t>('t').Align4();
    expected.Put<int32_t>(5);
    expected.bytes.insert(expected.bytes.end(), text.begin(), text.end());
    expected.Align4();
    expected.Put<int32_t>(3).Put<uint8_t>('x').Put<uint8_t>('/').Put<uint8_t>('y').Align4();
    EXPECT_EQ(bytes, expected.bytes);

    // One object takes both reads, so the second must replace the text of the first and not add to
    // it.
    TextAsset* copy = scope.Produce<TextAsset>(TextAsset::kClassID);
    for (bool swapped : {false, true})
    {
        std::vector<uint8_t> input = bytes;
        if (swapped)
        {
            // Byte order affects the lengths alone; the characters are single bytes and stay as
            // they are.
            FixtureBytes big(true);
            big.Put<int32_t>(1).Put<uint8_t>('t').Align4().Put<int32_t>(5);
            big.bytes.insert(big.bytes.end(), text.begin(), text.end());
            big.Align4().Put<int32_t>(3).Put<uint8_t>('x').Put<uint8_t>('/').Put<uint8_t>('y').Align4();
            input = big.bytes;
        }
        EXPECT_EQ(ReadObject(*copy, input, swapped), input.size());
        EXPECT_EQ(copy->GetScriptText(), text) << swapped;
        EXPECT_EQ(copy->GetPathName(), "x/y") << swapped;
        EXPECT_STREQ(copy->GetName(), "t") << swapped;
    }

    TypeTree tree;
    GenerateTypeTreeForObject(*source, tree, 0);
    TypeTreeIterator script = tree.Root().FindChildByPath("m_Script");
    TypeTreeIterator path = tree.Root().FindChildByPath("m_PathName");
    ASSERT_FALSE(script.IsNull());
    ASSERT_FALSE(path.IsNull());
    // Tests that these bits are set and leaves the others open, so further flags on the node do
    // not fail the test.
    EXPECT_EQ(script.GetNode()->m_MetaFlag & 0x4000001u, 0x4000001u);
    EXPECT_EQ(path.GetNode()->m_MetaFlag & 0x1u, 0x1u);
}

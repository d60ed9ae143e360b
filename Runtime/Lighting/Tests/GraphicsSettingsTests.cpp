/*
 * Tests graphics settings as a stored object: the values a new one has, what Reset touches, the
 * layout in the type tree, a write and read back, and the order in which references are remapped.
 * A static initializer registers the classes, which has to happen before a test asks the factory
 * for an object. Fill gives each reference its own ID, rising in field order, so a swapped or
 * skipped field shows in both the read and the remap checks. Each test destroys the settings it
 * produced.
 */
#include <gtest/gtest.h>

#include "Runtime/Serialization/Tests/CheckedTestSupport.h"
#include "Runtime/Serialization/Tests/VisitRecordingFunctor.h"

#include "Runtime/Lighting/GraphicsSettings.h"
#include "Runtime/Lighting/LightingRegistration.h"
#include "Runtime/ObjectModel/ClassRegistration.h"

namespace
{
// Runs during static initialization, ahead of the tests. The bool has no use of its own; it only
// gives the two calls a place to run.
const bool g_GraphicsClassInstalled = [] {
    RegisterLightingClassInstallers();
    GraphicsSettings::InstallClassCallbacks();
    return true;
}();

// The caller owns the result and ends it with DestroySingleObject.
GraphicsSettings* ProduceGraphicsSettings()
{
    return static_cast<GraphicsSettings*>(Object::Produce(kGraphicsSettingsClassID, 0, kMemManager, kCreateObjectDefault));
}

// Modes 2 and 0 both differ from the factory's 1, so a Reset or a read that left one out would be
// noticed. The IDs 11 to 15 follow the order of the stored fields.
void Fill(GraphicsSettings& settings)
{
    settings.m_Deferred.m_Mode = 2;
    settings.m_Deferred.m_Shader.SetInstanceID(11);
    settings.m_LegacyDeferred.m_Mode = 0;
    settings.m_LegacyDeferred.m_Shader.SetInstanceID(12);
    settings.m_AlwaysIncludedShaders.emplace_back(13);
    settings.m_AlwaysIncludedShaders.emplace_back(14);
    settings.m_PreloadedShaders.emplace_back(15);
}
} // namespace

TEST(GraphicsSettingsTest, FactoryManagerIsEmptyWithModeOne)
{
    GraphicsSettings* settings = ProduceGraphicsSettings();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(Object::StringToClassID("GraphicsSettings"), kGraphicsSettingsClassID);
    EXPECT_EQ(Object::GetSuperClassID(kGraphicsSettingsClassID), kGlobalGameManagerClassID);
    EXPECT_EQ(settings->m_Deferred.m_Mode, 1);
    EXPECT_EQ(settings->m_LegacyDeferred.m_Mode, 1);
    EXPECT_EQ(settings->m_Deferred.m_Shader.GetInstanceID(), 0);
    EXPECT_TRUE(settings->m_AlwaysIncludedShaders.empty());
    EXPECT_TRUE(settings->m_PreloadedShaders.empty());
    EXPECT_STREQ(settings->GetName(), "GraphicsSettings");
    DestroySingleObject(settings);
}

// Reset puts both modes back to 1 but keeps the shader references and both lists, so it does not
// turn filled settings into factory ones.
TEST(GraphicsSettingsTest, ResetRestoresModesOnly)
{
    GraphicsSettings* settings = ProduceGraphicsSettings();
    Fill(*settings);
    settings->Reset();
    EXPECT_EQ(settings->m_Deferred.m_Mode, 1);
    EXPECT_EQ(settings->m_LegacyDeferred.m_Mode, 1);
    EXPECT_EQ(settings->m_Deferred.m_Shader.GetInstanceID(), 11);
    EXPECT_EQ(settings->m_LegacyDeferred.m_Shader.GetInstanceID(), 12);
    EXPECT_EQ(settings->m_AlwaysIncludedShaders.size(), 2u);
    EXPECT_EQ(settings->m_PreloadedShaders.size(), 1u);
    DestroySingleObject(settings);
}

TEST(GraphicsSettingsTest, TypeTreeNamesTheStoredLayout)
{
    GraphicsSettings* settings = ProduceGraphicsSettings();
    TypeTree tree = BuildTree(*settings, "GraphicsSettings");
    TypeTreeIterator root = tree.Root();
    EXPECT_EQ(root.GetNode()->m_Version, 3);
    struct Row
    {
        const char* path;
        const char* typeName;
    };
    // Paths join field names with dots. A list has the extra levels Array and data, and the type
    // of data is that of one element.
    const Row rows[] = {{"m_Deferred", "BuiltinShaderSettings"},
                        {"m_Deferred.m_Mode", "int"},
                        {"m_Deferred.m_Shader", "PPtr<Shader>"},
                        {"m_Deferred.m_Shader.m_FileID", "int"},
                        {"m_Deferred.m_Shader.m_PathID", "SInt64"},
                        {"m_LegacyDeferred.m_Shader", "PPtr<Shader>"},
                        {"m_AlwaysIncludedShaders", "vector"},
                        {"m_AlwaysIncludedShaders.Array.data", "PPtr<Shader>"},
                        {"m_PreloadedShaders.Array.data", "PPtr<ShaderVariantCollection>"}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.path);
        TypeTreeIterator node = root.FindChildByPath(row.path);
        ASSERT_FALSE(node.IsNull());
        EXPECT_STREQ(node.GetTypeName(), row.typeName);
    }
    // Siblings are walked in step with the expected names, because their order is the order of the
    // fields in the stream. The null check after the loop rules out a fifth field.
    const char* order[] = {"m_Deferred", "m_LegacyDeferred", "m_AlwaysIncludedShaders", "m_PreloadedShaders"};
    TypeTreeIterator child = root.FirstChild();
    for (const char* name : order)
    {
        ASSERT_FALSE(child.IsNull());
        EXPECT_STREQ(child.GetName(), name);
        child = child.NextSibling();
    }
    EXPECT_TRUE(child.IsNull());
    // Within a record the mode comes ahead of the shader.
    EXPECT_STREQ(root.FindChildByPath("m_Deferred").FirstChild().GetName(), "m_Mode");
    DestroySingleObject(settings);
}

TEST(GraphicsSettingsTest, StreamRoundTripAndRemapOrder)
{
    OffsetLocationConverter converter(0, 7);
    // Stays in force to the end of the test, so writing and reading translate references with the
    // same converter and the IDs come back unchanged.
    ScopedLocationConverter scope(&converter);
    GraphicsSettings* settings = ProduceGraphicsSettings();
    Fill(*settings);
    std::vector<uint8_t> bytes = WriteFields(*settings, TransferFlags::FileReferences);
    // Two records of (mode, file ID, path ID), then counted arrays of references.
    EXPECT_EQ(bytes.size(), size_t(2 * 16 + 4 + 2 * 12 + 4 + 12));

    // The copy starts with modes of 1 and empty lists, so the values checked below can only have
    // come from the bytes.
    GraphicsSettings* copy = ProduceGraphicsSettings();
    TypeTree tree = BuildTree(*settings, "GraphicsSettings");
    CheckedRead(tree, bytes, *copy, TransferFlags::FileReferences);
    EXPECT_EQ(copy->m_Deferred.m_Mode, 2);
    EXPECT_EQ(copy->m_Deferred.m_Shader.GetInstanceID(), 11);
    EXPECT_EQ(copy->m_LegacyDeferred.m_Mode, 0);
    EXPECT_EQ(copy->m_LegacyDeferred.m_Shader.GetInstanceID(), 12);
    ASSERT_EQ(copy->m_AlwaysIncludedShaders.size(), 2u);
    EXPECT_EQ(copy->m_AlwaysIncludedShaders[1].GetInstanceID(), 14);
    ASSERT_EQ(copy->m_PreloadedShaders.size(), 1u);
    EXPECT_EQ(copy->m_PreloadedShaders[0].GetInstanceID(), 15);

    VisitRecordingFunctor functor;
    PPtrRemapper remapper(0, false);
    remapper.SetGenerateIDFunctor(&functor);
    // Remapping goes through the same fields without a stream and hands each reference's ID to the
    // functor. The list shows that all five are reached, in stored order.
    settings->TransferRemap(remapper);
    EXPECT_EQ(functor.visited, (std::vector<InstanceID>{11, 12, 13, 14, 15}));
    DestroySingleObject(copy);
    DestroySingleObject(settings);
}

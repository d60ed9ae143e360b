/*
 * Checks that player, input and build settings survive being stored and loaded, also from older
 * field layouts, and that screen and touch keyboard state follow the requests and surface reports
 * they get. The settings tests share one path: StoreObject or StoreLayout produces a Stored, and
 * Load reads it into an object through its type tree and then runs the consistency check. Objects
 * made with Make live until the fixture's TearDown. Screen and keyboard state is shared by the
 * whole process, so those tests reset it before they start and when they end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/CoreServices/Utilities/StringConversions.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/PlayerTransfers.h"
#include "Runtime/Player/ScreenManager.h"
#include "Runtime/Player/iOS/TouchScreenKeyboard.h"
#include "Runtime/Serialization/BlockMemoryCacheWriter.h"
#include "Runtime/Serialization/CheckedReader.h"
#include "Runtime/Serialization/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/NativeStreamReader.h"
#include "Runtime/Serialization/NativeStreamWriter.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/SwappedStreamReader.h"
#include "Runtime/Serialization/Tests/StreamWriteSupport.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

namespace
{
// A stored object: its type tree and the bytes of the write pass.
struct Stored
{
    // The bytes carry no field names, so they can be matched to a different layout only through
    // the tree that was built with them.
    TypeTree tree;
    std::vector<uint8_t> bytes;
};

// An older layout, stored under the given root type.
template<class T>
Stored StoreLayout(T& value, const char* rootType)
{
    Stored stored;
    // The same Transfer runs twice, first over the builder to describe the fields and then over
    // the writer to emit them. Both runs must visit the same fields in the same order, or the tree
    // would describe other bytes than those stored.
    TypeTreeBuilder builder(0, stored.tree, &value, sizeof(T));
    // The root is called "Base" because Load opens it under that name, and rootType lets an old
    // struct pass for the current class.
    builder.BeginTransfer("Base", rootType, &value, 0);
    value.Transfer(builder);
    builder.EndTransfer();
    stored.bytes = WriteWith(0, [&](NativeStreamWriter& writer) { value.Transfer(writer); });
    return stored;
}

Stored StoreObject(Object& object)
{
    Stored stored;
    GenerateTypeTreeForObject(object, stored.tree, 0);
    stored.bytes = WriteWith(0, [&](NativeStreamWriter& writer) { object.TransferWrite(writer); });
    return stored;
}

// The load path of a stored object whose layout may differ: the checked read, then the consistency check.
void Load(const Stored& stored, Object& object)
{
    std::vector<uint8_t> padded = stored.bytes;
    // An object without stored bytes would leave an empty vector, whose data() may be null. One
    // spare byte keeps the block pointer valid, while the true length is still passed on
    // separately.
    padded.resize(std::max<size_t>(padded.size(), 1));
    uint8_t* block = padded.data();
    // The whole object is handed over as a single block, so the block size is the size of the
    // padded buffer.
    MemoryCacherReadBlocks cacher(&block, stored.bytes.size(), padded.size());
    CheckedReader reader(stored.tree.Root(), 0, stored.bytes.size(), 0, kMemBaseObject);
    reader.GetCacheReader().InitRead(cacher, 0, stored.bytes.size());
    reader.BeginTransfer("Base", object.GetClassName(), nullptr, true);
    object.TransferChecked(reader);
    reader.EndTransfer();
    // Runs after the last field is read, so it can judge the object as a whole, as a real load
    // would.
    object.CheckConsistency();
}

// The cast is not checked at run time, so classID must be the registered number of T.
template<class T>
T* Produce(int classID)
{
    return static_cast<T*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
}

// Registers the settings classes once for the suite and owns the objects its tests create.
class SettingsTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The class table belongs to the process, so a class that already has a record is not
        // registered a second time.
        if (Object::GetClassRecord(kPlayerSettingsClassID) == nullptr)
            PlayerSettings::RegisterClass();
        if (Object::GetClassRecord(kBuildSettingsClassID) == nullptr)
            BuildSettings::RegisterClass();
        if (Object::GetClassRecord(kInputManagerClassID) == nullptr)
            InputManager::RegisterClass();
        PlayerSettings::InitializeClass();
        InputManager::InitializeClass();
        InstallPlayerTransfers();
    }
    void TearDown() override
    {
        for (Object* object : m_Objects)
            DestroySingleObject(object);
    }
    // Keeps the object in m_Objects until TearDown, so a test can hold several side by side and a
    // failed ASSERT that returns early still leaves them to be destroyed.
    template<class T>
    T* Make(int classID)
    {
        T* object = Produce<T>(classID);
        m_Objects.push_back(object);
        return object;
    }

    std::vector<Object*> m_Objects;
};

// The fields an older project stored under names that have changed since.
struct OldPlayerSettings
{
    // The default values are the test input: 7 and 5 lie above the accepted ranges and load as 3
    // and 1, and resolution 1 loads as 6.
    int targetResolution = 1;
    int m_RenderingPath = 7;
    int m_ActiveColorSpace = 5;
    std::string iPhoneBundleIdentifier = "com.old.game";
    std::string iPhoneBundleVersion = "2.1";
    bool enableHWStatistics = false;
    int defaultWebScreenWidth = 320;

    static const char* GetTypeString() { return "PlayerSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(targetResolution, "targetResolution");
        transfer.Transfer(m_RenderingPath, "m_RenderingPath");
        transfer.Transfer(m_ActiveColorSpace, "m_ActiveColorSpace");
        transfer.Transfer(iPhoneBundleIdentifier, "iPhoneBundleIdentifier");
        transfer.Transfer(iPhoneBundleVersion, "iPhoneBundleVersion");
        transfer.Transfer(enableHWStatistics, "enableHWStatistics");
        // The bool before it takes a single byte, so the stream is padded here to put the int that
        // follows on an aligned offset. The tree and the bytes both go through this call and stay
        // in step.
        transfer.Align();
        transfer.Transfer(defaultWebScreenWidth, "defaultWebScreenWidth");
    }
};

struct OldInputManager
{
    std::vector<InputAxis> m_Axes;

    static const char* GetTypeString() { return "InputManager"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Marks the data as version 1. The loader adds the Submit and Cancel axes to this layout
        // but not to the current one.
        transfer.SetVersion(1);
        transfer.Transfer(m_Axes, "m_Axes");
    }
};
} // namespace

TEST_F(SettingsTest, PlayerSettingsRoundTripTheNewestLayoutWithConvertedResolution)
{
    struct Row
    {
        int stored;
        int loaded;
    };
    // Stored 1 loads as 6 and stored 2 as 0, and the other values pass unchanged. In the first row
    // the second trip stores 6 and must read 6 again, so the conversion settles after one load.
    const Row rows[] = {{1, 6}, {2, 0}, {3, 3}, {4, 4}, {5, 5}, {7, 7}};
    for (const Row& row : rows)
    {
        PlayerSettings* source = Make<PlayerSettings>(kPlayerSettingsClassID);
        source->targetResolution = row.stored;
        source->productName = "Jumper";
        source->bundleIdentifier = "com.zolva.jumper";
        // Only the left flag is turned off while the right one keeps its default of true, so a
        // swap of the two neighbours would show.
        source->allowedAutorotateToLandscapeLeft = false;
        source->m_SupportedAspectRatios.sixteenNine = false;
        source->cloudEnabled = true;
        const Stored stored = StoreObject(*source);

        PlayerSettings* loaded = Make<PlayerSettings>(kPlayerSettingsClassID);
        Load(stored, *loaded);
        EXPECT_EQ(row.loaded, loaded->targetResolution) << row.stored;
        EXPECT_EQ("Jumper", loaded->productName);
        EXPECT_EQ("com.zolva.jumper", loaded->bundleIdentifier);
        EXPECT_FALSE(loaded->allowedAutorotateToLandscapeLeft);
        EXPECT_TRUE(loaded->allowedAutorotateToLandscapeRight);
        EXPECT_FALSE(loaded->m_SupportedAspectRatios.sixteenNine);
        EXPECT_TRUE(loaded->cloudEnabled);

        // Writing the loaded object stores the converted value.
        PlayerSettings* again = Make<PlayerSettings>(kPlayerSettingsClassID);
        Load(StoreObject(*loaded), *again);
        EXPECT_EQ(row.loaded, again->targetResolution);
    }
}

TEST_F(SettingsTest, PlayerSettingsUpgradeAnOlderLayoutWithRenamesAndClamps)
{
    OldPlayerSettings old;
    const Stored stored = StoreLayout(old, "PlayerSettings");
    PlayerSettings* loaded = Make<PlayerSettings>(kPlayerSettingsClassID);
    Load(stored, *loaded);
    EXPECT_EQ(6, loaded->targetResolution);
    EXPECT_EQ(3, loaded->m_RenderingPath);
    EXPECT_EQ(1, loaded->m_ActiveColorSpace);
    // These four values were stored under older names and must arrive in the renamed fields, for
    // example defaultWebScreenWidth 320 in defaultScreenWidthWeb.
    EXPECT_EQ("com.old.game", loaded->bundleIdentifier);
    EXPECT_EQ("2.1", loaded->bundleVersion);
    EXPECT_FALSE(loaded->GetSubmitAnalytics());
    EXPECT_EQ(320, loaded->defaultScreenWidthWeb);
    EXPECT_EQ(60, loaded->accelerometerFrequency) << "missing fields keep their defaults";

    // Now the lower bounds: -2 and -1 both load as 0. The object still holds 3 and 1 from the
    // first load, so the zeros also prove that both fields were read again.
    old.m_RenderingPath = -2;
    old.m_ActiveColorSpace = -1;
    Load(StoreLayout(old, "PlayerSettings"), *loaded);
    EXPECT_EQ(0, loaded->m_RenderingPath);
    EXPECT_EQ(0, loaded->m_ActiveColorSpace);
}

// The shell stops the process on an orientation it does not know: a stored one outside 0 to 4
// loads as autorotation (4), with an error.
TEST_F(SettingsTest, StoredDefaultOrientationOutOfRangeLoadsAsAutorotation)
{
    const struct
    {
        int stored, loaded;
        bool logged;
    } rows[] = {{0, 0, false}, {3, 3, false}, {4, 4, false}, {5, 4, true}, {-1, 4, true}, {1 << 30, 4, true}};
    for (const auto& row : rows)
    {
        PlayerSettings* source = Make<PlayerSettings>(kPlayerSettingsClassID);
        source->defaultScreenOrientation = row.stored;
        const Stored stored = StoreObject(*source);
        PlayerSettings* loaded = Make<PlayerSettings>(kPlayerSettingsClassID);
        // Must exist before Load, because it has to catch the error that Load logs.
        LogCapture capture;
        Load(stored, *loaded);
        EXPECT_EQ(row.loaded, loaded->defaultScreenOrientation) << row.stored;
        // The log must name the field exactly when the value was replaced. 5 and -1 are the
        // nearest values outside the range, while 4 itself loads without a message.
        EXPECT_EQ(row.logged, capture.Text().find("defaultScreenOrientation") != std::string::npos) << row.stored;
    }
}

TEST_F(SettingsTest, AllowedAutorotationIsIndexedAndRefusesOtherIndexes)
{
    PlayerSettings* settings = Make<PlayerSettings>(kPlayerSettingsClassID);
    // This flag is index 1, and the other flags keep their default of true.
    settings->allowedAutorotateToPortraitUpsideDown = false;
    EXPECT_TRUE(settings->GetAllowedAutorotation(0));
    EXPECT_FALSE(settings->GetAllowedAutorotation(1));
    EXPECT_TRUE(settings->GetAllowedAutorotation(3));
    // -1 and 4 are the first values on either side of the valid 0 to 3, and a refused index reads
    // as not allowed.
    for (int index : {-1, 4, 1000})
        EXPECT_FALSE(settings->GetAllowedAutorotation(index)) << index;
}

TEST_F(SettingsTest, OldInputManagerLayoutGainsSubmitAndCancelAxes)
{
    OldInputManager old;
    old.m_Axes.emplace_back("Horizontal");
    old.m_Axes[0].positiveButton = StringToKey("right");
    old.m_Axes[0].negativeButton = StringToKey("left");
    old.m_Axes.emplace_back("Jump");
    old.m_Axes[1].positiveButton = StringToKey("space");
    InputManager* input = Make<InputManager>(kInputManagerClassID);
    Load(StoreLayout(old, "InputManager"), *input);

    std::vector<std::string> names;
    for (const InputAxis& axis : input->GetAxes())
        names.push_back(axis.m_Name);
    // The old axes keep their places and the new ones follow, two named Submit and then Cancel,
    // which puts Cancel at index 4.
    EXPECT_EQ((std::vector<std::string>{"Horizontal", "Jump", "Submit", "Submit", "Cancel"}), names);
    EXPECT_EQ(StringToKey("right"), input->GetAxes()[0].positiveButton);
    EXPECT_EQ(StringToKey("left"), input->GetAxes()[0].negativeButton);
    EXPECT_EQ(StringToKey("escape"), input->GetAxes()[4].positiveButton);
}

TEST_F(SettingsTest, InputAxesRoundTripAsKeyNames)
{
    InputManager* source = Make<InputManager>(kInputManagerClassID);
    // Fixes the list at two axes whatever the defaults are, so index 1 exists for the assignments
    // below.
    source->GetAxes().resize(2);
    source->GetAxes()[1] = InputAxis("Odd");
    source->GetAxes()[1].positiveButton = 37; // a code without a name
    source->GetAxes()[1].altPositiveButton = StringToKey("joystick 2 button 3");
    source->GetAxes()[1].type = 2;
    source->GetAxes()[1].axis = 5;
    source->GetAxes()[1].invert = true;
    InputManager* loaded = Make<InputManager>(kInputManagerClassID);
    Load(StoreObject(*source), *loaded);
    // ASSERT rather than EXPECT, since the code below reads index 1 and must not run on a shorter
    // list.
    ASSERT_EQ(2u, loaded->GetAxes().size()) << "the current layout gains no axes";
    const InputAxis& axis = loaded->GetAxes()[1];
    EXPECT_EQ("Odd", axis.m_Name);
    EXPECT_EQ(0, axis.positiveButton) << "an unnamed code is stored as an empty name";
    // Compared with the plain number instead of a second StringToKey call, so a change in the key
    // numbering fails here even if both directions still agree with each other.
    EXPECT_EQ(373, axis.altPositiveButton);
    EXPECT_EQ(2, axis.type);
    EXPECT_EQ(5, axis.axis);
    EXPECT_TRUE(axis.invert);
}

TEST_F(SettingsTest, BuildSettingsNameLevelFilesAndFindScenesByShortName)
{
    BuildSettings* build = Make<BuildSettings>(kBuildSettingsClassID);
    build->scenes = {"Scenes/Main.scene", "Scenes/Game.scene", "Scenes/Shop.scene", "Other/Game.scene", "Menu"};
    build->m_Version = kEngineVersion;
    BuildSettings* loaded = Make<BuildSettings>(kBuildSettingsClassID);
    Load(StoreObject(*build), *loaded);
    loaded->AwakeAfterLoad(kDefaultAwakeFromLoad);
    // The first scene lives in mainData, so scene n above 0 is in level n-1. Scenes/Shop.scene is
    // index 2 and its file is level1.
    EXPECT_EQ((std::vector<std::string>{"mainData", "level0", "level1", "level2", "level3"}), loaded->GetLevelFileNames());
    // The short name drops folder and extension and ignores case, so "GAME" fits both
    // Scenes/Game.scene at 1 and Other/Game.scene at 3.
    EXPECT_EQ(1, loaded->GetLevelIndex("GAME")) << "the lower index of two equal short names";
    EXPECT_EQ(4, loaded->GetLevelIndex("menu"));
    EXPECT_EQ(-1, loaded->GetLevelIndex("Credits"));
    EXPECT_EQ("Shop", loaded->GetLevelName(2));
    EXPECT_EQ("Menu", loaded->GetLevelName(4));
    // 5 is the first index past the five scenes, and both bad indexes give an empty name instead
    // of failing.
    for (int index : {5, -1})
    {
        EXPECT_EQ("", loaded->GetLevelPathName(index)) << index;
        EXPECT_EQ("", loaded->GetLevelName(index)) << index;
    }
    EXPECT_GT(loaded->GetVersionNumber(), VersionStringToNumber(kDefaultProjectVersion));

    BuildSettings* empty = Make<BuildSettings>(kBuildSettingsClassID);
    empty->AwakeAfterLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ((std::vector<std::string>{"mainData"}), empty->GetLevelFileNames());
    EXPECT_EQ(0, empty->GetLevelIndex(""));
}

// The rows show the mapping 16 to 4, 11 to 3 and 8 to 2, in list order. An entry such as 17 adds
// no code, so {16, 17, 11} gives {4, 3}. If nothing usable is left, as with {17, 4} or an empty
// list, the result is the single code 2.
TEST_F(SettingsTest, GraphicsAPIListGivesTheShellsRenderingAPIs)
{
    struct Row
    {
        std::vector<int> apis;
        // Upper limit on the codes returned: with 2, the list {16, 11, 8} stops at {4, 3}. It must
        // not exceed the three slots of the codes array below.
        int max;
        std::vector<int> codes;
    };
    // Metal is kept in the list: the Linux shell answers it with OpenGL ES 3 when it is all there is.
    const Row rows[] = {{{16, 11, 8}, 3, {4, 3, 2}},
                        {{16, 17, 11}, 3, {4, 3}},
                        {{16, 11, 8}, 2, {4, 3}},
                        {{17, 4}, 3, {2}},
                        {{}, 3, {2}},
                        {{16}, 3, {4}}};
    for (const Row& row : rows)
    {
        int codes[3] = {};
        const int count = GetRenderingAPIsFromBuildSettings(row.apis, row.max, codes);
        // The vector is built from the returned count, so a surplus or missing code fails as well
        // as a wrong one.
        EXPECT_EQ(row.codes, std::vector<int>(codes, codes + count));
    }
}

namespace
{
class ScreenManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The screen state lives outside the object, so a new ScreenManagerIPhone alone would
        // still see what an earlier test left.
        ResetIPhoneScreenState();
        screen = std::make_unique<ScreenManagerIPhone>();
    }
    void TearDown() override { ResetIPhoneScreenState(); }

    std::unique_ptr<ScreenManagerIPhone> screen;
};

// Records the resolution changes a pending request makes.
class RecordingScreen : public ScreenManager
{
public:
    bool ChangeResolution(int32_t width, int32_t height, bool fullscreen, int32_t refreshRate) override
    {
        calls.push_back({width, height, fullscreen ? 1 : 0, refreshRate});
        // The answer does not decide what ApplyRequestedResolution returns: the test below expects
        // true from it although this change reports false.
        return false;
    }
    std::vector<std::vector<int>> calls;
};
} // namespace

TEST_F(ScreenManagerTest, OrientationFollowsTheAspectOfTheReportedSurface)
{
    struct Row
    {
        uint32_t width;
        uint32_t height;
        int reported;
        int result;
    };
    // A wide surface turns a portrait report into a landscape one and a tall surface does the
    // reverse. The pairs do not mirror each other: Portrait becomes LandscapeLeft on a wide
    // surface, but LandscapeLeft becomes PortraitUpsideDown on a tall one. A square surface fits
    // both and keeps the report.
    const Row rows[] = {{2048, 1536, kPortrait, kLandscapeLeft},
                        {2048, 1536, kPortraitUpsideDown, kLandscapeRight},
                        {1536, 2048, kLandscapeRight, kPortrait},
                        {1536, 2048, kLandscapeLeft, kPortraitUpsideDown},
                        {1536, 2048, kPortrait, kPortrait},
                        {1024, 1024, kLandscapeLeft, kLandscapeLeft}};
    for (const Row& row : rows)
    {
        EXPECT_EQ(row.result, screen->OnSurfaceSizeChanged(row.width, row.height, row.reported));
        EXPECT_EQ(int(row.width), screen->GetWidth());
        EXPECT_EQ(int(row.height), screen->GetHeight());
    }
    // The width stays at 1024 from the last row, while the raw surface size in the shared state
    // changes to 10.
    EXPECT_EQ(0, screen->OnSurfaceSizeChanged(10, 20, kOrientationUnknown));
    EXPECT_EQ(1024, screen->GetWidth()) << "an unknown orientation only records the surface";
    EXPECT_EQ(10, GetIPhoneScreenState().surfaceWidth);
}

TEST_F(ScreenManagerTest, RequestedResolutionTurnsWithTheOrientation)
{
    screen->RequestOrientation(kPortrait);
    // With portrait requested, the wide 1024 by 768 is stored turned, as 768 by 1024.
    screen->RequestResolution(1024, 768, 1, -1);
    EXPECT_EQ(768, GetIPhoneScreenState().requestedWidth);
    EXPECT_EQ(1024, GetIPhoneScreenState().requestedHeight);

    // Drops the portrait request, so the next size is taken as given.
    ResetIPhoneScreenState();
    screen->RequestResolution(640, 960, 1, -1);
    screen->OnSurfaceSizeChanged(1536, 2048, kPortrait);
    EXPECT_EQ(640, screen->GetWidth());
    EXPECT_EQ(960, screen->GetHeight());

    // The 640 by 960 request is still in force. When the surface turns wide its sides swap and the
    // width reads 960.
    screen->RequestOrientation(kAutorotation);
    screen->OnSurfaceSizeChanged(2048, 1536, kLandscapeRight);
    EXPECT_EQ(kAutorotation, GetIPhoneScreenState().requestedOrientation);
    EXPECT_EQ(kLandscapeRight, screen->GetOrientationToApply());
    EXPECT_EQ(960, screen->GetWidth()) << "the request turned with the device";
    // A fixed request gives way to a surface of the other aspect and becomes LandscapeRight,
    // whereas the autorotation request above stayed as it was.
    screen->RequestOrientation(kPortrait);
    screen->OnSurfaceSizeChanged(2048, 1536, kLandscapeRight);
    EXPECT_EQ(kLandscapeRight, GetIPhoneScreenState().requestedOrientation);
    EXPECT_EQ(60, screen->GetCurrentResolution().refreshRate);
}

TEST_F(ScreenManagerTest, PendingResolutionIsAppliedOnceWithCurrentValuesFilledIn)
{
    RecordingScreen base;
    EXPECT_FALSE(base.ApplyRequestedResolution());
    EXPECT_TRUE(base.calls.empty());
    // Sizes are rounded to the nearest pixel: 799.6 becomes 800, where cutting off the fraction
    // would give 799.
    base.SetScreenSize(799.6f, 600.2f);
    // -1 means keep the current value, so only the refresh rate of 30 is new and the rest is
    // filled in when the request is applied.
    base.RequestResolution(-1, -1, -1, 30);
    EXPECT_TRUE(base.ApplyRequestedResolution());
    EXPECT_EQ((std::vector<std::vector<int>>{{800, 600, 0, 30}}), base.calls);
    EXPECT_FALSE(base.ApplyRequestedResolution()) << "the request is spent";
}

TEST_F(ScreenManagerTest, AutorotationMaskSleepTimeoutAndPlayerSettingsOrientation)
{
    screen->SetOrientationAllowed(15, true);
    // The argument is a bit mask: taking bit 4 out of 15 leaves 11 and does not touch the other
    // orientations.
    screen->SetOrientationAllowed(4, false);
    EXPECT_EQ(11, screen->GetAutorotationMask());
    screen->SetSleepTimeout(-1);
    EXPECT_EQ(-1, screen->GetSleepTimeout());
    // 0 is not kept but reads back as 15, while -1 above is returned unchanged.
    screen->SetSleepTimeout(0);
    EXPECT_EQ(15, screen->GetSleepTimeout());

    struct Row
    {
        int setting;
        int requested;
    };
    // Settings 2 and 3 map to LandscapeRight and LandscapeLeft in that order, and a setting of 7
    // leaves 0 as the request.
    const Row rows[] = {{0, kPortrait}, {1, kPortraitUpsideDown}, {2, kLandscapeRight}, {3, kLandscapeLeft}, {7, 0}};
    for (const Row& row : rows)
    {
        // Each row starts from a reset state, or the 7 row would still show the request of the row
        // before it.
        ResetIPhoneScreenState();
        ScreenManagerIPhone fresh;
        fresh.RequestOrientationFromPlayerSettings(row.setting);
        EXPECT_EQ(row.requested, GetIPhoneScreenState().requestedOrientation) << row.setting;
    }
}

TEST(TouchScreenKeyboard, OpensAtTheNextRepaintAndReportsTheOneKeyboard)
{
    // The keyboard is shared by the process, so one left by an earlier test is removed before the
    // idle state is checked.
    KeyboardDestroy();
    EXPECT_EQ(0, KeyboardIsActive());
    EXPECT_EQ(0, KeyboardIsDone());
    KeyboardShow();
    EXPECT_EQ(0, KeyboardIsActive()) << "no keyboard to show";

    TouchScreenKeyboard keyboard("hello", 2, true, false, false, false, "name");
    EXPECT_FALSE(keyboard.IsActive()) << "shown at the next repaint, not at once";
    // The constructor only files a request, and the repaint hook is what opens the keyboard.
    KeyboardRepaintHook();
    EXPECT_TRUE(keyboard.IsActive());
    keyboard.SetText("player one");
    // Creating a second handle does not make a second keyboard, so text set through it is also
    // what the first handle returns.
    TouchScreenKeyboard other("", 0, false, false, false, false, "");
    other.SetText("player two");
    EXPECT_EQ("player two", keyboard.GetText()) << "every handle reports the one keyboard";
    KeyboardRepaintHook();
    // The false ends the input as accepted, so the keyboard is done but not cancelled.
    KeyboardFinish(false);
    EXPECT_TRUE(keyboard.IsDone());
    EXPECT_FALSE(keyboard.WasCanceled());
    // Brings the finished keyboard back, so that the hide call below has something to hide.
    keyboard.SetActive(true);
    HideTouchScreenKeyboard();
    EXPECT_FALSE(keyboard.IsActive()) << "a level load hides it";
    KeyboardDestroy();
}

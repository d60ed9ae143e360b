/*
 * Checks the hardware report from its text form to its delivery. The form tests build the body
 * from fixed values and compare it character by character, with its escaping and the trimming of
 * the graphics version tested apart. The fixture tests set up a player with its own settings,
 * preferences and command line and point the report at a loopback server. They check that a closed
 * gate sends nothing and that an open one posts once, with the StatsDone preference blocking the
 * next attempt.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <unistd.h>

#include "Platform/Foundation/Tests/LoopbackHttpServer.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Runtime/CoreServices/Utilities/CommandLine.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/Networking/HardwareStatistics.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/ScreenManager.h"
#include "Runtime/Player/iOS/PlayerPrefs.h"

namespace
{
// The first argument is the program name, so this command line has no options and counts as
// interactive.
const char* const kInteractiveArguments[] = {"player"};
const char* const kBatchArguments[] = {"player", "-batchmode"};

// A player as the report sees it: its settings, a preference store of its own, an interactive
// command line and the screen manager.
class HardwareStatisticsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Class records outlive a single test, so the class is registered only by the first test
        // that finds it missing.
        if (Object::GetClassRecord(kPlayerSettingsClassID) == nullptr)
            PlayerSettings::RegisterClass();
        m_Settings = static_cast<PlayerSettings*>(Object::Produce(kPlayerSettingsClassID, 0, kMemManager, kCreateObjectDefault));
        // Remembers the manager in the slot so that TearDown can put it back for other tests.
        m_Previous = GetGameManagerAt(kGameManagerSlotPlayerSettings);
        SetGameManagerAt(kGameManagerSlotPlayerSettings, m_Settings);
        PlayerPrefs::SetStore(&m_Store);
        SetupCommandLine(1, kInteractiveArguments);
        InitializeScreenManager();
    }
    // Undoes the global pointers before what they point to goes away: the preference store is a
    // member of this fixture, and the settings object leaves its slot before it is destroyed.
    void TearDown() override
    {
        SetHardwareStatisticsEndpoint(nullptr);
        SetupCommandLine(1, kInteractiveArguments);
        PlayerPrefs::SetStore(nullptr);
        SetGameManagerAt(kGameManagerSlotPlayerSettings, m_Previous);
        DestroySingleObject(m_Settings);
    }

    // Returns the raw stored value, so a test can tell a missing preference from one that holds
    // another text.
    const UserDefaults::Value* StatsDone() const { return m_Store.Find("StatsDone"); }

    PlayerSettings* m_Settings = nullptr;
    Object* m_Previous = nullptr;
    // Never saved: the path only names it.
    UserDefaults m_Store{"/nonexistent/zolva-hardware-statistics-test"};
};
} // namespace

// One fixed device's whole form: escaped texts, raw identifiers, the flags as a negative number,
// the salted hash, no project ID.
TEST(HardwareStatisticsForm, AFixedDevicesWholeForm)
{
    HardwareStatisticsValues values;
    values.os = "Linux 6.1 & co";
    values.cpu = "x86_64 @ 2.4GHz";
    values.gfxName = "llvmpipe (LLVM 15.0.6, 256 bits)";
    values.gfxVendor = "Mesa/X.org";
    values.gfxVersion = "OpenGL ES 3.2";
    values.gfxDriver = "n/a";
    values.appId = "com.zolva.jumper";
    values.cpuCount = 8;
    values.ramMB = 24000;
    values.vramMB = 1024;
    values.engineVersion = "1.0.0z";
    values.build = "0.0.0";
    values.screen = "640 x 1136";
    values.uuid = "0F1E2D3C-AAAA-BBBB-CCCC-0123456789AB";
    // The ampersand and equals sign show that the model goes into the form as it is: the expected
    // text contains "&x=1" unescaped.
    values.model = "iPhone7,2&x=1";
    values.platform = 8;
    // The form prints the flags as a signed 32-bit number: 0xC1000840 is 3238004800, and minus
    // 4294967296 that gives -1056962496.
    values.flags = 0xC1000840u;
    EXPECT_EQ(HardwareStatisticsForm(values),
              "os=Linux+6.1+%26+co&cpu=x86_64+%40+2.4GHz&gfxname=llvmpipe+(LLVM+15.0.6,+256+bits)&gfxvendor=Mesa%2fX.org"
              "&gfxversion=OpenGL+ES+3.2&gfxdriver=n%2fa&cpucount=8&ram=24000&vram=1024&screen=640+x+1136&platform=8"
              "&flags=-1056962496&hash=75c4809b33aa58eae7f74856e317b6b3&appId=com.zolva.jumper"
              "&uuid=0F1E2D3C-AAAA-BBBB-CCCC-0123456789AB&model=iPhone7,2&x=1&zolva=1.0.0z&build=0.0.0");
    values.projectId = "p-1";
    // The field and its value, "&projectId=p-1", are 14 characters long, so comparing the last 14
    // also proves that the project ID comes last.
    EXPECT_EQ(HardwareStatisticsForm(values).substr(HardwareStatisticsForm(values).size() - 14), "&projectId=p-1");
}

TEST(HardwareStatisticsForm, EscapingOfFormValues)
{
    // A space becomes a plus, and escapes use lower-case hex. The two bytes of the UTF-8 letter
    // are escaped one by one, while letters and the tilde pass unchanged.
    EXPECT_EQ(UrlEscapeFormValue("a b@&;:<>=?\"'/\\!#%+~\x7f\t\xc3\xa9z"),
              "a+b%40%26%3b%3a%3c%3e%3d%3f%22%27%2f%5c%21%23%25%2b~%7f%09%c3%a9z");
}

// The driver text and the space before it leave the version only from position 2 on.
TEST(HardwareStatisticsForm, GfxVersionLosesItsDriverText)
{
    // A driver text found at position 0 or 1 leaves the version whole. In "a Mesa" it starts at 2,
    // so the text and the space before it go and "a" remains; text behind the driver is kept, as
    // the "tail" row shows.
    struct Row
    {
        const char* version;
        const char* driver;
        const char* cut;
    };
    const Row rows[] = {
        {"OpenGL ES 3.2 Mesa 22.3.6", "Mesa 22.3.6", "OpenGL ES 3.2"},
        {"OpenGL ES 3.2 build 7 tail", "build 7", "OpenGL ES 3.2 tail"},
        {"OpenGL ES 3.2", "n/a", "OpenGL ES 3.2"},
        {"Mesa first", "Mesa", "Mesa first"},
        {" Mesa second", "Mesa", " Mesa second"},
        {"a Mesa", "Mesa", "a"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(CutDriverFromVersion(row.version, row.driver), row.cut) << row.version;
}

// Each closed gate sends nothing and leaves the preference as it was.
TEST_F(HardwareStatisticsTest, ClosedGatesSendNothing)
{
    struct Row
    {
        const char* name;
        const char* stored;
        bool batch;
        bool analytics;
    };
    // Each row closes exactly one gate and leaves the others open, so a gate that stopped working
    // shows up under its own name.
    const Row rows[] = {{"already done", "yes", false, true}, {"batch mode", nullptr, true, true}, {"no analytics", nullptr, false, false}};
    LoopbackHttpServer server({LoopbackHttpServer::Response()}, 1);
    SetHardwareStatisticsEndpoint(server.Url("/HWStats.cgi").c_str());
    for (const Row& row : rows)
    {
        // Assigning a new store in place drops the previous row's values, while the pointer handed
        // to PlayerPrefs in SetUp stays valid.
        m_Store = UserDefaults(m_Store.GetPath());
        if (row.stored != nullptr)
            m_Store.SetString("StatsDone", row.stored);
        SetupCommandLine(row.batch ? 2 : 1, row.batch ? kBatchArguments : kInteractiveArguments);
        m_Settings->submitAnalytics = row.analytics;
        HardwareStatistics statistics;
        SendHardwareStatistics(statistics);
        EXPECT_EQ(statistics.download, nullptr) << row.name;
        const UserDefaults::Value* stored = StatsDone();
        // "(none)" stands for a missing preference on both sides, so a closed gate that wrote
        // StatsDone anyway would fail here.
        EXPECT_EQ(stored != nullptr ? std::get<std::string>(*stored) : "(none)", row.stored != nullptr ? row.stored : "(none)") << row.name;
    }
    EXPECT_TRUE(server.Requests().empty());
}

// An open gate marks the report done first, then posts the form once.
TEST_F(HardwareStatisticsTest, PostsTheFormOnce)
{
    LoopbackHttpServer server({LoopbackHttpServer::Response()}, 2);
    const std::string endpoint = server.Url("/HWStats.cgi");
    SetHardwareStatisticsEndpoint(endpoint.c_str());
    GetGraphicsCaps().rendererString = "Test Renderer";
    HardwareStatistics statistics;
    SendHardwareStatistics(statistics);
    ASSERT_NE(statistics.download, nullptr);
    // Checked before waiting for the download, because the mark must be set when the post starts
    // and not when it succeeds.
    EXPECT_TRUE(GetBoolPreference("StatsDone", false));
    // Waits at most 1000 times 10 milliseconds, about ten seconds, so a server that does not
    // answer cannot hang the test.
    for (int i = 0; i < 1000 && !statistics.download->IsDoneOrStreamed(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(statistics.download->GetError(), nullptr);
    ReleaseHardwareStatistics(statistics);
    EXPECT_EQ(statistics.download, nullptr);

    // The second call must stop at the stored preference: no download is created, and the server
    // still counts one request.
    SendHardwareStatistics(statistics);
    EXPECT_EQ(statistics.download, nullptr);
    const std::vector<std::string> heads = server.Requests();
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_EQ(heads[0].rfind("POST /HWStats.cgi HTTP/1.1\r\n", 0), 0u) << heads[0];
    EXPECT_NE(heads[0].find("\r\nContent-Type: application/x-www-form-urlencoded\r\n"), std::string::npos) << heads[0];
    const std::string body = server.RequestBodies().at(0);
    EXPECT_EQ(body.rfind("os=", 0), 0u) << body;
    // The ampersands on both sides make the match cover the whole field, so a longer renderer name
    // would not pass.
    EXPECT_NE(body.find("&gfxname=Test+Renderer&"), std::string::npos) << body;
}

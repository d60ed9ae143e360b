/*
 * Drives the managed game data class through GameTest's calls and checks both what it answers and
 * what it leaves on disk. A save is one line of ten comma-separated fields, and "Fields" gives the
 * data in memory in the same form, so the two compare as text. The fixture resets everything
 * around each test. Within a test, Restart drops the data but keeps the file, so a following Load
 * shows what really came from disk. The gift tests write a line whose due time is relative to now,
 * load it and watch the timer. Others put damaged lines, a stopped save or an unwritable file in
 * the way.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <linux/fs.h>
#include <optional>
#include <string>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Game/Tests/GameTestSupport.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/ObjectModel/BehaviourManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/Player/iOS/DeviceInfo.h"

using namespace GameTest;

namespace
{
// The object must carry an AudioSource, because the query's result is used without a null check.
bool Muted(GameObject* gameObject)
{
    return static_cast<AudioSource*>(gameObject->QueryComponentByType(AudioSource::kClassID))->GetMute();
}

// The separator belongs to the repeated text, so a list needs one item more at its open end:
// Repeat("0:", 9) + "0" is ten zeros, "0" + Repeat(":1", 24) is 25 entries.
std::string Repeat(const char* text, int count)
{
    std::string result;
    for (int i = 0; i < count; ++i)
        result += text;
    return result;
}

// In order: field 2 the coins, field 4 the ten scores, field 7 the 25 locks, field 8 the gift's
// due time, field 9 whether the gift is ready. The line break belongs to the file only; "Fields"
// answers without it.
const std::string kDefaultLine = "0,0,1," + Repeat("0:", 9) + "0,1,0,0" + Repeat(":1", 24) + ",0,1,1\n";

// Every test starts as a new process would: fresh data, no save file.
class GameDataTest : public testing::Test
{
protected:
    void SetUp() override { CallOk("Reset"); }
    // Runs even when an ASSERT ends the test early, so the next test does not find this one's save
    // file.
    void TearDown() override { CallOk("Reset"); }

    // Loads with the log silenced; answers the fields then.
    std::string Load()
    {
        // Only one recorder may be alive at a time, so Load must not be called while a test holds
        // its own.
        LogRecorder quiet;
        CallOk("Load");
        return CallText("Fields");
    }
};
}

TEST_F(GameDataTest, FirstStartWritesTheDefaultsAndReadsThemBack)
{
    EXPECT_EQ(CallText("SaveLine"), "<none>");
    EXPECT_EQ(Load() + "\n", kDefaultLine);
    EXPECT_EQ(CallText("SaveLine"), kDefaultLine);
    // The gift's text has three parts: ready or not, due time zero or set, timer present or none.
    EXPECT_EQ(CallText("Gift"), "1/zero/none") << "the first gift is ready at once";
    EXPECT_EQ(CallText("TemporaryLine"), "<none>");
}

TEST_F(GameDataTest, AChangedRecordSurvivesSaveAndLoad)
{
    Load();
    std::string changed;
    {
        LogRecorder quiet;
        CallOk("Change");
        CallOk("Save");
        changed = CallText("Fields");
    }
    // rfind with position 0 can match only at the start, so this is a "begins with" check. The
    // remaining fields are covered by the comparison after the reload.
    EXPECT_EQ(changed.rfind("7,1234,0,35:0:0:0:0:0:0:0:0:0,0,3,0:1:1:0:1", 0), 0u) << changed;
    // Without the restart the next line would pass even if Load read nothing, since the changed
    // data would still be in memory.
    CallOk("Restart");
    EXPECT_EQ(Load(), changed);
}

TEST_F(GameDataTest, ScoreTableRules)
{
    struct Case
    {
        const char* table;
        int score;
        const char* expected;
    };
    // Each expected text is the best score, a bar and the new table. 35 goes in between 40 and 30;
    // 100 pushes the last 5 off the ten places; 6 replaces that 5, while an equal 5 changes
    // nothing. An unsorted 3:9:1 comes back in descending order, and neither 0 nor -4 leaves a
    // trace.
    const Case cases[] = {
        {"50:40:30:0:0:0:0:0:0:0", 35, "50|50:40:35:30:0:0:0:0:0:0"},
        {"50:40:30:0:0:0:0:0:0:0", 0, "50|50:40:30:0:0:0:0:0:0:0"},
        {"0:0:0:0:0:0:0:0:0:0", 0, "0|0:0:0:0:0:0:0:0:0:0"},
        {"0:0:0:0:0:0:0:0:0:0", 1, "1|1:0:0:0:0:0:0:0:0:0"},
        {"90:80:70:60:50:40:30:20:10:5", 5, "90|90:80:70:60:50:40:30:20:10:5"},
        {"90:80:70:60:50:40:30:20:10:5", 6, "90|90:80:70:60:50:40:30:20:10:6"},
        {"90:80:70:60:50:40:30:20:10:5", 100, "100|100:90:80:70:60:50:40:30:20:10"},
        {"3:9:1:0:0:0:0:0:0:0", 2, "9|9:3:2:1:0:0:0:0:0:0"},
        {"3:9:1:0:0:0:0:0:0:0", -4, "9|9:3:1:0:0:0:0:0:0:0"},
    };
    // Value arguments are passed as addresses and strings as the managed string itself. The
    // argument list takes void*, hence the const_cast.
    for (const Case& c : cases)
        EXPECT_EQ(CallText("AddScore", {Str(c.table), const_cast<int*>(&c.score)}), c.expected) << c.table << " + " << c.score;
}

TEST_F(GameDataTest, APassedDueTimeMakesTheGiftReadyAndRewritesTheFile)
{
    // An hour ago, in seconds; a negative distance puts the due time in the past.
    double passed = -3600.0;
    int notReady = 0, askReview = 0;
    const std::string line = CallText("LineWithGiftDueIn", {&passed, &notReady, &askReview});
    CallOk("WriteSaveLine", {Str(line.c_str())});
    Load();
    EXPECT_EQ(CallText("Gift"), "1/zero/none");
    // The whole line is in place before the rewrite, so the fields after the due time survive it.
    EXPECT_EQ(CallText("SaveLine"), "3,250,1,40:30:0:0:0:0:0:0:0:0,0,2,0" + Repeat(":1", 24) + ",0,1,0\n");
}

TEST_F(GameDataTest, ADueTimeAheadReArmsTheTimerForItsWholeSeconds)
{
    struct Case
    {
        double secondsAhead;
        long long delay;
    };
    // The delay is in milliseconds, with the fraction of a second cut off rather than rounded:
    // 90.7 gives 90 and so 90000, 59.999 gives 59000, and 0.4 gives 0.
    const Case cases[] = {{90.7, 90000}, {0.4, 0}, {300.0, 300000}, {59.999, 59000}};
    for (const Case& c : cases)
    {
        double ahead = c.secondsAhead;
        // Unbox reinterprets the boxed bytes, so its type must have the size and kind of the
        // managed return value, here a 64-bit integer.
        EXPECT_EQ(Unbox<int64_t>(CallOk("GiftTimerDelay", {&ahead})), c.delay) << c.secondsAhead;
    }

    // 200 seconds lies inside the five-minute interval, so the due time stands and the file must
    // stay as written.
    double ahead = 200.0;
    int notReady = 0, askReview = 1;
    const std::string line = CallText("LineWithGiftDueIn", {&ahead, &notReady, &askReview});
    CallOk("WriteSaveLine", {Str(line.c_str())});
    Load();
    EXPECT_EQ(CallText("Gift"), "0/due/timer");
    EXPECT_EQ(CallText("SaveLine"), line) << "nothing to rewrite";
    // The timer would otherwise still be running when the test has ended.
    CallOk("StopGiftTimer");
}

// A gift due further ahead than its five minutes (the clock was set back, or the file edited) is
// due in five minutes, saved so, however far ahead it was: the timer cannot take the delay of
// the whole distance.
TEST_F(GameDataTest, AGiftDueBeyondItsIntervalIsBroughtForward)
{
    // Everything before the due time. The loaded fields must still begin with it, which shows that
    // the due time was changed and the seven fields before it were not.
    const std::string start = "3,250,1,40:30:0:0:0:0:0:0:0:0,0,2,0" + Repeat(":1", 24) + ",";
    std::vector<std::string> lines;
    // 301 is one second past the limit. 60 days are 5,184,000,000 milliseconds, more than an
    // unsigned 32-bit number holds.
    for (double ahead : {301.0, 3600.0, 60.0 * 86400.0, 3650.0 * 86400.0})
    {
        int notReady = 0, askReview = 1;
        lines.push_back(CallText("LineWithGiftDueIn", {&ahead, &notReady, &askReview}));
    }
    // The largest due time a line may carry; one more is refused as field 8 in
    // ABadLineChangesNothingAndIsNotRewritten.
    lines.push_back(start + "3155378975999999999,0,1");
    for (const std::string& line : lines)
    {
        SCOPED_TRACE(line);
        CallOk("Reset");
        CallOk("WriteSaveLine", {Str(line.c_str())});
        std::string fields;
        {
            LogRecorder recorder;
            CallOk("Load");
            fields = CallText("Fields");
            // Bringing the gift forward has to save, so entries about saving are expected; an
            // entry that begins otherwise, such as one for a refused line, fails the test.
            for (const std::string& entry : recorder.entries)
                EXPECT_EQ(entry.find("GameData: saving"), 0u) << entry;
        }
        EXPECT_EQ(CallText("Gift"), "0/due/timer");
        // A little time passes between the load and this question, so the answer lies just under
        // 300; the lower bound leaves one second for that.
        const double dueIn = Unbox<double>(CallOk("GiftDueInSeconds"));
        EXPECT_GT(dueIn, 299.0);
        EXPECT_LE(dueIn, 300.0);
        EXPECT_EQ(CallText("SaveLine"), fields + "\n") << "saved with the due time brought forward";
        EXPECT_EQ(fields.rfind(start, 0), 0u);
        CallOk("StopGiftTimer");
    }
}

TEST_F(GameDataTest, StartGiftTimerOnlyWithoutAReadyOrPendingGift)
{
    Load();
    struct Case
    {
        int ready;
        double dueIn;
        const char* expected;
    };
    // A ready gift or a due time already set each keep the timer as it is. Only the last case has
    // neither and arms a new one, and it must stay last because the checks after the loop read the
    // due time it sets.
    const Case cases[] = {
        {1, 0.0, "same timer/same due"},
        {1, 120.0, "same timer/same due"},
        {0, 120.0, "same timer/same due"},
        {0, 0.0, "new timer/new due"},
    };
    for (const Case& c : cases)
    {
        int ready = c.ready;
        double dueIn = c.dueIn;
        CallOk("SetGift", {&ready, &dueIn});
        EXPECT_EQ(CallText("StartGiftTimer"), c.expected) << c.ready << " " << c.dueIn;
    }
    const double dueIn = Unbox<double>(CallOk("GiftDueInSeconds"));
    EXPECT_GT(dueIn, 299.0);
    EXPECT_LE(dueIn, 300.0);
    CallOk("StopGiftTimer");
    // Stopping clears the due time along with the timer, but does not make the gift ready.
    EXPECT_EQ(CallText("Gift"), "0/zero/none");
}

TEST_F(GameDataTest, AnExpiryChangesTheGiftOnlyAtTheNextFrame)
{
    // Due in 1.5 s: the timer is armed for the whole second.
    double ahead = 1.5;
    // 1.5 seconds become a delay of 1000 milliseconds, so the timer can fire about half a second
    // before the due time. The gift must become ready all the same.
    int notReady = 0, askReview = 1;
    CallOk("WriteSaveLine", {Str(CallText("LineWithGiftDueIn", {&ahead, &notReady, &askReview}).c_str())});
    Load();
    ASSERT_EQ(CallText("Gift"), "0/due/timer");

    // A limit for the wait, so that a timer that does not fire fails the test instead of hanging
    // it. The steady clock is not moved by changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The loop only sleeps and asks; no frame runs in it, so the queued expiry is still waiting
    // when the loop ends.
    while (Unbox<uint8_t>(CallOk("GiftExpiryQueued")) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_NE(Unbox<uint8_t>(CallOk("GiftExpiryQueued")), 0) << "the timer never fired";
    EXPECT_EQ(CallText("Gift"), "0/due/timer") << "the timer's thread changes nothing";

    // One round of behaviour updates takes up the queued expiry on this thread.
    GetBehaviourManager().Update();
    EXPECT_EQ(CallText("Gift"), "1/zero/none");
}

TEST_F(GameDataTest, DeviceAnswersWithAndWithoutTestMode)
{
    struct GenerationCase
    {
        int generation;
        const char* expected;
    };
    // Each number gives at most one of the two answers, and 0, 13, 21 and 25 give neither.
    const GenerationCase generations[] = {
        {7, "tablet/-"},
        {10, "tablet/-"},
        {12, "tablet/-"},
        {15, "tablet/-"},
        {16, "tablet/-"},
        {19, "tablet/-"},
        {20, "tablet/-"},
        {23, "tablet/-"},
        {24, "tablet/-"},
        {2, "-/classic"},
        {3, "-/classic"},
        {8, "-/classic"},
        {11, "-/classic"},
        {0, "-/-"},
        {13, "-/-"},
        {21, "-/-"},
        {25, "-/-"},
    };
    for (const GenerationCase& c : generations)
        EXPECT_EQ(CallText("Generation", {const_cast<int*>(&c.generation)}), c.expected) << c.generation;

    struct ModeCase
    {
        bool testMode, testTablet, testPhone;
        std::string expected;
    };
    // Without test mode the answers are this machine's.
    const int device = int(GetDeviceGeneration());
    const std::string generation = CallText("Generation", {const_cast<int*>(&device)});
    // "Generation" writes a dash for a device that is not classic where "Devices" writes "not
    // classic", so "-/-" becomes "-/not classic" before the two are compared.
    const std::string deviceAnswer = std::string(generation == "tablet/-" ? "tablet" : "-") + "/" +
                                     (generation == "-/classic" ? "classic" : "not classic");
    // In the first case the tablet flag is set but test mode is off, so the flag must be ignored.
    // In test mode the tablet flag decides the first answer, and the second is "classic" unless
    // the phone flag is set.
    const ModeCase modes[] = {
        {false, true, false, deviceAnswer},
        {true, true, false, "tablet/classic"},
        {true, false, true, "-/not classic"},
        {true, false, false, "-/classic"},
    };
    for (const ModeCase& c : modes)
    {
        // A managed bool argument is read as one byte through its address, so each flag gets a
        // byte of its own.
        uint8_t mode = c.testMode, tablet = c.testTablet, phone = c.testPhone;
        EXPECT_EQ(CallText("Devices", {&mode, &tablet, &phone}), c.expected) << c.testMode << c.testTablet << c.testPhone;
    }
}

TEST_F(GameDataTest, ApplySoundMutesTheTaggedSourcesAndANewProcessStartsUnmuted)
{
    GameObject* tagged[2] = {CreateGameObject("Music", "Transform", "AudioSource", nullptr),
                             CreateGameObject("Jump", "Transform", "AudioSource", nullptr)};
    GameObject* untagged = CreateGameObject("Ambience", "Transform", "AudioSource", nullptr);
    for (GameObject* gameObject : tagged)
    {
        // The tag joins the active tagged objects on activation.
        gameObject->Deactivate(0);
        gameObject->SetTag(SoundTag());
        gameObject->Activate();
    }
    // Muting comes first, so the second pass shows that the sources are really switched back on
    // and not merely left in their starting state.
    for (bool soundOff : {true, false})
    {
        uint8_t off = soundOff;
        CallOk("ApplySound", {&off});
        for (GameObject* gameObject : tagged)
            EXPECT_EQ(Muted(gameObject), soundOff) << gameObject->GetName();
        EXPECT_FALSE(Muted(untagged));
    }

    // The sound is off when the data is saved, so the 0 after the restart shows that the setting
    // does not come back through the save file.
    uint8_t off = 1;
    CallOk("ApplySound", {&off});
    Load();
    {
        LogRecorder quiet;
        CallOk("Save");
    }
    CallOk("Restart");
    Load();
    EXPECT_EQ(Unbox<uint8_t>(CallOk("SoundOff")), 0);

    // A later ApplySound would otherwise still find the tagged sources.
    for (GameObject* gameObject : {tagged[0], tagged[1], untagged})
        DestroyObjectImmediately(gameObject, false);
}

TEST_F(GameDataTest, ASaveStoppedBeforeTheRenameLeavesTheOldFileWhole)
{
    Load();
    int coins = 5;
    CallOk("SetCoins", {&coins});
    {
        LogRecorder quiet;
        CallOk("Save");
    }
    const std::string before = CallText("SaveLine");

    // From here on Save writes the temporary file and then throws before the rename, until
    // NoCrash.
    CallOk("CrashBeforeReplace");
    coins = 9;
    CallOk("SetCoins", {&coins});
    ScriptingException* exception = nullptr;
    {
        LogRecorder quiet;
        // Call hands the exception over; CallOk would fail the test on it.
        Call("Save", {}, &exception);
    }
    EXPECT_EQ(ExceptionClass(exception), "System.InvalidOperationException");
    EXPECT_EQ(CallText("SaveLine"), before);
    EXPECT_EQ(CallText("TemporaryLine").rfind("0,9,", 0), 0u) << "the new line waits beside it";

    CallOk("NoCrash");
    CallOk("Restart");
    Load();
    // 5 is from the last completed save. A 9 here would mean that the leftover temporary file had
    // been read.
    EXPECT_EQ(Unbox<int>(CallOk("Coins")), 5);

    // The leftover is written over by the next save, which then replaces the file.
    coins = 11;
    CallOk("SetCoins", {&coins});
    {
        LogRecorder quiet;
        CallOk("Save");
    }
    EXPECT_EQ(CallText("SaveLine").rfind("0,11,", 0), 0u);
    EXPECT_EQ(CallText("TemporaryLine"), "<none>");
}

TEST_F(GameDataTest, ABadLineChangesNothingAndIsNotRewritten)
{
    const std::string scores = Repeat("0:", 9) + "0";
    const std::string locks = "0" + Repeat(":1", 24);
    // The first seven fields, all valid, so the cases built on it fail in field 8 or later.
    const std::string good = "0,0,1," + scores + ",1,0," + locks;
    struct Case
    {
        std::string line;
        // Counted from 1. It is the first bad field: the line with "x" also has only two locks in
        // field 7, yet field 2 is named. A line that ends too soon names the first field it lacks,
        // so "0,0,1" gives 4.
        int field;
    };
    const Case cases[] = {
        // Values out of their ranges.
        {"0,-5,1," + scores + ",1,0," + locks + ",0,1,1", 2},
        {"0,-2147483648,1," + scores + ",1,0," + locks + ",0,1,1", 2},
        {"0,0,1,7,1,0," + locks + ",0,1,1", 4},
        {"0,0,1,0:" + scores + ",1,0," + locks + ",0,1,1", 4},
        {"0,0,1," + Repeat("0:", 8) + "0,1,0," + locks + ",0,1,1", 4},
        {"0,0,1,-1:" + Repeat("0:", 8) + "0,1,0," + locks + ",0,1,1", 4},
        {"0,0,1," + scores + ",1,30," + locks + ",0,1,1", 6},
        {"0,0,1," + scores + ",1,25," + locks + ",0,1,1", 6},
        {"0,0,1," + scores + ",1,-1," + locks + ",0,1,1", 6},
        {"0,0,1," + scores + ",1,0,0,0,1,1", 7},
        {"0,0,1," + scores + ",1,0,0:1,0,1,1", 7},
        {"0,0,1," + scores + ",1,0," + locks + ":1,0,1,1", 7},
        {"0,0,1," + scores + ",1,0,0" + Repeat(":1", 23) + ",0,1,1", 7},
        {good + ",-1,1,1", 8},
        {good + ",3155378976000000000,1,1", 8},
        // Fields missing or not numbers.
        {"", 1},
        {"0,0,1", 4},
        {"0,x,1," + Repeat("0:", 9) + "0,1,0,0:1,0,1,1", 2},
        {"0,0,1,0:a:0,1,0,0:1,0,1,1", 4},
        {"0,0,1,0,1,0,0::1,0,1,1", 7},
        {good + ",12abc,1,1", 8},
        {good + ",99999999999999999999,1,1", 8},
        {good + ",0,1", 10},
        {good + ",0,1,", 10},
        {good + ",0, ,1", 9},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        CallOk("Reset");
        std::string defaults = Load();
        {
            // The data is moved away from its defaults first; otherwise a load that wrongly fell
            // back to the defaults would go unnoticed. From here the variable holds the changed
            // fields.
            LogRecorder quiet;
            CallOk("Change");
            defaults = CallText("Fields");
        }
        CallOk("WriteSaveLine", {Str(c.line.c_str())});
        LogRecorder recorder;
        CallOk("Load");
        // The check has to stop the test, as the next line reads the first entry.
        ASSERT_EQ(recorder.entries.size(), 1u);
        // The space after the number keeps "field 1 " from matching "field 10 ".
        EXPECT_NE(recorder.entries[0].find("field " + std::to_string(c.field) + " "), std::string::npos) << recorder.entries[0];
        recorder.entries.clear();
        EXPECT_EQ(CallText("Fields"), defaults);
        EXPECT_EQ(CallText("SaveLine"), c.line);
    }
}

TEST_F(GameDataTest, ALineLoadsTheSameWithOrWithoutItsLineBreak)
{
    const std::string line = "4,80,0,9:8:7:0:0:0:0:0:0:0,0,1,0" + Repeat(":0", 24) + ",0,0,0";
    std::string loaded[3];
    // If the carriage return were kept, it would end up attached to the tenth field.
    const std::string endings[3] = {"", "\n", "\r\n"};
    for (int i = 0; i < 3; ++i)
    {
        CallOk("Reset");
        CallOk("WriteSaveLine", {Str((line + endings[i]).c_str())});
        loaded[i] = Load();
    }
    EXPECT_EQ(loaded[0], line);
    EXPECT_EQ(loaded[1], line);
    EXPECT_EQ(loaded[2], line);
}

// A refused line stays in the file until the next save, which renames it aside rather than
// writing over the progress it may hold; each refused line keeps a name of its own.
TEST_F(GameDataTest, ARefusedLineIsSetAsideByTheNextSave)
{
    // Nine fields, so the tenth is lacking; the second line has all ten but holds 30 in field 6,
    // which is out of range.
    const std::string missingLast = "0,1234,1,50:40:0:0:0:0:0:0:0:0,0,3,0" + Repeat(":0", 24) + ",0,1";
    const std::string badAnimal = "0,77,1," + Repeat("0:", 9) + "0,1,30,0" + Repeat(":1", 24) + ",0,1,1";
    CallOk("WriteSaveLine", {Str(missingLast.c_str())});
    Load();
    EXPECT_EQ(Unbox<int>(CallOk("Coins")), 0) << "the defaults stay";
    EXPECT_EQ(CallText("SaveLine"), missingLast);
    int coins = 5;
    CallOk("SetCoins", {&coins});
    {
        LogRecorder quiet;
        CallOk("Save");
    }
    int first = 1, second = 2, third = 3;
    EXPECT_EQ(CallText("DamagedLine", {&first}), missingLast);
    EXPECT_EQ(CallText("SaveLine").rfind("0,5,", 0), 0u);

    CallOk("WriteSaveLine", {Str(badAnimal.c_str())});
    CallOk("Restart");
    Load();
    {
        LogRecorder quiet;
        // The first save moves the refused line aside under the next free number, 2. The second
        // finds a line of the game's own and simply replaces it, so no number 3 appears.
        CallOk("Save");
        CallOk("Save");
    }
    EXPECT_EQ(CallText("DamagedLine", {&first}), missingLast);
    EXPECT_EQ(CallText("DamagedLine", {&second}), badAnimal);
    EXPECT_EQ(CallText("DamagedLine", {&third}), "<none>") << "a taken line is replaced as usual";
    EXPECT_EQ(CallText("TemporaryLine"), "<none>");
}

namespace
{
// Marks a file immutable (not even its owner may replace it) for its scope; false when the file
// system or the process's rights do not allow the mark.
class ImmutableFile
{
public:
    explicit ImmutableFile(const std::string& path) : m_Path(path) { m_Set = SetFlag(true); }
    // The mark is stored with the file and would outlast the process, so it is lifted here, but
    // only if this object managed to set it.
    ~ImmutableFile()
    {
        if (m_Set)
            SetFlag(false);
    }
    bool IsSet() const { return m_Set; }

private:
    bool SetFlag(bool immutable)
    {
        // Read-only is enough for the ioctl calls, and an immutable file cannot be opened for
        // writing, which would keep the mark from being lifted.
        const int descriptor = open(m_Path.c_str(), O_RDONLY);
        if (descriptor < 0)
            return false;
        int flags = 0;
        // Setting replaces the whole set of flags, so the present ones are read first and a single
        // bit is changed. If reading fails, nothing is set, since zero would wipe the others.
        bool done = ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0;
        flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = done && ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0;
        close(descriptor);
        return done;
    }

    std::string m_Path;
    bool m_Set = false;
};

size_t CountContaining(const std::vector<std::string>& entries, const std::string& text)
{
    size_t count = 0;
    // The comparison adds 0 or 1, so an entry that holds the text twice counts once.
    for (const std::string& entry : entries)
        count += entry.find(text) != std::string::npos;
    return count;
}
}

// A save that cannot be written says so once, naming the file, and the game goes on with its data;
// a load that finds a folder in the file's place does the same. The immutable file comes last:
// marking it needs a right the process may lack, and the test is then skipped there.
TEST_F(GameDataTest, ASaveThatCannotBeWrittenIsLoggedAndTheGameGoesOn)
{
    const std::string path = CallText("SavePath");
    // Stops at the bracket because the reason that follows differs from case to case.
    const std::string refused = "could not save to " + path + " (";
    struct Case
    {
        const char* name;
        const char* folderSuffix;
        bool immutable;
    };
    const Case cases[] = {
        {"a folder in the save file's place", "", false},
        {"a folder in the temporary file's place", ".tmp", false},
        {"an immutable save file", nullptr, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CallOk("Reset");
        // There must be a file before it can be marked, so this case loads once first. The folder
        // cases need the place still free.
        if (c.folderSuffix == nullptr)
            Load();
        else
            CallOk("MakeFolderAt", {Str(c.folderSuffix)});
        const std::string before = CallText("SaveLine");
        // Declared outside the if so that the mark lasts to the end of this round, and is gone
        // before the next Reset has to remove the file.
        std::optional<ImmutableFile> immutable;
        if (c.immutable)
        {
            // Built in place: assigning from a temporary would lift the mark as soon as the
            // temporary's destructor ran.
            immutable.emplace(path);
            if (!immutable->IsSet())
                GTEST_SKIP() << "this process may not mark " << path << " immutable";
        }
        int coins = 42;
        {
            LogRecorder recorder;
            CallOk("Load");
            CallOk("SetCoins", {&coins});
            CallOk("Save");
            // With no file to read, Load writes the defaults and is refused, then Save is refused:
            // two entries. The immutable file loads normally, so only Save adds one.
            EXPECT_EQ(CountContaining(recorder.entries, refused), c.immutable ? 1u : 2u) << "the load's own write and the save";
            EXPECT_EQ(CountContaining(recorder.entries, "could not read"), 0u);
        }
        EXPECT_EQ(Unbox<int>(CallOk("Coins")), 42);
        EXPECT_EQ(CallText("SaveLine"), before);
    }
}

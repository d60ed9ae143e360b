#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>
#include <thread>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Logging/LogHooks.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/CoreServices/Tests/LogCapture.h"

namespace
{
struct LogLineCase
{
    const char* message;
    int errorNum;
    const char* file;
    int line;
    const char* expected;
};

TEST(LogMessage, PrintsTheEngineBlockByteForByte)
{
    const LogLineCase cases[] = {
        {"Something failed", 0, "", 42, "Something failed\n \n(Filename:  Line: 42)\n\n"},
        {"Something failed", 17, "", 42, "Something failed\n \n(Error: 17 Filename:  Line: 42)\n\n"},
        {"first line\nsecond line", 0, "Unit.cpp", 7, "first line\nsecond line\n \n(Filename: Unit.cpp Line: 7)\n\n"},
        {"first line\nsecond line", -3, "Unit.cpp", 7, "first line\nsecond line\n \n(Error: -3 Filename: Unit.cpp Line: 7)\n\n"},
        {"", 0, "", 0, "\n \n(Filename:  Line: 0)\n\n"},
    };
    for (const LogLineCase& c : cases)
    {
        LogCapture capture;
        LogMessage(c.message, c.errorNum, c.file, c.line, kLogModeError, 0);
        EXPECT_EQ(c.expected, LogCapture::Text()) << "message \"" << c.message << "\" error " << c.errorNum;
    }
}

TEST(LogMessage, FormatVariantsLogWithEmptyFileAndCallerLine)
{
    LogCapture capture;
    LogMessageFormat(kLogModeWarning, 0, 99, "value %d of %s", 3, "x");
    EXPECT_EQ("value 3 of x\n \n(Filename:  Line: 99)\n\n", LogCapture::Text());
}

struct ModeCase
{
    int mode;
    LogType type;
    int level;
};

TEST(LogMessage, TypeAndConsoleLevelFollowTheModeBits)
{
    const ModeCase cases[] = {
        {kLogModeError, kLogTypeError, 0},
        {kLogModeWarning, kLogTypeWarning, 2},
        {kLogModeLog, kLogTypeLog, 3},
        {kLogModeInfoError, kLogTypeError, 3},
        {kLogModeFatal, kLogTypeError, 0},
        {kLogModeAssert, kLogTypeAssert, 1},
        {kLogModeScriptingException, kLogTypeException, 3},
        {kLogModeScriptingAssertion, kLogTypeAssert, 1},
        {0x80, kLogTypeWarning, 2},
        {0, kLogTypeLog, 0},
    };
    for (const ModeCase& c : cases)
    {
        EXPECT_EQ(c.type, LogTypeFromMode(c.mode)) << "mode " << std::hex << c.mode;
        LogCapture capture;
        LogMessage("m", 0, "", 1, c.mode, 0);
        ASSERT_EQ(1u, LogCapture::Levels().size());
        EXPECT_EQ(c.level, LogCapture::Levels()[0]) << "mode " << std::hex << c.mode;
    }
}

int g_StdoutSizeSeenByHook = -1;

int RecordStdoutSizeHook(int, const char*, va_list)
{
    fflush(stdout);
    struct stat status;
    fstat(fileno(stdout), &status);
    g_StdoutSizeSeenByHook = int(status.st_size);
    return 1;
}

int SwallowHook(int, const char*, va_list)
{
    return 0;
}

TEST(ConsoleHook, RunsBeforeStandardOutputAndMaySwallowTheText)
{
    testing::internal::CaptureStdout();
    SetConsoleHook(&RecordStdoutSizeHook);
    ConsolePrintf("plain %d\n", 5);
    SetConsoleHook(&SwallowHook);
    ConsolePrintf("swallowed\n");
    SetConsoleHook(nullptr);
    EXPECT_EQ("plain 5\n", testing::internal::GetCapturedStdout());
    EXPECT_EQ(0, g_StdoutSizeSeenByHook);
}

TEST(ConsoleHook, PlainPrintingUsesLevelFive)
{
    LogCapture capture;
    ConsolePrintf("%s-%d", "a", 1);
    EXPECT_EQ("a-1", LogCapture::Text());
    ASSERT_EQ(1u, LogCapture::Levels().size());
    EXPECT_EQ(5, LogCapture::Levels()[0]);
}

int LoggingHook(int, const char* format, va_list)
{
    // Still inside LogMessage on this thread: this one must be dropped.
    if (strstr(format, "Filename") != nullptr)
        LogMessage("nested", 0, "", 2, kLogModeError, 0);
    return 0;
}

TEST(LogMessage, MessageLoggedFromTheConsoleHookIsDropped)
{
    SetConsoleHook(&LoggingHook);
    LogMessage("outer", 0, "", 1, kLogModeError, 0);
    SetConsoleHook(nullptr);

    // The re-entry flag is cleared again afterwards.
    LogCapture capture;
    LogMessage("after", 0, "", 3, kLogModeError, 0);
    EXPECT_EQ("after\n \n(Filename:  Line: 3)\n\n", LogCapture::Text());
}

void StackTracePreprocess(const std::string& message, std::string& stackTrace, std::string& consoleStackTrace, int,
                          std::string& file, int& line, int, int)
{
    stackTrace = "Trace:Callback()\n";
    consoleStackTrace = "Trace:Console()\n";
    file = "Script.cs";
    line = 77;
}

std::string g_PostLogText;
int g_PostLogExtra = 0;
void RecordPostLog(const char* text, int, const char*, int, int, int, int extraInt, void*)
{
    g_PostLogText = text;
    g_PostLogExtra = extraInt;
}

std::vector<std::string> g_CallbackMessages;
void RecordCallback(const char* message, const char* stackTrace, LogType type)
{
    g_CallbackMessages.push_back(std::string(message) + "|" + stackTrace + "|" + std::to_string(int(type)));
}

std::string g_HandlerText;
void RecordHandler(LogType type, const char* format, va_list args)
{
    char buffer[256];
    vsnprintf(buffer, sizeof(buffer), format, args);
    g_HandlerText += std::to_string(int(type)) + ":" + buffer;
}

TEST(LogMessage, HooksSeeStackTracesAndTheRewrittenLocation)
{
    SetLogPreprocessHook(&StackTracePreprocess);
    SetLogCallback(&RecordCallback, false);
    ASSERT_TRUE(RegisterLogHandler(&RecordHandler));
    g_CallbackMessages.clear();
    g_HandlerText.clear();
    {
        LogCapture capture;
        LogMessage("Boom", 9, "", 1, kLogModeScriptingException, 0, 123);
        EXPECT_EQ("Boom\nTrace:Console()\n \n(Error: 9 Filename: Script.cs Line: 77)\n\n", LogCapture::Text());
    }
    // Off the main thread the (non-threaded) callback stays silent; the rest still runs.
    std::thread([] {
        LogCapture capture;
        LogMessage("Quiet", 0, "", 1, kLogModeLog, 0);
    }).join();

    SetLogPreprocessHook(nullptr);
    SetLogCallback(nullptr, false);
    ClearLogHandlers();
    {
        LogCapture capture;
        LogMessage("Unhooked", 0, "", 1, kLogModeLog, 0);
    }

    ASSERT_EQ(1u, g_CallbackMessages.size());
    EXPECT_EQ("Boom|Trace:Callback()\n|4", g_CallbackMessages[0]);
    EXPECT_EQ("4:Boom (Error: 9)\n\n3:Quiet\n\n", g_HandlerText);
}

TEST(LogMessage, PostLogHookGetsMessageStackTraceAndExtras)
{
    SetLogPreprocessHook(&StackTracePreprocess);
    SetPostLogHook(&RecordPostLog);
    {
        LogCapture capture;
        LogMessage("Boom", 0, "", 1, kLogModeError, 0, 123);
    }
    SetLogPreprocessHook(nullptr);
    SetPostLogHook(nullptr);
    EXPECT_EQ("Boom\nTrace:Callback()\n", g_PostLogText);
    EXPECT_EQ(123, g_PostLogExtra);
}

TEST(LogMessageOnce, LogsEveryCallBeforeTheRuntimeStartUp)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A fresh process, where the start-up table has not run.
    EXPECT_EXIT(
        {
            LogCapture capture;
            LogMessageOnce("early", kLogModeWarning, 0);
            LogMessageOnce("early", kLogModeWarning, 0);
            const std::string block = "early\n \n(Filename:  Line: 0)\n\n";
            exit(LogCapture::Text() == block + block ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(LogMessageOnce, LogsEachMessageModeAndObjectOnceAfterStartUp)
{
    RuntimeInitCallbacks::ExecuteInitializations();
    ClearLogMessagesOnce();
    LogCapture capture;
    LogMessageOnce("once", kLogModeWarning, 0);
    LogMessageOnce("once", kLogModeWarning, 0);
    EXPECT_EQ("once\n \n(Filename:  Line: 0)\n\n", LogCapture::Text());

    LogCapture::Clear();
    LogMessageOnce("once", kLogModeWarning, 5);
    LogMessageOnce("once", kLogModeError, 0);
    LogMessageOnce("once!", kLogModeWarning, 0);
    LogMessageOnce("once", kLogModeWarning, 5);
    EXPECT_EQ(3u, LogCapture::Levels().size());

    ClearLogMessagesOnce();
    LogCapture::Clear();
    LogMessageOnce("once", kLogModeWarning, 0);
    EXPECT_EQ(1u, LogCapture::Levels().size());
}

struct LinesCase
{
    const char* name;
    std::string text;
    int maxLength;
    std::string expected;
};

TEST(ConsolePrintLines, SkipsLineBreakRunsAndCutsLongLines)
{
    const std::string longLine(2000, 'x');
    const LinesCase cases[] = {
        {"two lines", "\r\nfirst\n\nsecond", -1, "first\nsecond\n"},
        {"carriage returns", "a\r\r\nb\r", -1, "a\nb\n"},
        {"long default", longLine, -1, std::string(1023, 'x') + "\n" + std::string(977, 'x') + "\n"},
        {"short limit", "abcdefg\nhi", 3, "abc\ndef\ng\nhi\n"},
        {"empty", "\n\r\n", -1, ""},
    };
    for (const LinesCase& c : cases)
    {
        LogCapture capture;
        ConsolePrintLines(c.text.c_str(), c.maxLength);
        EXPECT_EQ(c.expected, LogCapture::Text()) << c.name;
    }
}

TEST(Logging, FatalErrorsDoNotContinue)
{
    EXPECT_FALSE(ShouldContinueAfterFatalError());
}
}

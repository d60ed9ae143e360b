#pragma once

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Logging/LogAssert.h"

// Captures console output through the console hook while in scope. The hook swallows the
// text unless passThrough is set.
class LogCapture
{
public:
    explicit LogCapture(bool passThrough = false)
    {
        s_PassThrough = passThrough;
        Clear();
        SetConsoleHook(&Hook);
    }
    ~LogCapture() { SetConsoleHook(nullptr); }

    static std::string Text()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        return s_Text;
    }
    static std::vector<int> Levels()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        return s_Levels;
    }
    static void Clear()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        s_Text.clear();
        s_Levels.clear();
    }

private:
    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }

    static int Hook(int level, const char* format, va_list args)
    {
        char buffer[16384];
        vsnprintf(buffer, sizeof(buffer), format, args);
        std::lock_guard<std::mutex> lock(Mutex());
        s_Text += buffer;
        s_Levels.push_back(level);
        return s_PassThrough ? 1 : 0;
    }

    static inline std::string s_Text;
    static inline std::vector<int> s_Levels;
    static inline bool s_PassThrough = false;
};

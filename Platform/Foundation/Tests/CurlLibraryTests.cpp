/*
 * Checks that the curl functions come either as one shared, working table or not at all. The two
 * failing loads capture the device log and search it for the reason, since a null result alone
 * can't tell an absent library from one that lacks the needed functions.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <string>

#include "Platform/Foundation/CurlLibrary.h"
#include "Platform/Foundation/DeviceLog.h"

namespace
{
// The device log's lines while alive.
class DeviceLogText
{
public:
    DeviceLogText() { SetDeviceLogObserver(&Record); }
    ~DeviceLogText()
    {
        SetDeviceLogObserver(nullptr);
        // The observer goes first, so no line recorded later can land in the cleared text and show
        // up in the next test.
        std::lock_guard<std::mutex> lock(Mutex());
        Text().clear();
    }
    std::string Get() const
    {
        std::lock_guard<std::mutex> lock(Mutex());
        return Text();
    }

private:
    // Record is static and gets no object, so the text and its mutex are static too; two instances
    // alive at once would share them.
    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static std::string& Text()
    {
        static std::string text;
        return text;
    }
    static void Record(const std::string& line)
    {
        std::lock_guard<std::mutex> lock(Mutex());
        Text() += line + "\n";
    }
};
} // namespace

TEST(CurlLibrary, TheSystemTransportLoadsWithEveryFunction)
{
    const CurlLibrary* library = GetCurlLibrary();
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library, GetCurlLibrary());
    CURL* handle = library->easyInit();
    ASSERT_NE(handle, nullptr);
    // The option value passes through variadic arguments and libcurl reads it as a long, hence 1L
    // and not 1.
    EXPECT_EQ(library->easySetopt(handle, CURLOPT_NOSIGNAL, 1L), CURLE_OK);
    library->easyCleanup(handle);
    CURLM* multi = library->multiInit();
    ASSERT_NE(multi, nullptr);
    EXPECT_EQ(library->multiCleanup(multi), CURLM_OK);
}

TEST(CurlLibrary, AMissingLibraryIsReportedAndGivesNoTransport)
{
    DeviceLogText log;
    EXPECT_EQ(CurlLibrary::Load("libzolva-no-such-transport.so.1"), nullptr);
    EXPECT_NE(log.Get().find("The HTTP transport is unavailable"), std::string::npos) << log.Get();
}

TEST(CurlLibrary, ALibraryWithoutTheTransportFunctionsIsRefused)
{
    DeviceLogText log;
    // zlib loads without trouble but exports no curl functions, so this case gets past the loading
    // step and fails at the function lookup.
    EXPECT_EQ(CurlLibrary::Load("libz.so.1"), nullptr);
    EXPECT_NE(log.Get().find("libz.so.1 lacks a function it needs"), std::string::npos) << log.Get();
}

#include <gtest/gtest.h>

#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/Networking/CurlLibrary.h"

TEST(CurlLibrary, TheSystemTransportLoadsWithEveryFunction)
{
    const CurlLibrary* library = GetCurlLibrary();
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library, GetCurlLibrary());
    CURL* handle = library->easyInit();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(library->easySetopt(handle, CURLOPT_NOSIGNAL, 1L), CURLE_OK);
    library->easyCleanup(handle);
}

TEST(CurlLibrary, AMissingLibraryIsReportedAndGivesNoTransport)
{
    LogCapture log;
    EXPECT_EQ(CurlLibrary::Load("libzolva-no-such-transport.so.1"), nullptr);
    EXPECT_NE(log.Text().find("The HTTP transport is unavailable"), std::string::npos) << log.Text();
}

TEST(CurlLibrary, ALibraryWithoutTheTransportFunctionsIsRefused)
{
    LogCapture log;
    EXPECT_EQ(CurlLibrary::Load("libz.so.1"), nullptr);
    EXPECT_NE(log.Text().find("libz.so.1 lacks a function it needs"), std::string::npos) << log.Text();
}

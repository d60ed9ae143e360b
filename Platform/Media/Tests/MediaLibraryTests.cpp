/*
 * Checks that the media library's function table loads once and works, and that a bad library file
 * yields no table but a logged reason. The failure cases call Load with their own file names,
 * apart from the shared table that GetMediaLibrary returns.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Media/MediaLibrary.h"
#include "Platform/UIKit/Tests/HeadlessRunLoop.h"

namespace
{
bool AnyLineHas(const std::vector<std::string>& lines, const std::string& text)
{
    for (const std::string& line : lines)
    {
        if (line.find(text) != std::string::npos)
            return true;
    }
    return false;
}
} // namespace

TEST(MediaLibrary, TheSystemDecoderLoadsOnceWithWorkingFunctions)
{
    const MediaLibrary* library = GetMediaLibrary();
    ASSERT_NE(library, nullptr);
    // The same pointer both times shows that the second call did not load again.
    EXPECT_EQ(library, GetMediaLibrary());
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    EXPECT_EQ(library->errorText(AVERROR_EOF, text, sizeof(text)), 0);
    EXPECT_STREQ(text, "End of file");
    AVFrame* frame = library->frameAlloc();
    ASSERT_NE(frame, nullptr);
    library->frameFree(&frame);
    // Freeing goes through the frame's address and leaves the caller's pointer null.
    EXPECT_EQ(frame, nullptr);
    EXPECT_NE(library->codecFindDecoder(AV_CODEC_ID_RAWVIDEO), nullptr);
}

// Each library of the four is checked in turn: a missing one, then one that is not the decoder's.
TEST(MediaLibrary, AMissingOrWrongLibraryIsReportedAndGivesNoDecoder)
{
    const MediaLibrary::Files system = MediaLibrary::SystemFiles();
    struct Row
    {
        MediaLibrary::Files files;
        const char* logged;
    };
    // The first two rows name files that do not exist. The last two name real libraries in the
    // wrong place, which load but lack the expected functions.
    const Row rows[] = {
        {{"libzolva-no-such-util.so.1", system.scale, system.codec, system.format}, "libzolva-no-such-util.so.1"},
        {{system.util, "libzolva-no-such-scale.so.1", system.codec, system.format}, "libzolva-no-such-scale.so.1"},
        {{system.util, system.scale, "libz.so.1", system.format}, "libz.so.1 lacks a function it needs"},
        {{system.util, system.scale, system.codec, system.codec}, " lacks a function it needs"},
    };
    for (const Row& row : rows)
    {
        // A recorder for each row keeps one row's log lines from satisfying the next.
        DeviceLogRecorder log;
        EXPECT_EQ(MediaLibrary::Load(row.files), nullptr) << row.logged;
        const std::vector<std::string> lines = log.Take();
        EXPECT_TRUE(AnyLineHas(lines, kMediaLibraryUnavailable) && AnyLineHas(lines, row.logged)) << row.logged;
    }
}

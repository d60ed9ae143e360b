/*
 * Compares two views of each listed command: the sending that SendingOf works out from its
 * compile-time entry, and the one FindGfxCommand reports at run time. The rows come from a macro
 * list, so a command added there is checked without further edits.
 */
#include <gtest/gtest.h>

#include <iterator>

#include "Runtime/GraphicsDevice/Threaded/GfxCommandTable.h"

namespace
{
template<GfxCommand command>
GfxCommandSending SendingOf()
{
    using Entry = GfxCommandEntry<command>;
    // Waiting takes precedence: an entry that both waits and publishes counts as waited.
    if (Entry::kWaits)
        return kGfxSendWaited;
    return Entry::kClientPublishes || Entry::kPayloadPublishes ? kGfxSendPublished : kGfxSendQueued;
}
}

TEST(GfxCommandTable, EveryCommandOfTheFormatHasOneEntrySendingAsTheFormatSays)
{
    struct Row
    {
        GfxCommand id;
        GfxCommandSending sending;
    };
    const Row rows[] = {
#define ZOLVA_GFX_TABLE_ROW(name) {kGfxCmd_##name, SendingOf<kGfxCmd_##name>()},
        ZOLVA_GFX_TABLE_COMMANDS(ZOLVA_GFX_TABLE_ROW)
#undef ZOLVA_GFX_TABLE_ROW
    };
    ASSERT_EQ(size_t(kGfxCommandCount), std::size(rows));
    for (const Row& row : rows)
    {
        const GfxCommandInfo* info = FindGfxCommand(row.id);
        ASSERT_NE(nullptr, info) << row.id;
        EXPECT_EQ(info->sending, row.sending) << info->name;
    }
}

/*
 * Checks the table format on streams in memory, then the database client against a
 * TestMasterServer over loopback. The format tests write or spell out bytes, read them with
 * ReadTable and look at what is left after a refusal. The client tests share a fixture that
 * connects a peer with the plugin attached, sends requests to the address learned from the
 * connection and waits for replies by identifier. Waiting discards other packets, so replies have
 * to be awaited in the order they arrive.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "Platform/NetKit/NetKit.h"
#include "Platform/NetKit/TableDatabase.h"
#include "Platform/NetKit/Tests/Support/TestMasterServer.h"

namespace TableDatabaseTest
{
using namespace NetKit;
using namespace std::chrono_literals;

const ProtocolVersion kVersion{2, 0, 0};

// Covers the three cell types and absent cells. The identifiers 7 and 9 differ from the row
// positions, so a reader that numbered rows itself would be caught.
Table SampleTable()
{
    Table table;
    table.columns = {{"Score", CellType::kNumeric}, {"Name", CellType::kString}, {"Blob", CellType::kBinary}};
    table.rows.push_back({7, {Cell::Numeric(2.5f), Cell::String("first"), Cell::Binary({1, 2, 3})}});
    table.rows.push_back({9, {Cell{}, Cell::String("second"), Cell{}}});
    return table;
}

TEST(TableDatabase, ATableReadsBackAndEveryTruncationIsRefused)
{
    BitStream written;
    WriteTable(SampleTable(), written);
    BitStream stream(written.GetData(), written.GetNumberOfBytesUsed());
    Table table;
    ASSERT_TRUE(ReadTable(stream, table));
    ASSERT_EQ(table.rows.size(), 2u);
    EXPECT_EQ(table.columns[2].name, "Blob");
    EXPECT_EQ(table.rows[0].rowID, 7u);
    EXPECT_EQ(table.rows[0].cells[2], Cell::Binary({1, 2, 3}));
    EXPECT_TRUE(table.rows[1].cells[0].isEmpty);
    EXPECT_EQ(table.rows[1].cells[1], Cell::String("second"));

    // Every shorter stream fails and leaves no table behind.
    for (size_t bytes = 0; bytes + 1 < written.GetNumberOfBytesUsed(); ++bytes)
    {
        BitStream shorter(written.GetData(), bytes);
        // Starts out filled, so the emptiness check shows that a failed read clears the caller's
        // table rather than merely leaving it alone.
        Table partial = SampleTable();
        EXPECT_FALSE(ReadTable(shorter, partial)) << bytes;
        EXPECT_TRUE(partial.columns.empty() && partial.rows.empty()) << bytes;
    }
}

TEST(TableDatabase, InconsistentTablesAreRefused)
{
    // Streams that contradict themselves, written as raw bytes; the text names the contradiction
    // and is printed when a case is wrongly accepted.
    const struct
    {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"unknown column type", {0, 1, 0, 1, 'x', 7, 0, 0, 0, 0}},
        {"binary cell longer than the stream", {0, 1, 0, 1, 'x', 2, 0, 0, 0, 1, 0, 0, 0, 0, 0x80, 0, 0, 0xFF, 0xFF, 0}},
        {"more rows than the stream holds", {0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"string cell longer than the stream", {0, 1, 0, 1, 'x', 1, 0, 0, 0, 1, 0, 0, 0, 0, 0xFF, 0xFF}},
    };
    for (const auto& row : cases)
    {
        BitStream stream(row.bytes.data(), row.bytes.size());
        Table table;
        EXPECT_FALSE(ReadTable(stream, table)) << row.what;
    }
}

// A table of unnamed numeric columns whose rows hold absent cells only.
Table EmptyCells(size_t columns, size_t rows)
{
    Table table;
    table.columns.resize(columns);
    // A row gets an identifier and an empty cell list, so even the largest cases here build no
    // cell objects.
    for (size_t r = 0; r < rows; ++r)
        table.rows.push_back({uint32_t(r), {}});
    return table;
}

TEST(TableDatabase, ATablePastItsLimitsIsRefusedBeforeItsEntriesAreRead)
{
    // The cases sit close to the limits: 13 columns by 5042 rows make 65546 cells, 10 too many,
    // while 64 by 1024 make exactly 65536 and pass. Rows without columns hold no cells, yet 65537
    // of them are refused too, so a row count cannot escape the limit through a product of 0.
    const struct
    {
        size_t columns;
        size_t rows;
        // Empty braces take the default limits; otherwise the column limit comes first and the
        // cell limit second. In the 3 by 2 case, 6 cells are well within 100, so only the columns
        // can be the cause.
        TableLimits limits;
        const char* exceeded; // null: within the limits
    } cases[] = {
        {65535, 103, {}, "a table of 65535 columns, more than the 64 one table may have"},
        {13, 5042, {}, "a table of 5042 rows of 13 columns, more than the 65536 cells one table may have"},
        {0, 65537, {}, "a table of 65537 rows of 0 columns, more than the 65536 cells one table may have"},
        {64, 1024, {}, nullptr},
        {3, 2, {2, 100}, "a table of 3 columns, more than the 2 one table may have"},
        {2, 3, {2, 4}, "a table of 3 rows of 2 columns, more than the 4 cells one table may have"},
        {2, 2, {2, 4}, nullptr},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(testing::Message() << row.columns << " x " << row.rows);
        BitStream written;
        WriteTable(EmptyCells(row.columns, row.rows), written);
        BitStream stream(written.GetData(), written.GetNumberOfBytesUsed());
        Table table;
        std::string exceeded;
        if (row.exceeded == nullptr)
        {
            ASSERT_TRUE(ReadTable(stream, table, row.limits, &exceeded));
            EXPECT_EQ(table.rows.size(), row.rows);
            EXPECT_TRUE(exceeded.empty());
            continue;
        }
        EXPECT_FALSE(ReadTable(stream, table, row.limits, &exceeded));
        EXPECT_EQ(exceeded, row.exceeded);
        EXPECT_TRUE(table.columns.empty() && table.rows.empty());
        // Refused at the count that passed its limit: no column or row behind it was taken.
        BitStream header;
        // The read position shows where reading stopped. Too many columns must stop it after the
        // 16-bit column count. Too many rows must stop it after the row count, which is where a
        // table with the same columns and no rows ends; that table is written here to measure the
        // distance. In the column case its size is not used, so 0 columns are written instead of
        // up to 65535.
        WriteTable(EmptyCells(row.columns > row.limits.columns ? 0 : row.columns, 0), header);
        EXPECT_EQ(stream.GetReadOffset(), row.columns > row.limits.columns ? 16u : header.GetNumberOfBitsUsed());
    }
}

class TableDatabaseClientTest : public testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so tests can take m_Address as that
    // of a live connection.
    void SetUp() override
    {
        ASSERT_TRUE(m_Peer->Startup(2, 1, 0, "127.0.0.1"));
        m_Peer->AttachPlugin(&m_Client);
        ASSERT_TRUE(m_Peer->Connect("127.0.0.1", m_Server.Port(), "", 10, 100));
        std::optional<Packet> accepted = Await(kIdConnectionRequestAccepted);
        ASSERT_TRUE(accepted);
        m_Address = accepted->systemAddress;
    }

    // The client is declared after the peer and so destroyed before it; detaching first keeps the
    // peer from holding a pointer to a destroyed plugin.
    void TearDown() override
    {
        m_Peer->DetachPlugin(&m_Client);
        m_Peer->Shutdown(0);
    }

    // Waits up to three seconds and throws away packets with other identifiers on the way.
    // Awaiting a later message first would therefore lose an earlier one.
    std::optional<Packet> Await(uint8_t identifier)
    {
        const auto end = std::chrono::steady_clock::now() + 3s;
        while (std::chrono::steady_clock::now() < end)
        {
            if (Packet* packet = m_Peer->ReceiveIgnoreRPC())
            {
                // Copied because the packet goes back to the peer on the next line.
                Packet copy = *packet;
                m_Peer->DeallocatePacket(packet);
                if (copy.Identifier() == identifier)
                    return copy;
                continue;
            }
            std::this_thread::sleep_for(1ms);
        }
        return std::nullopt;
    }

    // No value means the request was not sent, no table reply came, or the reply did not parse.
    // For an unregistered game type the server answers with another identifier, so this waits out
    // the full three seconds.
    std::optional<Table> Query(const std::string& gameType)
    {
        if (!m_Client.QueryTable(kVersion, gameType, "", {}, {}, m_Address, false))
            return std::nullopt;
        std::optional<Packet> reply = Await(kIdDatabaseQueryReply);
        if (!reply)
            return std::nullopt;
        BitStream stream(reply->data.data(), reply->data.size());
        stream.IgnoreBits(8);
        Table table;
        if (!ReadTable(stream, table))
            return std::nullopt;
        return table;
    }

    // Declared first: the server is constructed, with its port known, before SetUp connects, and
    // it outlives the peer and the client.
    TestMasterServer m_Server;
    std::unique_ptr<Peer> m_Peer = CreatePeer();
    TableDatabaseClient m_Client;
    SystemAddress m_Address;
};

TEST_F(TableDatabaseClientTest, RowsAreAddedUpdatedQueriedAndRemoved)
{
    const std::vector<NamedCell> cells{{"Game name", Cell::String("Race")}, {"Port", Cell::Numeric(25000.0f)}};
    // Without a row identifier the update adds a row; the server picks the identifier and returns
    // it.
    ASSERT_TRUE(m_Client.UpdateRow(kVersion, "racing", "", RowUpdateMode::kUpdateOrAdd, std::nullopt, cells, m_Address, false));
    std::optional<Packet> added = Await(200);
    ASSERT_TRUE(added);
    ASSERT_EQ(added->data.size(), 5u);
    // The identifier follows the message byte, high byte first: 0, 0, 1, 2 gives 258. The casts
    // come before the shifts because a byte promotes to a signed int, where a shift by 24 could
    // reach the sign bit.
    const uint32_t rowID = uint32_t(added->data[1]) << 24 | uint32_t(added->data[2]) << 16 | uint32_t(added->data[3]) << 8 | added->data[4];
    ASSERT_EQ(m_Server.GetRequests().size(), 1u);
    EXPECT_EQ(m_Server.GetRequests()[0].version, kVersion);
    EXPECT_EQ(m_Server.GetRequests()[0].table, "racing");

    const std::vector<NamedCell> changed{{"Game name", Cell::String("Rally")}, {"Port", Cell::Numeric(25001.0f)}};
    // Passing the identifier back must change the existing row; the single row expected below
    // rules out a second one.
    ASSERT_TRUE(m_Client.UpdateRow(kVersion, "racing", "", RowUpdateMode::kUpdateOrAdd, rowID, changed, m_Address, false));
    ASSERT_TRUE(Await(200));
    std::optional<Table> table = Query("racing");
    ASSERT_TRUE(table);
    ASSERT_EQ(table->rows.size(), 1u);
    // Four columns of the server's own, the two cells sent and the GUID make 7, which puts the
    // sent cells at 4 and 5 and the GUID at 6.
    ASSERT_EQ(table->columns.size(), 7u);
    EXPECT_EQ(table->columns[4].name, "Game name");
    EXPECT_EQ(table->columns[6].name, "GUID");
    EXPECT_EQ(table->rows[0].rowID, rowID);
    EXPECT_EQ(table->rows[0].cells[4], Cell::String("Rally"));
    EXPECT_EQ(table->rows[0].cells[5], Cell::Numeric(25001.0f));
    EXPECT_EQ(table->rows[0].cells[6], Cell::String(m_Peer->GetGuid().ToString()));

    // The removal's effect is observed through the query sent after it. The table itself must
    // survive losing its last row, or the query would bring no table reply.
    ASSERT_TRUE(m_Client.RemoveRow(kVersion, "racing", "", rowID, m_Address, false));
    table = Query("racing");
    ASSERT_TRUE(table);
    EXPECT_TRUE(table->rows.empty());
}

TEST_F(TableDatabaseClientTest, UnknownTablesPasswordsAndScriptedMessages)
{
    ASSERT_TRUE(m_Client.QueryTable(kVersion, "nothing", "", {}, {}, m_Address, false));
    EXPECT_TRUE(Await(kIdDatabaseUnknownTable));
    ASSERT_TRUE(m_Client.QueryTable(kVersion, "nothing", "secret", {}, {}, m_Address, false));
    EXPECT_TRUE(Await(kIdDatabaseIncorrectPassword));

    // These addresses are only carried in the message and compared; the test connects to neither.
    SystemAddress master, facilitator;
    master.SetBinaryAddress("127.0.0.1");
    master.port = 23467;
    facilitator.SetBinaryAddress("127.0.0.1");
    facilitator.port = 50006;
    // Both are scripted before the query because they go out after the answer to the next request.
    // They are awaited below in the same order, redirect first.
    m_Server.ScriptRedirect(master, facilitator);
    m_Server.ScriptMessage("hello");
    // Registers the game type, without which the query would get the unknown-table answer.
    m_Server.AddRow("racing", {Cell::Numeric(0.0f), Cell::String("Race")});
    ASSERT_TRUE(Query("racing"));
    std::optional<Packet> redirect = Await(201);
    ASSERT_TRUE(redirect);
    BitStream stream(redirect->data.data(), redirect->data.size());
    stream.IgnoreBits(8);
    SystemAddress first, second;
    ASSERT_TRUE(stream.ReadSystemAddress(first) && stream.ReadSystemAddress(second));
    EXPECT_EQ(first, master);
    EXPECT_EQ(second, facilitator);
    std::optional<Packet> message = Await(202);
    ASSERT_TRUE(message);
    // The identifier, the text's length of 5 in four bytes, high byte first, then the text.
    EXPECT_EQ(message->data, (std::vector<uint8_t>{202, 0, 0, 0, 5, 'h', 'e', 'l', 'l', 'o'}));

    // Detached, the client sends nothing.
    m_Peer->DetachPlugin(&m_Client);
    EXPECT_FALSE(m_Client.QueryTable(kVersion, "racing", "", {}, {}, m_Address, false));
    // Attached again so that TearDown finds the plugin in place to detach.
    m_Peer->AttachPlugin(&m_Client);
}
} // namespace TableDatabaseTest

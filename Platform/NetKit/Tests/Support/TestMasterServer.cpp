/*
 * Plays a small master server on its own thread: it keeps one table per game type in memory and
 * answers update, remove and query requests. Serve polls the peer and passes each packet to
 * Handle, which records the request, changes or reads the tables and replies. Tests fill rows and
 * queue scripted messages from their own thread and read back copies, so tables, requests and
 * scripts are shared under m_Mutex. Scripted messages go out after the next readable request,
 * whatever its kind.
 */
#include "Platform/NetKit/Tests/Support/TestMasterServer.h"

#include <algorithm>

namespace NetKit
{
namespace
{
// These columns open every table in this order, and kOwnTypes matches them index by index. Handle
// relies on "Updates" being at index 3.
const char* const kOwnColumns[] = {"Row", "Sender address", "Sender port", "Updates"};
const CellType kOwnTypes[] = {CellType::kNumeric, CellType::kString, CellType::kNumeric, CellType::kNumeric};
const char kGuidColumn[] = "GUID";
} // namespace

// The order is the one in which AddRow expects its cells.
const std::vector<std::string>& TestMasterServer::HostColumns()
{
    static const std::vector<std::string> columns{"NAT", "Game name", "Connected players", "Player limit", "Password protected",
                                                  "IP address", "Port", "Comment", kGuidColumn};
    return columns;
}

TestMasterServer::TestMasterServer(Limits limits) : m_Peer(CreatePeer())
{
    // If startup fails, no thread is created and the object stays idle. The port is read before
    // the thread starts.
    if (!m_Peer->Startup(32, 1, 0, "127.0.0.1"))
        return;
    m_Port = m_Peer->GetInternalID().port;
    m_Thread = std::thread([this, limits] { Serve(limits); });
}

TestMasterServer::~TestMasterServer()
{
    {
        std::lock_guard lock(m_Mutex);
        m_Stop = true;
    }
    // The thread must have ended before the peer is shut down, as it uses the peer without holding
    // the lock. After a failed startup there is nothing to join.
    if (m_Thread.joinable())
        m_Thread.join();
    m_Peer->Shutdown(0);
}

// Ends when the lifetime is over, when the destructor sets m_Stop, or when enough requests are
// recorded. With a maximum of 1, the first request is still answered in full and the next pass
// returns.
void TestMasterServer::Serve(Limits limits)
{
    const auto end = std::chrono::steady_clock::now() + limits.lifetime;
    while (std::chrono::steady_clock::now() < end)
    {
        {
            // The lock is limited to this block because Handle takes the same mutex again.
            std::lock_guard lock(m_Mutex);
            if (m_Stop || m_Requests.size() >= limits.maximumRequests)
                return;
        }
        if (Packet* packet = m_Peer->ReceiveIgnoreRPC())
        {
            Handle(*packet);
            m_Peer->DeallocatePacket(packet);
            // Skips the sleep, so queued packets are handled one after another.
            continue;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Creates the table on first use with the four own columns. The caller must hold m_Mutex for as
// long as it uses the reference.
Table& TestMasterServer::TableFor(const std::string& gameType)
{
    Table& table = m_Tables[gameType];
    if (table.columns.empty())
    {
        for (size_t i = 0; i < std::size(kOwnColumns); ++i)
            table.columns.push_back({kOwnColumns[i], kOwnTypes[i]});
    }
    return table;
}

uint32_t TestMasterServer::AddRow(const std::string& gameType, std::vector<Cell> hostCells)
{
    std::lock_guard lock(m_Mutex);
    Table& table = TableFor(gameType);
    // Host columns are added only while the table has nothing but its own four, so the first row
    // with host cells fixes their number and types.
    if (table.columns.size() == std::size(kOwnColumns))
    {
        for (size_t i = 0; i < HostColumns().size() && i < hostCells.size(); ++i)
            table.columns.push_back({HostColumns()[i], hostCells[i].type});
    }
    Table::Row row;
    row.rowID = m_NextRowID++;
    row.cells = {Cell::Numeric(float(row.rowID)), Cell::String("127.0.0.1"), Cell::Numeric(0.0f), Cell::Numeric(0.0f)};
    for (Cell& cell : hostCells)
        row.cells.push_back(std::move(cell));
    // Keeps the row as wide as the table. After a first row with nine host cells the table has 13
    // columns, so a later row with two fills 6 cells and is padded to 13.
    row.cells.resize(table.columns.size());
    table.rows.push_back(std::move(row));
    return table.rows.back().rowID;
}

void TestMasterServer::ScriptRedirect(const SystemAddress& masterServer, const SystemAddress& facilitator)
{
    BitStream redirect;
    redirect.WriteU8(201);
    redirect.WriteSystemAddress(masterServer);
    redirect.WriteSystemAddress(facilitator);
    std::lock_guard lock(m_Mutex);
    m_Scripted.push_back(std::move(redirect));
}

void TestMasterServer::ScriptMessage(const std::string& text)
{
    BitStream message;
    message.WriteU8(202);
    message.WriteU32(uint32_t(text.size()));
    // The length goes first as 32 bits, so "hi" takes 1 + 4 + 2 = 7 bytes.
    message.WriteBytes(text.data(), text.size());
    std::lock_guard lock(m_Mutex);
    m_Scripted.push_back(std::move(message));
}

Table TestMasterServer::GetTable(const std::string& gameType) const
{
    std::lock_guard lock(m_Mutex);
    // Uses find because a lookup must not create the table; an unknown game type yields a table
    // without columns or rows.
    const auto found = m_Tables.find(gameType);
    return found != m_Tables.end() ? found->second : Table{};
}

std::vector<DatabaseRequest> TestMasterServer::GetRequests() const
{
    std::lock_guard lock(m_Mutex);
    return m_Requests;
}

void TestMasterServer::Reply(const BitStream& stream, const SystemAddress& to)
{
    m_Peer->Send(stream, kHighPriority, kReliableOrdered, 0, to, false);
}

void TestMasterServer::Handle(const Packet& packet)
{
    const uint8_t identifier = packet.Identifier();
    if (identifier != kIdDatabaseUpdateRow && identifier != kIdDatabaseRemoveRow && identifier != kIdDatabaseQueryRequest)
        return;
    BitStream stream(packet.data.data(), packet.data.size());
    DatabaseRequest request;
    // A request that cannot be read is neither recorded nor answered.
    if (!ReadDatabaseRequest(stream, request))
        return;
    std::lock_guard lock(m_Mutex);
    // Recorded before it is judged, so a request refused for its password also counts towards the
    // maximum and still releases the scripted messages.
    m_Requests.push_back(request);
    BitStream answer;
    if (!request.password.empty())
        answer.WriteU8(kIdDatabaseIncorrectPassword);
    else if (identifier == kIdDatabaseQueryRequest)
    {
        const auto found = m_Tables.find(request.table);
        if (found == m_Tables.end())
            answer.WriteU8(kIdDatabaseUnknownTable);
        else
        {
            answer.WriteU8(kIdDatabaseQueryReply);
            WriteTable(found->second, answer);
        }
    }
    else if (identifier == kIdDatabaseRemoveRow)
    {
        // Removal writes no answer, and an unknown table or row changes nothing.
        if (auto found = m_Tables.find(request.table); found != m_Tables.end())
            std::erase_if(found->second.rows, [&](const Table::Row& row) { return row.rowID == *request.rowID; });
    }
    else
    {
        Table& table = TableFor(request.table);
        // A request without a row ID matches no row and therefore adds one. So does an ID that is
        // not in the table, and the new row then gets a fresh number, not the one asked for.
        auto row = std::find_if(table.rows.begin(), table.rows.end(),
                                [&](const Table::Row& each) { return request.rowID && each.rowID == *request.rowID; });
        if (row == table.rows.end())
        {
            Table::Row added;
            added.rowID = m_NextRowID++;
            added.cells = {Cell::Numeric(float(added.rowID)), Cell::String(packet.systemAddress.ToString(false)),
                           Cell::Numeric(float(packet.systemAddress.port)), Cell::Numeric(0.0f)};
            table.rows.push_back(std::move(added));
            // push_back may move the rows, so the iterator is taken anew.
            row = table.rows.end() - 1;
        }
        // Returns the index of the named column and appends the column if it is new. Only the
        // table grows here; the rows have to be resized before the index is used.
        auto column = [&](const std::string& name, CellType type) {
            const auto at = std::find_if(table.columns.begin(), table.columns.end(), [&](const Table::Column& each) { return each.name == name; });
            if (at != table.columns.end())
                return size_t(at - table.columns.begin());
            table.columns.push_back({name, type});
            return table.columns.size() - 1;
        };
        for (const NamedCell& named : request.cells)
        {
            const size_t index = column(named.column, named.cell.type);
            row->cells.resize(table.columns.size());
            row->cells[index] = named.cell;
        }
        // Done after the request's cells, so the sender's real guid replaces any value the request
        // gave for this column.
        const size_t guid = column(kGuidColumn, CellType::kString);
        // Columns added by this request leave the other rows too short, so all are widened to
        // match.
        for (Table::Row& each : table.rows)
            each.cells.resize(table.columns.size());
        row->cells[guid] = Cell::String(packet.guid.ToString());
        row->cells[3] = Cell::Numeric(row->cells[3].numeric + 1.0f);
        answer.WriteU8(200);
        answer.WriteU32(row->rowID);
    }
    // The stream is still empty after a removal, and then no answer is sent.
    if (answer.GetNumberOfBitsUsed() != 0)
        Reply(answer, packet.systemAddress);
    for (const BitStream& scripted : m_Scripted)
        Reply(scripted, packet.systemAddress);
    // Each scripted message is sent once, to whoever made this request.
    m_Scripted.clear();
}
} // namespace NetKit

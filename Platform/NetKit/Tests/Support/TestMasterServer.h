#pragma once

// A master server for tests: a kit peer on 127.0.0.1 (an ephemeral port) served by a thread of
// its own, with one table per game type. Columns 0 to 3 are its own (row, sender address and
// port, update count); a registering client's cells follow in the order of its first update, and
// the registrant's GUID text comes right after them ("GUID", column 12 for the eight host cells).
// An update answers 200 with the row identifier; a query answers 78 with the table, or 79 for a
// game type no one registered; a request with a password answers 80. Scripted 201 redirects and
// 202 messages go out after the answer to the next request. The thread stops after the request
// limit or the lifetime, whichever comes first.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Platform/NetKit/NetKit.h"
#include "Platform/NetKit/TableDatabase.h"

namespace NetKit
{
class TestMasterServer
{
public:
    struct Limits
    {
        unsigned maximumRequests = 200;
        std::chrono::milliseconds lifetime{30000};
    };
    // The column names of a host row after the server's own four, GUID last.
    static const std::vector<std::string>& HostColumns();

    explicit TestMasterServer(Limits limits);
    TestMasterServer() : TestMasterServer(Limits{}) {}
    ~TestMasterServer();
    TestMasterServer(const TestMasterServer&) = delete;
    TestMasterServer& operator=(const TestMasterServer&) = delete;

    uint16_t Port() const { return m_Port; }
    // Appends a row of the host columns (4 onward) as given, however malformed; its identifier.
    uint32_t AddRow(const std::string& gameType, std::vector<Cell> hostCells);
    void ScriptRedirect(const SystemAddress& masterServer, const SystemAddress& facilitator);
    void ScriptMessage(const std::string& text);
    // A copy of the game type's table, empty when there is none.
    Table GetTable(const std::string& gameType) const;
    // Every request read, in arrival order.
    std::vector<DatabaseRequest> GetRequests() const;

private:
    void Serve(Limits limits);
    void Handle(const Packet& packet);
    Table& TableFor(const std::string& gameType);
    void Reply(const BitStream& stream, const SystemAddress& to);

    std::unique_ptr<Peer> m_Peer;
    uint16_t m_Port = 0;
    mutable std::mutex m_Mutex;
    std::map<std::string, Table> m_Tables;
    std::vector<DatabaseRequest> m_Requests;
    std::vector<BitStream> m_Scripted;
    uint32_t m_NextRowID = 1;
    bool m_Stop = false;
    std::thread m_Thread;
};
} // namespace NetKit

#pragma once

// The kit's table database: a client plug-in that asks a database server to update, remove and
// query rows of named tables, and the serialized table the query reply carries.
//
// Every request is [identifier][three protocol-version bytes][table][password] followed by its
// own fields; strings are compressed strings. A numeric cell travels as a float, a string cell as
// a compressed string, a binary cell as a u32 byte count and the bytes. The query reply (78) is
// followed by the serialized table: a u16 column count, each column's name and type byte, a u32
// row count, and per row its u32 identifier and, per column, a present bit and the value.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/NetKit/NetKit.h"

namespace NetKit
{
enum DatabaseMessageIdentifier : uint8_t
{
    kIdDatabaseQueryRequest = 75,
    kIdDatabaseUpdateRow = 76,
    kIdDatabaseRemoveRow = 77,
    kIdDatabaseQueryReply = 78,
    kIdDatabaseUnknownTable = 79,
    kIdDatabaseIncorrectPassword = 80,
};

enum class CellType : uint8_t
{
    kNumeric = 0,
    kString = 1,
    kBinary = 2,
};

struct Cell
{
    bool isEmpty = true;
    CellType type = CellType::kNumeric;
    float numeric = 0.0f;
    std::string text;
    std::vector<uint8_t> binary;

    static Cell Numeric(float value);
    static Cell String(std::string value);
    static Cell Binary(std::vector<uint8_t> value);
    bool operator==(const Cell& other) const = default;
};

struct NamedCell
{
    std::string column;
    Cell cell;
};

struct Table
{
    struct Column
    {
        std::string name;
        CellType type = CellType::kNumeric;
    };
    struct Row
    {
        uint32_t rowID = 0;
        // One per column; an empty cell for a column the row has no value in.
        std::vector<Cell> cells;
    };
    std::vector<Column> columns;
    std::vector<Row> rows;
};

// How an update treats the row identifier.
enum class RowUpdateMode : uint8_t
{
    kUpdateExisting = 0,
    kUpdateOrAdd = 1,
    kAdd = 2,
};

using ProtocolVersion = std::array<uint8_t, 3>;

// What one serialized table may cost the reader. An absent cell costs one bit on the wire and a
// whole Cell in memory, so a reply is bounded by its columns and by its cells (rows times
// columns, a row without columns counting as one), checked before anything is read.
struct TableLimits
{
    size_t columns = 64;
    size_t cells = size_t{1} << 16;
};

void WriteTable(const Table& table, BitStream& stream);
// False, with the table cleared, on truncated or inconsistent data (an unknown type, a cell of
// another type than its column, a count or length the stream cannot hold) or on a table past the
// limits; in that case `exceeded`, when given, says which limit it passed.
bool ReadTable(BitStream& stream, Table& table, const TableLimits& limits = {}, std::string* exceeded = nullptr);

// The requests as a database server reads them.
struct DatabaseRequest
{
    uint8_t identifier = 0;
    ProtocolVersion version{};
    std::string table;
    std::string password;
    // Update.
    RowUpdateMode mode = RowUpdateMode::kUpdateOrAdd;
    std::optional<uint32_t> rowID;
    std::vector<NamedCell> cells;
    // Query: no names for every column, no identifiers for every row.
    std::vector<std::string> columns;
    std::vector<uint32_t> rowIDs;
};
// False on a request too short for its fields or of another identifier.
bool ReadDatabaseRequest(BitStream& stream, DatabaseRequest& request);

// Attached to a peer, sends the requests from it; the replies reach the peer's caller.
class TableDatabaseClient : public Plugin
{
public:
    void OnAttach(Peer& peer) override { m_Peer = &peer; }
    void OnDetach(Peer&) override { m_Peer = nullptr; }
    bool IsAttached() const { return m_Peer != nullptr; }

    // False when detached or the peer refuses the send.
    bool UpdateRow(const ProtocolVersion& version, const std::string& table, const std::string& password, RowUpdateMode mode,
                   std::optional<uint32_t> rowID, const std::vector<NamedCell>& cells, const SystemAddress& target, bool broadcast);
    bool RemoveRow(const ProtocolVersion& version, const std::string& table, const std::string& password, uint32_t rowID,
                   const SystemAddress& target, bool broadcast);
    bool QueryTable(const ProtocolVersion& version, const std::string& table, const std::string& password,
                    const std::vector<std::string>& columns, const std::vector<uint32_t>& rowIDs, const SystemAddress& target,
                    bool broadcast);

private:
    bool SendRequest(const BitStream& request, const SystemAddress& target, bool broadcast);
    Peer* m_Peer = nullptr;
};
} // namespace NetKit

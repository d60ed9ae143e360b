/*
 * Turns table database requests and whole tables into bit streams and back. The three client calls
 * each build a request from the shared prefix plus their own fields and pass it to one send
 * helper, which needs the plug-in to be attached; ReadDatabaseRequest is their inverse on the
 * receiving end. WriteTable and ReadTable form a second pair for the reply's contents. Fields
 * carry no tags, so a change to the order or width of a write must be matched in its reader. Both
 * pairs share the same value encoding, which leaves presence and type to the surrounding code.
 */
#include "Platform/NetKit/TableDatabase.h"

#include <algorithm>

namespace NetKit
{
namespace
{
// ReadDatabaseRequest reads these four fields in the same order before it looks at the identifier,
// so all requests must start with them.
void Header(BitStream& stream, uint8_t identifier, const ProtocolVersion& version, const std::string& table, const std::string& password)
{
    stream.WriteU8(identifier);
    stream.WriteBytes(version.data(), version.size());
    stream.WriteCompressedString(table);
    stream.WriteCompressedString(password);
}

// Writes the bare value. The reader has to know the type already, from a type byte in an update or
// from the column in a table.
void WriteValue(const Cell& cell, BitStream& stream)
{
    switch (cell.type)
    {
        case CellType::kNumeric:
            stream.WriteFloat(cell.numeric);
            break;
        case CellType::kString:
            stream.WriteCompressedString(cell.text);
            break;
        case CellType::kBinary:
            stream.WriteU32(uint32_t(cell.binary.size()));
            if (!cell.binary.empty())
                stream.WriteBytes(cell.binary.data(), cell.binary.size());
            break;
    }
}

// kBinary is the highest cell type, so a byte of 3 or more is refused before the cast and cannot
// become a CellType without an enumerator. A type added after it has to move this bound.
bool ReadType(BitStream& stream, CellType& type)
{
    uint8_t value = 0;
    if (!stream.ReadU8(value) || value > uint8_t(CellType::kBinary))
        return false;
    type = CellType(value);
    return true;
}

// Resets the cell first, so nothing of an earlier value survives. On failure the cell may already
// be marked non-empty; the callers return without storing it.
bool ReadValue(BitStream& stream, CellType type, Cell& cell)
{
    cell = Cell{};
    cell.type = type;
    cell.isEmpty = false;
    switch (type)
    {
        case CellType::kNumeric:
            return stream.ReadFloat(cell.numeric);
        case CellType::kString:
            return stream.ReadCompressedString(cell.text);
        case CellType::kBinary:
        {
            uint32_t size = 0;
            // The byte count is compared with the bits left before the buffer is sized. A count of
            // 100 needs 800 unread bits; with fewer, the read fails without allocating for bytes
            // that are not there.
            if (!stream.ReadU32(size) || size_t{size} * 8 > stream.GetNumberOfUnreadBits())
                return false;
            cell.binary.resize(size);
            return size == 0 || stream.ReadBytes(cell.binary.data(), size);
        }
    }
    // Reached only by a type outside the enumerators, which ReadType refuses beforehand.
    return false;
}
} // namespace

Cell Cell::Numeric(float value)
{
    Cell cell;
    cell.isEmpty = false;
    cell.numeric = value;
    return cell;
}

Cell Cell::String(std::string value)
{
    Cell cell;
    cell.isEmpty = false;
    cell.type = CellType::kString;
    cell.text = std::move(value);
    return cell;
}

Cell Cell::Binary(std::vector<uint8_t> value)
{
    Cell cell;
    cell.isEmpty = false;
    cell.type = CellType::kBinary;
    cell.binary = std::move(value);
    return cell;
}

// The inverse of ReadTable. Each value is encoded by its cell's own type but decoded by its
// column's type, so the two must agree for the table to read back.
void WriteTable(const Table& table, BitStream& stream)
{
    stream.WriteU16(uint16_t(table.columns.size()));
    for (const Table::Column& column : table.columns)
    {
        stream.WriteCompressedString(column.name);
        stream.WriteU8(uint8_t(column.type));
    }
    stream.WriteU32(uint32_t(table.rows.size()));
    for (const Table::Row& row : table.rows)
    {
        stream.WriteU32(row.rowID);
        for (size_t i = 0; i < table.columns.size(); ++i)
        {
            // A row shorter than the column list gets absent bits for the rest, and cells past the
            // last column are not written. Each row thus yields exactly one present bit per
            // column, which is what the reader counts on.
            const bool present = i < row.cells.size() && !row.cells[i].isEmpty;
            stream.Write(present);
            if (present)
                WriteValue(row.cells[i], stream);
        }
    }
}

bool ReadTable(BitStream& stream, Table& table, const TableLimits& limits, std::string* exceeded)
{
    table = Table{};
    // The counts come from the sender: entries are read one by one, never reserved ahead.
    auto fail = [&] {
        // Columns and rows gathered before the failure are dropped, so a caller does not see half
        // a table.
        table = Table{};
        return false;
    };
    // Only the limit checks come through here. Truncated data goes straight to fail and leaves
    // `exceeded` untouched, which lets a caller tell the two apart.
    auto refuse = [&](const std::string& why) {
        if (exceeded != nullptr)
            *exceeded = why;
        return fail();
    };
    uint16_t columnCount = 0;
    if (!stream.ReadU16(columnCount))
        return fail();
    if (columnCount > limits.columns)
        return refuse("a table of " + std::to_string(columnCount) + " columns, more than the " + std::to_string(limits.columns) +
                      " one table may have");
    for (uint16_t i = 0; i < columnCount; ++i)
    {
        Table::Column column;
        if (!stream.ReadCompressedString(column.name) || !ReadType(stream, column.type))
            return fail();
        table.columns.push_back(std::move(column));
    }
    uint32_t rowCount = 0;
    if (!stream.ReadU32(rowCount))
        return fail();
    // The product is taken in 64 bits, where a 32-bit row count times a 16-bit column count cannot
    // overflow. Under the default limit of 65536 cells, 1000 rows of 40 columns (40000) pass and
    // 2000 rows (80000) are refused. Counting at least one column keeps the limit on rows when the
    // table has none.
    const uint64_t cellCount = uint64_t{rowCount} * std::max<uint64_t>(columnCount, 1);
    if (cellCount > limits.cells)
        return refuse("a table of " + std::to_string(rowCount) + " rows of " + std::to_string(columnCount) + " columns, more than the " +
                      std::to_string(limits.cells) + " cells one table may have");
    for (uint32_t r = 0; r < rowCount; ++r)
    {
        Table::Row row;
        if (!stream.ReadU32(row.rowID))
            return fail();
        for (const Table::Column& column : table.columns)
        {
            bool present = false;
            Cell cell;
            if (!stream.Read(present) || (present && !ReadValue(stream, column.type, cell)))
                return fail();
            // An absent cell is stored too, as a default empty Cell, so that cell i of a row still
            // belongs to column i. Its type stays kNumeric whatever the column's type.
            row.cells.push_back(std::move(cell));
        }
        table.rows.push_back(std::move(row));
    }
    return true;
}

// Resets the request, then fills it as it reads. After a false return it may hold the fields read
// so far, so its contents count only when the result is true.
bool ReadDatabaseRequest(BitStream& stream, DatabaseRequest& request)
{
    request = DatabaseRequest{};
    if (!stream.ReadU8(request.identifier) || !stream.ReadBytes(request.version.data(), request.version.size()) ||
        !stream.ReadCompressedString(request.table) || !stream.ReadCompressedString(request.password))
        return false;
    switch (request.identifier)
    {
        case kIdDatabaseUpdateRow:
        {
            uint8_t mode = 0, count = 0;
            bool hasRow = false;
            if (!stream.ReadU8(mode) || mode > uint8_t(RowUpdateMode::kAdd) || !stream.Read(hasRow))
                return false;
            request.mode = RowUpdateMode(mode);
            if (hasRow)
            {
                uint32_t rowID = 0;
                if (!stream.ReadU32(rowID))
                    return false;
                request.rowID = rowID;
            }
            if (!stream.ReadU8(count))
                return false;
            // The byte-sized index ends correctly even at the largest count: with 255 cells it
            // runs from 0 to 254 and stops on reaching 255.
            for (uint8_t i = 0; i < count; ++i)
            {
                NamedCell named;
                CellType type = CellType::kNumeric;
                // Unlike a table row, an update has no columns to take types from, so each cell
                // brings its own type byte.
                if (!stream.ReadCompressedString(named.column) || !ReadType(stream, type) || !ReadValue(stream, type, named.cell))
                    return false;
                request.cells.push_back(std::move(named));
            }
            return true;
        }
        case kIdDatabaseRemoveRow:
        {
            uint32_t rowID = 0;
            if (!stream.ReadU32(rowID))
                return false;
            request.rowID = rowID;
            return true;
        }
        case kIdDatabaseQueryRequest:
        {
            uint8_t columns = 0, filters = 0;
            uint32_t rows = 0;
            if (!stream.ReadU8(columns))
                return false;
            for (uint8_t i = 0; i < columns; ++i)
            {
                std::string name;
                if (!stream.ReadCompressedString(name))
                    return false;
                request.columns.push_back(std::move(name));
            }
            // Filters are not supported: a request with any is refused.
            if (!stream.ReadU8(filters) || filters != 0 || !stream.ReadU32(rows))
                return false;
            // The row count is not checked ahead. One larger than the data ends at the first
            // failed read, so the list holds no more identifiers than the stream carried.
            for (uint32_t i = 0; i < rows; ++i)
            {
                uint32_t rowID = 0;
                if (!stream.ReadU32(rowID))
                    return false;
                request.rowIDs.push_back(rowID);
            }
            return true;
        }
        // The reply identifiers, 78 to 80, also end here, since only requests are decoded.
        default:
            return false;
    }
}

bool TableDatabaseClient::UpdateRow(const ProtocolVersion& version, const std::string& table, const std::string& password,
                                    RowUpdateMode mode, std::optional<uint32_t> rowID, const std::vector<NamedCell>& cells,
                                    const SystemAddress& target, bool broadcast)
{
    BitStream request;
    Header(request, kIdDatabaseUpdateRow, version, table, password);
    request.WriteU8(uint8_t(mode));
    // This single bit tells the reader whether an identifier follows. It also shifts all later
    // fields off byte boundaries, so they must be read through the bit stream.
    request.Write(rowID.has_value());
    if (rowID)
        request.WriteU32(*rowID);
    request.WriteU8(uint8_t(cells.size()));
    // There is no present bit here: a cell marked empty is sent as the value it holds, and
    // ReadValue marks it non-empty on arrival.
    for (const NamedCell& named : cells)
    {
        request.WriteCompressedString(named.column);
        request.WriteU8(uint8_t(named.cell.type));
        WriteValue(named.cell, request);
    }
    return SendRequest(request, target, broadcast);
}

bool TableDatabaseClient::RemoveRow(const ProtocolVersion& version, const std::string& table, const std::string& password, uint32_t rowID,
                                    const SystemAddress& target, bool broadcast)
{
    BitStream request;
    Header(request, kIdDatabaseRemoveRow, version, table, password);
    request.WriteU32(rowID);
    return SendRequest(request, target, broadcast);
}

bool TableDatabaseClient::QueryTable(const ProtocolVersion& version, const std::string& table, const std::string& password,
                                     const std::vector<std::string>& columns, const std::vector<uint32_t>& rowIDs,
                                     const SystemAddress& target, bool broadcast)
{
    BitStream request;
    Header(request, kIdDatabaseQueryRequest, version, table, password);
    request.WriteU8(uint8_t(columns.size()));
    for (const std::string& column : columns)
        request.WriteCompressedString(column);
    // The filter count. ReadDatabaseRequest expects this byte between the column names and the row
    // count and refuses anything but zero.
    request.WriteU8(0);
    request.WriteU32(uint32_t(rowIDs.size()));
    for (uint32_t rowID : rowIDs)
        request.WriteU32(rowID);
    return SendRequest(request, target, broadcast);
}

// A detached client fails here before the peer is touched. True reports only what Send returned;
// the outcome of the request is not known at this point.
bool TableDatabaseClient::SendRequest(const BitStream& request, const SystemAddress& target, bool broadcast)
{
    return m_Peer != nullptr && m_Peer->Send(request, kHighPriority, kReliableOrdered, 0, target, broadcast);
}
} // namespace NetKit

/*
 * Collects events in memory, keeps them on disk and turns them into request bodies. A block is
 * saved as a folder named by its id, with the header in file "s" and one event per line in file
 * "e"; Load reads the same layout back. Events are reference counted, and the block gives up its
 * references in RemoveFirstEvents and ClearEvents. Sending works from the front: BuildRequestBody
 * takes the first events, and RemoveFirstEvents with the same count drops them while later ones
 * stay. The flagged count follows the events with odd numbers through each of these edits.
 */
#include "Runtime/Networking/CloudServices/DataBlock.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "Runtime/CoreServices/Files/File.h"
#include "Runtime/CoreServices/Files/FileSystemHandler.h"
#include "Runtime/CoreServices/Files/FileUtilities.h"
#include "Runtime/CoreServices/Files/PathNameUtility.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Utilities/GUID.h"
#include "Runtime/CoreServices/Utilities/SpookyHash.h"
#include "Runtime/Networking/CloudServices/CloudServiceFiles.h"
#include "Runtime/Networking/CloudServices/CloudServiceHandlerConfig.h"
#include "Runtime/Networking/CloudServices/JsonText.h"

namespace ZolvaEngine::CloudWebService
{
namespace
{
const uint64_t kBlockIdSeed = 0x12345678;

// Blocks made in the same second are told apart by this counter.
std::atomic<uint16_t> s_BlockCounter{0};

// "(N)text" with N decimal digits gives (N, text); anything else is the whole line, number 0.
void ParseEventLine(const std::string& line, std::string& text, uint32_t& number)
{
    number = 0;
    // The fallback result is set first, so each early return below yields the whole line with
    // number 0. For example, "(7)[1]" gives 7 and "[1]", while "(x)[1]" stays whole.
    text = line;
    if (line.size() < 3 || line[0] != '(')
        return;
    size_t close = line.find(')');
    if (close == std::string::npos || close == 1)
        return;
    uint64_t value = 0;
    for (size_t i = 1; i < close; ++i)
    {
        char c = line[i];
        if (c < '0' || c > '9')
            return;
        value = value * 10 + uint64_t(c - '0');
        // Checked after each digit, so value is at most UINT32_MAX before the next multiplication
        // and cannot overflow 64 bits.
        if (value > UINT32_MAX)
            return;
    }
    number = uint32_t(value);
    text = line.substr(close + 1);
}
} // namespace

DataBlockEvent* DataBlockEvent::Create(std::string text, uint32_t number)
{
    return ZOLVA_NEW(DataBlockEvent, kMemCloudService)(std::move(text), number);
}

void DataBlockEvent::Release()
{
    // Only the caller that takes the count from 1 to 0 deletes; acquire-release ordering makes the
    // other threads' earlier writes to the event visible to it.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        DataBlockEvent* self = this;
        ZOLVA_DELETE(self, kMemCloudService);
    }
}

DataBlock::~DataBlock()
{
    ClearEvents();
}

// Takes over the caller's reference. An odd number marks the event as flagged, so 3 raises the
// count and 2 does not. It leaves dirty alone because Load uses it too.
void DataBlock::AppendEvent(DataBlockEvent* event)
{
    m_Events.push_back(event);
    if ((event->GetNumber() & 1) != 0)
        ++m_FlaggedCount;
}

// Accepts an empty text: such an event still counts and carries its number but adds nothing to a
// request body. Line breaks are replaced because the saved file ends an event at '\n', and one
// left inside would split the event on Load.
bool DataBlock::AddEvent(std::string text, uint32_t number)
{
    if (text.size() > kMaxEventBytes || (!text.empty() && !IsJsonText(text)))
    {
        ErrorStringMsg("Cloud data block: event refused, it is %s", text.size() > kMaxEventBytes ? "too long" : "not one JSON text");
        return false;
    }
    // A JSON text holds line breaks only between its tokens, where a space means the same.
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
    AppendEvent(DataBlockEvent::Create(std::move(text), number));
    dirty = true;
    return true;
}

void DataBlock::ClearEvents()
{
    for (DataBlockEvent* event : m_Events)
        event->Release();
    m_Events.clear();
    m_FlaggedCount = 0;
}

void DataBlock::RemoveFirstEvents(size_t count)
{
    if (m_Events.empty())
        return;
    count = std::min(count, m_Events.size());
    for (size_t i = 0; i < count; ++i)
    {
        // The number is read before Release, which may free the event.
        if ((m_Events[i]->GetNumber() & 1) != 0)
            --m_FlaggedCount;
        m_Events[i]->Release();
    }
    m_Events.erase(m_Events.begin(), m_Events.begin() + std::ptrdiff_t(count));
    dirty = true;
}

bool DataBlock::Save()
{
    if (blockId.empty())
    {
        // The id is made once and then kept, so later saves overwrite the same folder. At second
        // 1700000000 with counter 7 the number is 170000000000007; the 16-bit counter stays below
        // 100000 and so never runs into the time digits.
        if (idNumber == 0)
        {
            creationTime = uint32_t(time(nullptr));
            counter = s_BlockCounter.fetch_add(1, std::memory_order_relaxed);
            idNumber = uint64_t(creationTime) * 100000 + counter;
        }
        uint64_t first = kBlockIdSeed, second = kBlockIdSeed;
        SpookyHash::Hash128(header.data(), header.size(), &first, &second);
        char id[48];
        // The low 32 bits of the header's hash follow the number as eight hex digits. The longest
        // result is 29 characters, well within the buffer.
        snprintf(id, sizeof(id), "%" PRIu64 ".%08x", idNumber, uint32_t(first));
        blockId = id;
    }
    std::string path = AppendPathName(folder, blockId);
    if (!EnsureDirectoryExists(path.c_str()))
        return false;

    std::string events;
    for (const DataBlockEvent* event : m_Events)
    {
        if (event->GetNumber() != 0)
            events += "(" + std::to_string(event->GetNumber()) + ")";
        events += event->GetText();
        events += '\n';
    }
    // A block without events writes neither file and returns false. On any failure dirty keeps its
    // value, since it is cleared only after both files are written.
    if (m_Events.empty() || !SaveCloudServiceFile(AppendPathName(path, "s"), header.data(), header.size()) ||
        !SaveCloudServiceFile(AppendPathName(path, "e"), events.data(), events.size()))
        return false;
    dirty = false;
    return true;
}

// Reads the events in chunks through the caller's buffer, which is only scratch space; a line may
// run across chunks. Setting blockId makes a later Save write back to the same folder. A false
// return can leave events already loaded in the block.
bool DataBlock::Load(const std::string& name, char* buffer, size_t bufferSize)
{
    blockId = name;
    std::string path = AppendPathName(folder, name);
    ClearEvents();
    if (buffer == nullptr || bufferSize == 0)
        return false;

    File events;
    if (!events.Open(AppendPathName(path, "e").c_str(), kFilePermissionRead))
        return false;
    std::string line;
    bool lineTooLong = false;
    size_t skipped = 0;
    uint64_t position = 0;
    while (position < kMaxSavedEventBytes)
    {
        uint64_t count = events.ReadAt(position, buffer, std::min<uint64_t>(bufferSize, kMaxSavedEventBytes - position));
        if (count == 0)
            break;
        position += count;
        for (uint64_t i = 0; i < count; ++i)
        {
            if (buffer[i] != '\n')
            {
                // The number prefix is at most 12 characters.
                lineTooLong = lineTooLong || line.size() >= kMaxEventBytes + 12;
                // An overlong line stops growing but is still followed to its '\n', which bounds
                // memory and lets the next event start cleanly.
                if (!lineTooLong)
                    line += buffer[i];
                continue;
            }
            // Blank lines are passed over without counting as skipped. Text after the last '\n'
            // never gets here, so an unfinished final line is not loaded.
            if (!line.empty() || lineTooLong)
            {
                std::string text;
                uint32_t number;
                ParseEventLine(line, text, number);
                if (lineTooLong || (!text.empty() && !IsJsonText(text)))
                    ++skipped;
                else
                    AppendEvent(DataBlockEvent::Create(std::move(text), number));
            }
            line.clear();
            lineTooLong = false;
        }
    }
    // Reading one more byte tells a file that ends exactly at the limit from one that goes on past
    // it. The buffer's contents are already used up by now.
    const bool cut = position >= kMaxSavedEventBytes && events.ReadAt(position, buffer, 1) != 0;
    events.Close();
    if (position == 0)
        return false;
    if (skipped != 0)
        WarningStringMsg("Cloud data block %s: %zu saved lines are not events and were skipped", name.c_str(), skipped);
    if (cut)
        WarningStringMsg("Cloud data block %s: only its first %zu bytes of events were read", name.c_str(), size_t(kMaxSavedEventBytes));

    // An empty header is what Save writes for a block without one.
    std::string headerPath = AppendPathName(path, "s");
    if (!IsFileCreated(headerPath.c_str()) || !ReadTextFile(header, headerPath.c_str()))
        return false;
    dirty = false;
    return true;
}

// Readies the block for reuse. With blockId empty and idNumber 0, the next Save makes a new id;
// folder is kept.
void DataBlock::Reset()
{
    blockId.clear();
    header.clear();
    ClearEvents();
    inFlight = false;
    dirty = false;
    keep = false;
    closed = false;
    flushRequested = false;
    idNumber = 0;
    creationTime = 0;
    counter = 0;
}

// Puts the header and event texts in unquoted, so they must already be JSON. With the default
// keys, header {"a":1} and events 1 and 2 give {"header":{"a":1},"events":[1,2]}. The flagged
// result covers just the events taken, including those with empty text.
std::string DataBlock::BuildRequestBody(size_t count, const CloudServiceHandlerConfig& config, uint32_t& flagged) const
{
    flagged = 0;
    std::string body = "{";
    if (!header.empty())
        body += "\"" + config.headerKey + "\":" + header + ",";
    body += "\"" + config.eventsKey + "\":[";
    bool first = true;
    for (size_t i = 0; i < count && i < m_Events.size(); ++i)
    {
        const DataBlockEvent& event = *m_Events[i];
        if ((event.GetNumber() & 1) != 0)
            ++flagged;
        if (event.GetText().empty())
            continue;
        // The comma depends on what was written, not on the index, because the leading events may
        // be empty and skipped.
        if (!first)
            body += ',';
        body += event.GetText();
        first = false;
    }
    body += "]}";
    return body;
}

// Depends on the body's bytes alone, so sending an identical body again gives the same id.
std::string DataBlockBodyId(const std::string& body)
{
    uint64_t first = 0, second = 0;
    SpookyHash::Hash128(body.data(), body.size(), &first, &second);
    Hash128 hash;
    memcpy(hash.bytes, &first, sizeof(first));
    memcpy(hash.bytes + sizeof(first), &second, sizeof(second));
    return Hash128ToHexString(hash);
}
} // namespace ZolvaEngine::CloudWebService

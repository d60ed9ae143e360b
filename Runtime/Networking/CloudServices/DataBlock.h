#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct CloudServiceHandlerConfig;

namespace ZolvaEngine::CloudWebService
{
class DataBlockStore;

// One collected event: a JSON text and an optional number (0 = none). Shared by reference count
// between a block and a request being built from it.
class DataBlockEvent
{
public:
    static DataBlockEvent* Create(std::string text, uint32_t number);
    DataBlockEvent(std::string text, uint32_t number) : m_Text(std::move(text)),
                                                        m_Number(number) {}
    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Frees the event when the last reference goes.
    void Release();

    const std::string& GetText() const { return m_Text; }
    uint32_t GetNumber() const { return m_Number; }

private:
    std::string m_Text;
    uint32_t m_Number;
    std::atomic<int32_t> m_RefCount{1};
};

// A header text and its events, collected until the block is closed, then saved in the data
// folder under its id ("s": the header, then "e": the events a line each) and posted. Every event
// is empty or one JSON text kept on one line, so it reloads as the same single event. The flags are
// raised by the main thread and read by the file-system queue; everything else belongs to the
// file-system queue once the block is handed to it.
class DataBlock
{
public:
    DataBlock() = default;
    ~DataBlock();
    DataBlock(const DataBlock&) = delete;
    DataBlock& operator=(const DataBlock&) = delete;

    enum : size_t
    {
        // The longest event text; longer ones are refused, and skipped when read back.
        kMaxEventBytes = 256 * 1024,
        // What reading a saved block takes at most of its events file.
        kMaxSavedEventBytes = 8 * 1024 * 1024,
    };

    // Adds an event: empty, or one JSON text (its line breaks, whitespace between tokens, become
    // spaces). Anything else, or a text longer than kMaxEventBytes, is refused with an error.
    bool AddEvent(std::string text, uint32_t number);
    size_t GetEventCount() const { return m_Events.size(); }
    const DataBlockEvent& GetEvent(size_t index) const { return *m_Events[index]; }
    uint32_t GetFlaggedCount() const { return m_FlaggedCount; }
    // Releases the first count events (all when fewer) and marks the block dirty when it had any.
    void RemoveFirstEvents(size_t count);

    // Writes "s", then "e", into the block's folder, each replaced whole, giving the block its id
    // first when it has none: a block whose "e" exists was saved completely.
    // False (the block stays dirty) when a write fails; a block without events cannot be saved.
    bool Save();
    // Reads the block saved under name into this one, reading "e" in pieces of the buffer's size.
    // Lines that are not events (too long, not JSON) are skipped, and reading stops after
    // kMaxSavedEventBytes, each logged. False when the buffer is empty, "e" is missing, empty or
    // unreadable, or "s" is missing.
    bool Load(const std::string& name, char* buffer, size_t bufferSize);
    // Back to an empty block: no id, header or events, every flag and number cleared.
    void Reset();

    // The posted document of the first count events (count ≤ events): the header member when the
    // header is not empty, then the events array of the texts that are not empty. flagged gets
    // the number of those events whose number has bit 0 set.
    std::string BuildRequestBody(size_t count, const CloudServiceHandlerConfig& config, uint32_t& flagged) const;

    std::string folder;
    std::string header;
    std::string blockId;
    DataBlockStore* owner = nullptr;

    std::atomic<bool> inFlight{false};
    std::atomic<bool> dirty{false};
    std::atomic<bool> keep{false};
    std::atomic<bool> closed{false};
    std::atomic<bool> flushRequested{false};

    uint64_t idNumber = 0;
    uint16_t slot = 0;
    uint32_t creationTime = 0;
    uint16_t counter = 0;

private:
    void ClearEvents();
    void AppendEvent(DataBlockEvent* event);

    std::vector<DataBlockEvent*> m_Events;
    uint32_t m_FlaggedCount = 0;
};

// The "data_block_id" of a request body: its 128-bit SpookyHash with both seeds 0, as 32
// lower-case hexadecimal digits in memory order.
std::string DataBlockBodyId(const std::string& body);
} // namespace ZolvaEngine::CloudWebService

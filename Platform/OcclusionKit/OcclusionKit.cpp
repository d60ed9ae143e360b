/*
 * Checks a block of baked cells, objects and gates, then reads it in place through pointers
 * computed from the header's offsets. Validation has to come first, because the later functions
 * index with the stored counts and cell numbers without testing them again. A query finds the
 * camera's cell, floods outward through the gates and marks reached cells as bits in the job's
 * buffer, then lists its share of the results from those bits. Merging ORs the bits of two
 * buffers, and box tests read them back together with the cell boxes of the data the buffer points
 * to.
 */
#include "Platform/OcclusionKit/OcclusionKit.h"

#include <cmath>
#include <cstring>

namespace
{
// The occlusion buffer: which data it was made for, then one bit per cell.
struct BufferHeader
{
    // A pointer, not a copy: OcclusionKitIsBoxVisible reads the cell boxes through it, so the data
    // block must stay at its address for as long as the buffer is tested.
    const OcclusionKitData* data;
    uint32_t cellCount;
    uint32_t reserved;
};
// An 8-byte pointer and two 4-byte counts make 16, the figure kOcclusionKitMaxCells subtracts.
// That leaves 67568 bytes, or 540544 cell bits. A build with 4-byte pointers stops here.
static_assert(sizeof(BufferHeader) == 16, "the cell bits start where kOcclusionKitMaxCells expects");

const OcclusionKitHeader& HeaderOf(const OcclusionKitData* data)
{
    return *reinterpret_cast<const OcclusionKitHeader*>(data);
}

// The offset counts bytes from the start of the block, not records.
template<class Record>
const Record* RecordsAt(const OcclusionKitData* data, uint32_t offset)
{
    return reinterpret_cast<const Record*>(reinterpret_cast<const uint8_t*>(data) + offset);
}

const OcclusionKitBox* Cells(const OcclusionKitData* data)
{
    return RecordsAt<OcclusionKitBox>(data, HeaderOf(data).cellOffset);
}

const OcclusionKitObject* Objects(const OcclusionKitData* data)
{
    return RecordsAt<OcclusionKitObject>(data, HeaderOf(data).objectOffset);
}

const OcclusionKitGate* Gates(const OcclusionKitData* data)
{
    return RecordsAt<OcclusionKitGate>(data, HeaderOf(data).gateOffset);
}

// The sum is done in 64 bits because a 32-bit one could wrap: 0x10000000 objects of 32 bytes come
// to 2^33, which would be 0 in 32 bits and seem to fit. An empty section still needs an aligned
// offset between the header's end and the block's end.
bool SectionFits(uint32_t offset, uint32_t count, size_t recordSize, size_t size)
{
    if (offset % 4 != 0 || offset < sizeof(OcclusionKitHeader))
        return false;
    const uint64_t end = uint64_t(offset) + uint64_t(count) * recordSize;
    return end <= size;
}

bool IsBoxValid(const OcclusionKitBox& box)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        // NaN compares false with everything, so the ordering test alone would let it through.
        // Equal min and max pass, which flat portals such as a door at x = 10 rely on.
        if (!std::isfinite(box.min[axis]) || !std::isfinite(box.max[axis]) || box.min[axis] > box.max[axis])
            return false;
    }
    return true;
}

// With no cells every index fails, so data holding objects or gates needs at least one cell.
bool IsCellValid(int32_t cell, uint32_t cellCount)
{
    return cell >= 0 && uint32_t(cell) < cellCount;
}

// Records are read by copying, so the bytes may sit at any alignment while they are checked.
template<class Record>
Record ReadRecord(const uint8_t* bytes, uint32_t offset, uint32_t index)
{
    Record record;
    std::memcpy(&record, bytes + offset + size_t(index) * sizeof(Record), sizeof(Record));
    return record;
}

// The comparisons are strict, so boxes that merely share a face, edge or corner overlap.
bool BoxesOverlap(const OcclusionKitBox& a, const OcclusionKitBox& b)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        if (a.max[axis] < b.min[axis] || b.max[axis] < a.min[axis])
            return false;
    }
    return true;
}

// Both ends are inclusive, so a point on a face shared by two cells lies in both.
bool ContainsPoint(const OcclusionKitBox& box, const float* point)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        if (point[axis] < box.min[axis] || point[axis] > box.max[axis])
            return false;
    }
    return true;
}

// Tests one plane at a time, so a box that no single plane rejects counts as seen even if it
// misses the volume the planes enclose. With no planes only the distance can reject it.
bool IsBoxSeen(const OcclusionKitCamera& camera, const OcclusionKitBox& box)
{
    for (int i = 0; i < camera.planeCount; ++i)
    {
        const float* plane = camera.planes[i];
        // The corner furthest along the plane's normal: when even it lies outside, all do.
        float distance = plane[3];
        // Takes max where the normal's component is positive and min where it is negative. For the
        // plane (1, 0, 0, -5) and a box from x = 4 to 6 this gives 6 - 5 = 1, so the box is seen
        // although part of it lies behind.
        for (int axis = 0; axis < 3; ++axis)
            distance += plane[axis] * (plane[axis] >= 0.0f ? box.max[axis] : box.min[axis]);
        if (distance < 0.0f)
            return false;
    }
    if (camera.maxDistance <= 0.0f)
        return true;
    // Squared distance from the camera to the nearest point of the box, where an axis on which the
    // camera lies within the box adds 0. From (5, 5, 5) to a portal at x = 20 spanning y and z 2
    // to 8 it is 15 * 15 = 225, beyond a limit of 12 (144).
    float squared = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float p = camera.position[axis];
        const float d = p < box.min[axis] ? box.min[axis] - p : (p > box.max[axis] ? p - box.max[axis] : 0.0f);
        squared += d * d;
    }
    return squared <= camera.maxDistance * camera.maxDistance;
}

uint8_t* CellBits(uint8_t* buffer)
{
    return buffer + sizeof(BufferHeader);
}

const uint8_t* CellBits(const uint8_t* buffer)
{
    return buffer + sizeof(BufferHeader);
}

// Index 10 is byte 1, mask 4. Gate states and reached cells share this layout.
bool TestBit(const uint8_t* bits, int index)
{
    return (bits[index >> 3] & (1u << (index & 7))) != 0;
}

void SetBit(uint8_t* bits, int index)
{
    bits[index >> 3] = uint8_t(bits[index >> 3] | (1u << (index & 7)));
}

// One job's end is computed by the same formula as the next job's begin, so the shares cover the
// range without gap or overlap. Three items over two jobs give [0, 1) and [1, 3); with more jobs
// than items some shares are empty. jobCount must not be 0, and the product is 64-bit so a large
// count cannot overflow it.
void ShareOf(int count, int jobIndex, int jobCount, int& begin, int& end)
{
    begin = int(int64_t(count) * jobIndex / jobCount);
    end = int(int64_t(count) * (jobIndex + 1) / jobCount);
}
} // namespace

OcclusionKitLoadStatus OcclusionKitValidate(const void* bytes, size_t size)
{
    // Two words are enough to judge magic and version, so an older block is reported as deprecated
    // even when it is shorter than the current header.
    if (bytes == nullptr || size < 2 * sizeof(uint32_t))
        return kOcclusionKitInvalid;
    const uint8_t* raw = static_cast<const uint8_t*>(bytes);
    uint32_t magic = 0;
    uint32_t version = 0;
    std::memcpy(&magic, raw, sizeof(magic));
    std::memcpy(&version, raw + sizeof(magic), sizeof(version));
    if (magic != kOcclusionKitMagic)
        return kOcclusionKitInvalid;
    if (version > 0 && version < kOcclusionKitVersion)
        return kOcclusionKitDeprecated;
    if (version != kOcclusionKitVersion || size < sizeof(OcclusionKitHeader))
        return kOcclusionKitInvalid;

    OcclusionKitHeader header;
    std::memcpy(&header, raw, sizeof(header));
    // The size must match exactly, so trailing bytes are refused too. The cell limit matters
    // beyond this function: the buffer is cleared and marked by cell count with no further bounds
    // check.
    if (header.totalSize != size || header.cellCount > kOcclusionKitMaxCells ||
        !SectionFits(header.cellOffset, header.cellCount, sizeof(OcclusionKitBox), size) ||
        !SectionFits(header.objectOffset, header.objectCount, sizeof(OcclusionKitObject), size) ||
        !SectionFits(header.gateOffset, header.gateCount, sizeof(OcclusionKitGate), size))
        return kOcclusionKitInvalid;
    // Object and gate numbers travel as int32 through the engine.
    if (header.objectCount > 0x7FFFFFFFu - header.gateCount)
        return kOcclusionKitInvalid;

    // The record loops rely on the section checks above, which keep each read inside the block.
    for (uint32_t i = 0; i < header.cellCount; ++i)
    {
        if (!IsBoxValid(ReadRecord<OcclusionKitBox>(raw, header.cellOffset, i)))
            return kOcclusionKitInvalid;
    }
    for (uint32_t i = 0; i < header.objectCount; ++i)
    {
        const OcclusionKitObject object = ReadRecord<OcclusionKitObject>(raw, header.objectOffset, i);
        if (!IsBoxValid(object.box) || !IsCellValid(object.cell, header.cellCount))
            return kOcclusionKitInvalid;
    }
    for (uint32_t i = 0; i < header.gateCount; ++i)
    {
        const OcclusionKitGate gate = ReadRecord<OcclusionKitGate>(raw, header.gateOffset, i);
        // A gate may name the same cell twice; the walk then finds that cell already reached and
        // skips it.
        if (!IsBoxValid(gate.portal) || !IsCellValid(gate.cells[0], header.cellCount) ||
            !IsCellValid(gate.cells[1], header.cellCount))
            return kOcclusionKitInvalid;
    }
    return kOcclusionKitLoaded;
}

const OcclusionKitData* OcclusionKitAsData(const void* block)
{
    return static_cast<const OcclusionKitData*>(block);
}

size_t OcclusionKitGetSize(const OcclusionKitData* data)
{
    return HeaderOf(data).totalSize;
}

int OcclusionKitGetCellCount(const OcclusionKitData* data)
{
    return int(HeaderOf(data).cellCount);
}

int OcclusionKitGetObjectCount(const OcclusionKitData* data)
{
    return int(HeaderOf(data).objectCount);
}

// The object number is not checked and must lie from 0 to the object count less one.
int OcclusionKitGetObjectUserId(const OcclusionKitData* data, int object)
{
    return Objects(data)[object].userId;
}

int OcclusionKitGetGateCount(const OcclusionKitData* data)
{
    return int(HeaderOf(data).gateCount);
}

int OcclusionKitGetGateUserId(const OcclusionKitData* data, int gate)
{
    return Gates(data)[gate].userId;
}

// Rounds up to whole bytes: 0 gates need 0, 8 need 1 and 9 need 2.
size_t OcclusionKitGetGateStateSize(const OcclusionKitData* data)
{
    return (size_t(HeaderOf(data).gateCount) + 7) / 8;
}

// Rewrites a byte shared by eight gates, so threads changing gates of the same byte must take
// turns.
void OcclusionKitSetGateOpen(uint8_t* states, int gate, bool open)
{
    const uint8_t bit = uint8_t(1u << (gate & 7));
    states[gate >> 3] = open ? uint8_t(states[gate >> 3] | bit) : uint8_t(states[gate >> 3] & ~bit);
}

bool OcclusionKitIsGateOpen(const uint8_t* states, int gate)
{
    return TestBit(states, gate);
}

void OcclusionKitInitBuffer(uint8_t* buffer, const OcclusionKitData* data)
{
    BufferHeader header{data, HeaderOf(data).cellCount, 0};
    std::memcpy(buffer, &header, sizeof(header));
    // Clears only the bytes that hold this data's cells; the rest of the buffer keeps its old
    // contents and is not read.
    std::memset(CellBits(buffer), 0, (size_t(header.cellCount) + 7) / 8);
}

OcclusionKitResult OcclusionKitQueryPortals(const OcclusionKitData* data, const uint8_t* gateStates,
                                            const OcclusionKitCamera& camera, uint32_t flags, int jobIndex, int jobCount,
                                            OcclusionKitQueryOutput& output)
{
    // Counts and buffer are reset before anything can fail, so an early return leaves an empty
    // result. It also wipes earlier bits, so merging has to follow the queries.
    output.objectCount = 0;
    output.cellCount = 0;
    OcclusionKitInitBuffer(output.buffer, data);
    const OcclusionKitHeader& header = HeaderOf(data);
    const OcclusionKitBox* cells = Cells(data);
    int start = -1;
    // The lowest-numbered cell wins when the camera stands on a shared face.
    for (uint32_t i = 0; i < header.cellCount && start == -1; ++i)
    {
        if (ContainsPoint(cells[i], camera.position))
            start = int(i);
    }
    if (start == -1)
        return kOcclusionKitOutsideCells;

    // Breadth-first over the cells, the buffer's bits marking those reached; the cell list has
    // room for every cell, so it serves as the queue before it is cut to this job's share.
    uint8_t* reached = CellBits(output.buffer);
    int32_t* queue = output.cells;
    int queueEnd = 0;
    SetBit(reached, start);
    queue[queueEnd++] = start;
    const OcclusionKitGate* gates = Gates(data);
    for (int head = 0; head < queueEnd; ++head)
    {
        const int cell = queue[head];
        // Scans the whole gate list for each reached cell, so the cost grows with reached cells
        // times gates.
        for (uint32_t g = 0; g < header.gateCount; ++g)
        {
            const OcclusionKitGate& gate = gates[g];
            if (gate.cells[0] != cell && gate.cells[1] != cell)
                continue;
            // Gates work in both directions.
            const int other = gate.cells[0] == cell ? gate.cells[1] : gate.cells[0];
            // The bit tests come before the costlier box test. Each portal is tested against the
            // full camera; the view is not narrowed by portals already passed.
            if (TestBit(reached, other) || (gateStates != nullptr && !TestBit(gateStates, int(g))) ||
                !IsBoxSeen(camera, gate.portal))
                continue;
            // Marked when queued, not when visited, so a cell enters the queue at most once and
            // the queue cannot outgrow the cell list.
            SetBit(reached, other);
            queue[queueEnd++] = other;
        }
    }

    int begin = 0;
    int end = 0;
    ShareOf(int(header.cellCount), jobIndex, jobCount, begin, end);
    // Overwrites the queue, which is finished with, and reads the bits instead. The list therefore
    // comes out in ascending cell order, not in the order of the walk.
    for (int cell = begin; cell < end; ++cell)
    {
        if (TestBit(reached, cell))
            output.cells[output.cellCount++] = cell;
    }
    if ((flags & kOcclusionKitQueryObjects) == 0)
        return kOcclusionKitOk;
    const OcclusionKitObject* objects = Objects(data);
    ShareOf(int(header.objectCount), jobIndex, jobCount, begin, end);
    for (int i = begin; i < end; ++i)
    {
        // The list holds object indices, not user ids. An object in an unreached cell is dropped
        // even if its own box is in view.
        if (TestBit(reached, objects[i].cell) && IsBoxSeen(camera, objects[i].box))
            output.objects[output.objectCount++] = i;
    }
    return kOcclusionKitOk;
}

void OcclusionKitMergeBuffer(uint8_t* target, const uint8_t* source)
{
    // The length comes from the target's header and the source's header is not read, so the target
    // must have been initialised.
    BufferHeader header;
    std::memcpy(&header, target, sizeof(header));
    uint8_t* bits = CellBits(target);
    const uint8_t* sourceBits = CellBits(source);
    for (size_t i = 0; i < (size_t(header.cellCount) + 7) / 8; ++i)
        bits[i] = uint8_t(bits[i] | sourceBits[i]);
}

// No camera is involved: a box behind the viewer still counts if it touches a reached cell, and
// one that meets no cell is hidden.
bool OcclusionKitIsBoxVisible(const uint8_t* buffer, const OcclusionKitBox& box)
{
    BufferHeader header;
    std::memcpy(&header, buffer, sizeof(header));
    const OcclusionKitBox* cells = Cells(header.data);
    const uint8_t* reached = CellBits(buffer);
    for (uint32_t i = 0; i < header.cellCount; ++i)
    {
        if (TestBit(reached, int(i)) && BoxesOverlap(cells[i], box))
            return true;
    }
    return false;
}

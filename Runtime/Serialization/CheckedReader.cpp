/*
 * Reads fields by name from data laid out by a stored type tree, which may differ from what the
 * calling code expects. BeginTransfer finds the stored child, pushes a record with its byte
 * position and tells the caller whether the value can be read, needs conversion or is absent;
 * EndTransfer pops that record. BeginArrayTransfer adds an array record, through which repeated
 * element transfers step from one element to the next. SkipNode computes positions by walking over
 * stored nodes, and array counts are checked against the object's data end before they are used.
 */
#include "Runtime/Serialization/CheckedReader.h"

#include <cstring>
#include <limits>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/Serialization/RenamedFieldRegistry.h"
#include "Runtime/Serialization/TypeConverterRegistry.h"

namespace
{
// Larger than a real element index, so the cachedIndex <= index test fails and a new array is
// walked from its first element.
const int32_t kNoCachedElement = 0x7fffffff;

bool NameIs(const TypeTreeIterator& node, const char* name)
{
    const char* stored = node.GetName();
    return stored != nullptr && strcmp(stored, name) == 0;
}

// A negative size other than -1 is as unknown as -1.
bool HasFixedSize(const TypeTreeNode& node)
{
    return node.m_ByteSize >= 0 && !(node.m_MetaFlag & TransferMetaFlags::HasAlignedContent);
}

// Only such a node may be addressed as plain bytes: no alignment inside it or after it.
bool IsPlainFixedSize(const TypeTreeNode& node)
{
    return HasFixedSize(node) && !(node.m_MetaFlag & TransferMetaFlags::AlignAfter);
}

// True when an element cannot be located as index times m_ByteSize, so the elements before it have
// to be walked.
bool HasVariableElements(const TypeTreeNode& element)
{
    return element.m_ByteSize < 0 || (element.m_MetaFlag & (TransferMetaFlags::AlignAfter | TransferMetaFlags::HasAlignedContent));
}

bool SameNode(const TypeTreeIterator& a, const TypeTreeIterator& b)
{
    return a.GetTree() == b.GetTree() && a.GetNodeIndex() == b.GetNodeIndex();
}

// Rounds up to a multiple of four: 13 becomes 16, and 16 stays. The absolute position is aligned,
// not the offset inside the object.
size_t AlignPosition(size_t position)
{
    return (position + 3) & ~size_t(3);
}
} // namespace

CheckedReader::CheckedReader(const TypeTreeIterator& storedRoot, size_t dataStart, size_t dataSize, uint32_t flags,
                             MemLabelId label)
    : TransferBase(flags),
      m_MemLabel(label),
      m_DataStart(dataStart),
      m_DataSize(dataSize),
      m_Root(storedRoot)
{
}

// The scan starts at the first child, whose bytes begin where the node's own do. Version 1 is
// assumed until SetVersion is called.
void CheckedReader::PushRecord(const TypeTreeIterator& node, const char* expectedTypeName, size_t position)
{
    m_Records.push_back(PositionRecord{node, expectedTypeName, position, 1, position, node.FirstChild()});
}

// Each result other than kNotFound leaves a record pushed, which the caller has to pop with
// EndTransfer.
int CheckedReader::BeginTransfer(const char* name, const char* typeName, ConversionFunction* converter, bool composite)
{
    if (converter != nullptr)
        *converter = nullptr;
    m_DidReadLastProperty = false;

    // The outermost transfer opens the root. A different root name is only logged, and reading
    // goes on with the stored root.
    if (m_Records.empty())
    {
        if (!NameIs(m_Root, name))
            ErrorString("name != m_OldBaseType.Name ()");
        PushRecord(m_Root, typeName, m_DataStart);
        return kMatched;
    }

    PositionRecord& parent = m_Records.back();
    TypeTreeIterator match;
    size_t position;
    if (!FindChild(parent, name, match, position))
        return kNotFound;
    // The scan rests on the found child, not behind it, so asking for the same child again matches
    // at once, as array elements do. It is saved before ElementPosition runs, because element
    // indices count from the first element's position.
    parent.scanChild = match;
    parent.scanPosition = position;
    // An array's first child is its size, which is not an element and must not advance the element
    // index.
    if (parent.node.GetNode()->m_IsArray && !SameNode(match, parent.node.FirstChild()))
        position = ElementPosition(match, position);

    PushRecord(match, typeName, position);
    const TypeTreeNode& node = *match.GetNode();
    const char* storedTypeName = match.GetTypeName();
    if (composite || (storedTypeName != nullptr && strcmp(storedTypeName, typeName) == 0))
        return IsPlainFixedSize(node) ? kMatchedFixedSize : kMatched;
    // The result is kNeedsConversion even if no converter was found, so callers have to test the
    // pointer before calling it.
    if (converter != nullptr)
        *converter = FindTypeConverter(storedTypeName, typeName);
    return kNeedsConversion;
}

void CheckedReader::EndTransfer()
{
    if (!m_Records.empty())
        m_Records.pop_back();
    // BeginTransfer clears this flag, so after a field that was not found it remains false.
    m_DidReadLastProperty = true;
}

// Fields stored in the order the code asks for them are found by the fast scan, one comparison
// each; only a miss rescans from the first child, where older names are accepted too.
bool CheckedReader::FindChild(const PositionRecord& parent, const char* name, TypeTreeIterator& match, size_t& position)
{
    size_t scan = parent.scanPosition;
    for (TypeTreeIterator child = parent.scanChild; !child.IsNull(); child = child.NextSibling())
    {
        if (NameIs(child, name))
        {
            match = child;
            position = scan;
            return true;
        }
        // Child and scan position must advance together, or a match would be paired with another
        // field's bytes.
        SkipNode(child, scan);
    }

    const RenamedFieldRegistry::NameSet* olderNames =
        RenamedFieldRegistry::Find(GetRenamedFieldRegistry(), parent.expectedTypeName, name);
    // Reached also when fields are asked for out of order: with a, b, c stored and b just read, a
    // request for a runs past c and is found here.
    scan = parent.position;
    for (TypeTreeIterator child = parent.node.FirstChild(); !child.IsNull(); child = child.NextSibling())
    {
        const char* childName = child.GetName();
        if (childName != nullptr &&
            (strcmp(childName, name) == 0 || (olderNames != nullptr && olderNames->count(childName) != 0)))
        {
            match = child;
            position = scan;
            return true;
        }
        SkipNode(child, scan);
    }
    return false;
}

// Locates the current element of the innermost open array, then advances its index, so each
// element transfer moves one element on. For fixed-size elements this is a multiplication: element
// 3 of 12-byte elements starting at 100 lies at 136.
size_t CheckedReader::ElementPosition(const TypeTreeIterator& element, size_t firstPosition)
{
    ArrayRecord* array = m_Arrays.empty() ? nullptr : &m_Arrays.back();
    int32_t index = array != nullptr ? array->elementIndex : 0;
    const TypeTreeNode& node = *element.GetNode();
    size_t position;
    if (HasVariableElements(node))
    {
        int32_t reached = 0;
        position = firstPosition;
        // Walking resumes from the last located element, so going from element 4 to 5 skips one
        // element instead of five.
        if (array != nullptr && array->cachedIndex <= index)
        {
            reached = array->cachedIndex;
            position = array->cachedPosition;
        }
        size_t dataEnd = m_DataStart + m_DataSize;
        for (; reached < index && position <= dataEnd; ++reached)
            SkipNode(element, position);
        if (array != nullptr)
        {
            // Stored even if the walk stopped early: the position is then past the data end, and
            // later elements stay there too.
            array->cachedIndex = index;
            array->cachedPosition = position;
        }
    }
    else
        position = firstPosition + size_t(index) * size_t(node.m_ByteSize);
    if (array != nullptr)
        ++array->elementIndex;
    return position;
}

// Computes a lower bound for the bytes a node occupies, remembered per node index with -1 for not
// yet known. Padding is not counted, and an array counts only its 4-byte size, since it may be
// empty. A structure holding a 4-byte integer and an array gives 8.
uint64_t CheckedReader::MinimumBytes(const TypeTreeIterator& node)
{
    const TypeTree* tree = node.GetTree();
    if (m_MinimumBytes.size() != tree->GetNodes().size())
        m_MinimumBytes.assign(tree->GetNodes().size(), -1);
    // This reference survives the recursion below because children belong to the same tree, so the
    // table is not resized meanwhile.
    int64_t& cached = m_MinimumBytes[node.GetNodeIndex()];
    if (cached >= 0)
        return uint64_t(cached);
    const TypeTreeNode& stored = *node.GetNode();
    uint64_t bytes = 0;
    if (HasFixedSize(stored))
        bytes = uint64_t(stored.m_ByteSize);
    else if (stored.m_IsArray)
        bytes = 4;
    else
    {
        for (TypeTreeIterator child = node.FirstChild(); !child.IsNull(); child = child.NextSibling())
            bytes += MinimumBytes(child);
    }
    cached = int64_t(bytes);
    return bytes;
}

void CheckedReader::ReportBadCount(size_t position)
{
    // No file can hold this many bytes, so the bounds check fails and marks the cache reader as
    // out of bounds.
    m_Cache.CheckBounds(position, std::numeric_limits<uint64_t>::max());
}

// elementsStart is set even when the answer is false; BeginArrayTransfer reports the bad count at
// that position.
bool CheckedReader::ArrayCountFits(const TypeTreeIterator& arrayNode, size_t position, int32_t count, size_t& elementsStart)
{
    TypeTreeIterator sizeNode = arrayNode.FirstChild();
    TypeTreeIterator element = sizeNode.IsNull() ? TypeTreeIterator() : sizeNode.NextSibling();
    elementsStart = position;
    if (!sizeNode.IsNull())
        SkipNode(sizeNode, elementsStart);
    if (count < 0)
        return false;
    // Elements that occupy no bytes are still counted as one, so that a count never sizes a
    // container beyond the bytes that could describe it.
    uint64_t minimum = element.IsNull() ? 1 : MinimumBytes(element);
    if (minimum == 0)
        minimum = 1;
    size_t dataEnd = m_DataStart + m_DataSize;
    // The first test keeps dataEnd - elementsStart from wrapping, and the product is formed in 64
    // bits. With 40 bytes left and 4-byte elements, a count of 10 passes and 11 fails.
    return elementsStart <= dataEnd && uint64_t(count) * minimum <= uint64_t(dataEnd - elementsStart);
}

// On true, the array stays open and needs EndArrayTransfer; on false, nothing is left open.
bool CheckedReader::BeginArrayTransfer(const char* name, const char* typeName, int32_t& count)
{
    if (BeginTransfer(name, typeName, nullptr, true) == kNotFound)
        return false;
    PositionRecord& arrayRecord = m_Records.back();

    // Starts from the caller's count, which therefore stands when the size is missing or cannot be
    // converted.
    int32_t storedCount = count;
    ConversionFunction converter = nullptr;
    int result = BeginTransfer("size", "int", &converter, false);
    if (result > 0)
        ReadStoredValue(storedCount);
    else if (result == kNeedsConversion && converter != nullptr)
        converter(&storedCount, *this);
    if (result != kNotFound)
        EndTransfer();

    size_t elementsStart;
    if (result != kNotFound && !ArrayCountFits(arrayRecord.node, arrayRecord.position, storedCount, elementsStart))
    {
        ReportBadCount(elementsStart);
        EndTransfer();
        return false;
    }
    count = storedCount;
    // Pushed only now because locating the array itself may still need the enclosing array's
    // record, as with an array inside an array.
    m_Arrays.push_back(ArrayRecord{0, 0, kNoCachedElement});
    return true;
}

void CheckedReader::EndArrayTransfer()
{
    if (!m_Arrays.empty())
        m_Arrays.pop_back();
    EndTransfer();
}

// Moves position past one stored node, reading nothing but array counts. Five one-byte elements at
// position 100 take 4 bytes of count and 5 of data, giving 109, or 112 when the node is aligned
// afterwards.
void CheckedReader::SkipNode(const TypeTreeIterator& node, size_t& position)
{
    const TypeTreeNode& stored = *node.GetNode();
    size_t dataEnd = m_DataStart + m_DataSize;
    if (HasFixedSize(stored))
        position += size_t(stored.m_ByteSize);
    else if (stored.m_IsArray)
    {
        int32_t count = 0;
        // Also moves the cache's read position, so code that reads after a skip has to seek first.
        // A refused read leaves count at 0, and the array is passed over as empty.
        m_Cache.ReadAt(count, position);
        if (m_Flags & TransferFlags::SwapEndian)
            count = SwapEndianBytes(count);
        position += 4;
        TypeTreeIterator sizeNode = node.FirstChild();
        TypeTreeIterator element = sizeNode.IsNull() ? TypeTreeIterator() : sizeNode.NextSibling();
        if (!element.IsNull() && count != 0)
        {
            uint64_t minimum = MinimumBytes(element);
            uint64_t left = position <= dataEnd ? dataEnd - position : 0;
            // Here the minimum may be 0, unlike in ArrayCountFits, so a large count of elements
            // without bytes gets through and is handled by the steps below.
            if (count < 0 || uint64_t(count) * minimum > left)
            {
                // A count the object's bytes cannot hold: every later position lies past the end.
                ReportBadCount(position);
                position = dataEnd + 1;
                return;
            }
            if (HasVariableElements(*element.GetNode()))
            {
                // Elements without bytes only move the position by their alignment, which a
                // second element cannot move further.
                int32_t steps = minimum == 0 ? 1 : count;
                for (int32_t i = 0; i < steps && position <= dataEnd; ++i)
                    SkipNode(element, position);
            }
            else
                position += size_t(count) * size_t(element.GetNode()->m_ByteSize);
        }
    }
    else
    {
        // Stopping past the data end lets a bad count deep inside end the outer walks as well.
        for (TypeTreeIterator child = node.FirstChild(); !child.IsNull() && position <= dataEnd; child = child.NextSibling())
            SkipNode(child, position);
    }
    if (stored.m_MetaFlag & TransferMetaFlags::AlignAfter)
        position = AlignPosition(position);
}

// Applies to the innermost open record only, so it must be called between that type's begin and
// end.
void CheckedReader::SetVersion(int version)
{
    if (!m_Records.empty())
        m_Records.back().expectedVersion = version;
}

bool CheckedReader::IsCurrentVersion() const
{
    // Compared as a signed 16-bit number, so stored bits 0xffff count as -1. With no record open,
    // this and the two checks below answer false.
    return !m_Records.empty() && int16_t(m_Records.back().node.GetNode()->m_Version) == m_Records.back().expectedVersion;
}

bool CheckedReader::IsOldVersion(int version) const
{
    return !m_Records.empty() && int16_t(m_Records.back().node.GetNode()->m_Version) == version;
}

bool CheckedReader::IsVersionSmallerOrEqual(int version) const
{
    return !m_Records.empty() && int16_t(m_Records.back().node.GetNode()->m_Version) <= version;
}

void CheckedReader::OverrideTypeName(const char* typeName)
{
    if (!m_Records.empty())
        m_Records.back().expectedTypeName = typeName;
}

// Only notes where the bytes start and closes the array again. TransferTypelessDataBytes reads
// them later, so it must run before another header replaces m_TypelessDataPosition.
void CheckedReader::TransferTypelessDataHeader(uint32_t& byteCount, const char* name, uint32_t)
{
    byteCount = 0;
    int32_t count = 0;
    if (!BeginArrayTransfer(name, "TypelessData", count))
        return;
    size_t start;
    const PositionRecord& record = m_Records.back();
    // Called just for the start position; BeginArrayTransfer has already checked the count.
    ArrayCountFits(record.node, record.position, count, start);
    m_TypelessDataPosition = start;
    byteCount = count > 0 ? uint32_t(count) : 0;
    EndArrayTransfer();
}

void CheckedReader::TransferTypelessDataBytes(uint32_t byteCount, void* buffer)
{
    if (buffer == nullptr || byteCount == 0)
        return;
    // The header transfer may have left the cache at the size field or elsewhere.
    m_Cache.Seek(m_TypelessDataPosition);
    m_Cache.ReadBytes(buffer, byteCount);
}

void CheckedReader::TransferObjectReference(int32_t& instanceID)
{
    if (m_Flags & TransferFlags::FileReferences)
    {
        // Missing halves read as 0; a 32-bit stored path ID widens through the converter.
        int32_t fileID = 0;
        int64_t pathID = 0;
        Transfer(fileID, "m_FileID");
        Transfer(pathID, "m_PathID");
        SerializedLocationConverter* converter = GetSerializedLocationConverter();
        // Path ID 0 is the null reference and gives instance ID 0 without consulting the
        // converter.
        instanceID = pathID == 0 || converter == nullptr ? 0 : converter->SerializedLocationToInstanceID(fileID, pathID);
        return;
    }
    // Without file references the m_FileID field holds the instance ID itself, and the path ID is
    // read and dropped.
    Transfer(instanceID, "m_FileID");
    int64_t pathID = 0;
    Transfer(pathID, "m_PathID");
}

/*
 * Converts the text of parsed fields into plain values after checking their shape; failures yield
 * a message without path or line, which the caller has to add.
 */
#include "Tools/BundleBuilder/SourceNumbers.h"

#include <cmath>
#include <cstdlib>

// The caller provides room for maxCount floats in out. After a failure some of them may already be
// overwritten.
size_t ReadSourceNumbers(const SourceField& field, size_t minCount, size_t maxCount, float* out, std::string& message)
{
    const SourceValue& value = field.value;
    // With minCount 1 a bare number counts as one item, and a tuple holding one number is accepted
    // as well.
    const bool single = minCount == 1 && value.kind == SourceValue::kNumber;
    const bool tuple = value.kind == SourceValue::kTuple && value.items.size() >= minCount && value.items.size() <= maxCount;
    std::string shape;
    if (minCount == maxCount)
        shape = maxCount == 1 ? "a number" : std::to_string(maxCount) + " numbers in a tuple";
    else if (minCount == 1)
        shape = "a number or a tuple of up to " + std::to_string(maxCount) + " numbers";
    else
        shape = "a tuple of " + std::to_string(minCount) + " to " + std::to_string(maxCount) + " numbers";
    const size_t count = single ? 1 : value.items.size();
    if (!single && !tuple)
    {
        message = "'" + field.name + "' takes " + shape;
        return 0;
    }
    for (size_t i = 0; i < count; ++i)
    {
        const SourceValue& item = single ? value : value.items[i];
        char* end = nullptr;
        // An item that isn't a number leaves end null and fails below. So does trailing text such
        // as "12px", and "1e99", which overflows to infinity.
        out[i] = item.kind == SourceValue::kNumber ? strtof(item.text.c_str(), &end) : NAN;
        if (end == nullptr || *end != '\0' || !std::isfinite(out[i]))
        {
            message = "'" + field.name + "' takes " + shape;
            return 0;
        }
    }
    return count;
}

// On failure out keeps its earlier value.
bool ReadSourceString(const SourceField& field, std::string& out, std::string& message)
{
    if (field.value.kind != SourceValue::kString)
    {
        message = "'" + field.name + "' takes a string in double quotes";
        return false;
    }
    out = field.value.text;
    return true;
}

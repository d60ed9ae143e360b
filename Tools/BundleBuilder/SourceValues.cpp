/*
 * Builds source values and fields in code, setting the kind and then either the text or the items
 * that go with it.
 */
#include "Tools/BundleBuilder/SourceValues.h"

#include <cstdio>

SourceValue ObjectValue(InstanceID instanceID)
{
    SourceValue value;
    value.kind = SourceValue::kObject;
    value.text = std::to_string(instanceID);
    return value;
}

SourceValue StringValue(const std::string& text)
{
    SourceValue value;
    value.kind = SourceValue::kString;
    value.text = text;
    return value;
}

// The text is taken as it stands; nothing checks here that it reads as a number.
SourceValue NumberValue(const char* text)
{
    SourceValue value;
    value.kind = SourceValue::kNumber;
    value.text = text;
    return value;
}

// Nine significant digits are enough to read back the same float, so 0.1f becomes "0.100000001".
// The longest such text fits the buffer easily.
SourceValue FloatValue(float number)
{
    char text[32];
    snprintf(text, sizeof(text), "%.9g", double(number));
    return NumberValue(text);
}

SourceValue TupleValue(std::vector<SourceValue> items)
{
    SourceValue value;
    value.kind = SourceValue::kTuple;
    value.items = std::move(items);
    return value;
}

SourceValue ListValue(std::vector<SourceValue> items)
{
    SourceValue value;
    value.kind = SourceValue::kList;
    value.items = std::move(items);
    return value;
}

SourceField MakeField(const char* name, SourceValue value)
{
    SourceField field;
    field.name = name;
    field.value = std::move(value);
    return field;
}

#pragma once

#include <string>
#include <vector>

#include "Runtime/ObjectModel/InstanceID.h"
#include "Tools/BundleBuilder/BundleSource.h"

// Values and fields the builder gives objects itself, in the shape a source would give them.
SourceValue ObjectValue(InstanceID instanceID);
SourceValue StringValue(const std::string& text);
SourceValue NumberValue(const char* text);
SourceValue FloatValue(float number);
SourceValue TupleValue(std::vector<SourceValue> items);
SourceValue ListValue(std::vector<SourceValue> items);
SourceField MakeField(const char* name, SourceValue value);

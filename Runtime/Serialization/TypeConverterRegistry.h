#pragma once

#include "Runtime/Serialization/CheckedReader.h"

// Conversions of a stored basic value whose type name differs from the one the code expects
// (stored "int", declared "float"), keyed by (stored type name, expected type name). One process-
// wide table, created at run-time start-up; filled when the persistent manager is constructed and
// only read while files load. Registered names are kept by pointer and must outlive the table
// (string literals).

// The conversion for the pair, or null.
CheckedReader::ConversionFunction FindTypeConverter(const char* storedTypeName, const char* expectedTypeName);
// Inserts the pair, or replaces the conversion of a registered pair.
void RegisterTypeConverter(const char* storedTypeName, const char* expectedTypeName, CheckedReader::ConversionFunction converter);
void ClearTypeConverters();
// The 75 built-in conversions between the integer types, "bool" and the floating-point types.
void RegisterDefaultTypeConverters();

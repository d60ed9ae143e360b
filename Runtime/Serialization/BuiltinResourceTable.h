#pragma once

#include <cstddef>
#include <cstdint>

// The fixed contents of the engine's built-in resource file: one row per object, with its path
// ID inside the file, its resource name and its class name. Shared by the engine's built-in
// resource lookup and by the tool that writes the file, so both agree on every path ID. Plain
// data only: tools include this header without the engine.
struct BuiltinResourceRow
{
    int64_t localFileID;
    const char* name;
    const char* className;
};

// The built-in resource file as the persistent manager knows it, and its name in the data folder.
inline constexpr const char* kBuiltinResourcesPath = "Library/zolva default resources";
inline constexpr const char* kBuiltinResourcesFileName = "zolva default resources";
inline constexpr const char* kBuiltinExtraResourcesFileName = "zolva_builtin_extra";

// In registration order (not sorted).
const BuiltinResourceRow* GetBuiltinResourceRows(size_t& count);

// Names looked up even while the table is not complete.
const char* const* GetAlwaysServedBuiltinResourceNames(size_t& count);

#pragma once

#include <string>

#include "Runtime/CoreServices/Memory/STLAllocator.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"

// A string on the calling thread's temporary allocator (label 94): free it on the thread that
// made it, within the frame.
using TempString = std::basic_string<char, std::char_traits<char>, stl_allocator<char, kMemTempAllocId, 16>>;

// printf-style formatting through a 10,240-byte scratch buffer; longer output is cut.
TempString FormatTemp(const char* format, ...) ZOLVA_PRINTF_FORMAT(1, 2);

#pragma once

#include <string>

enum class FileBytes
{
    kAbsent,
    kRead,
    kUnreadable
};

// The whole content of a file: an engine shader text, a font file. Absent when there is no file.
FileBytes ReadWholeFile(const std::string& path, std::string& bytes);

/*
 * Appends a file's bytes to the caller's string, without clearing it first.
 */
#include "Tools/BundleBuilder/WholeFile.h"

#include <cstdio>

FileBytes ReadWholeFile(const std::string& path, std::string& bytes)
{
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr)
        return FileBytes::kAbsent;
    char buffer[4096];
    for (size_t read = 0; (read = fread(buffer, 1, sizeof(buffer), file)) > 0;)
        bytes.append(buffer, read);
    // fread returns 0 both at the end and on error; ferror tells which, before fclose.
    const bool failed = ferror(file) != 0;
    fclose(file);
    return failed ? FileBytes::kUnreadable : FileBytes::kRead;
}

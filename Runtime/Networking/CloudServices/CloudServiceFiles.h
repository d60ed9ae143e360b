#pragma once

#include <cstddef>
#include <string>

// Replaces the whole content of the file at path, keeping it out of device backups. The bytes go
// to a temporary file beside it that is then renamed over it, so a process killed while saving
// leaves either the old file or the new one, never a part. True when every byte was written and
// the file replaced.
bool SaveCloudServiceFile(const std::string& path, const void* data, size_t length);

#pragma once

#include <cstddef>
#include <string>

// Replaces the whole content of the file at path (created when missing), keeping it out of device
// backups. True when every byte was written and the file closed.
bool SaveCloudServiceFile(const std::string& path, const void* data, size_t length);

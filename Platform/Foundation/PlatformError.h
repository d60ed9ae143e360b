#pragma once

#include <cstdint>
#include <string>

// A failure a platform service reports to its caller: the service's domain, its code and a text
// for people. Copied by value; no service keeps a reference to one it handed out.
struct PlatformError
{
    std::string domain;
    int64_t code = 0;
    std::string localizedDescription;
};

#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What a cloud service handler is configured with.
struct CloudServiceHandlerConfig
{
    // Seconds to wait before each retry of a failed request; empty means no retry.
    std::vector<uint32_t> retryDelays;
    // Events posted in one request of the data dispatcher.
    uint32_t maxEventsPerRequest = 100;
    // Member names of a posted data block.
    std::string headerKey = "header";
    std::string eventsKey = "events";
};

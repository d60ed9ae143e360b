#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Runtime/CoreServices/Memory/MemoryManager.h"

// A memory manager of its own for a test, with the default allocators installed from the main
// thread, so tests never change the process-wide one. Installing them reports the second
// thread-temporary allocator; that expected error is swallowed here.
inline std::unique_ptr<MemoryManager> MakeReadyTestManager()
{
    auto manager = std::make_unique<MemoryManager>();
    testing::internal::CaptureStdout();
    manager->ThreadInitialize();
    std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, output.find("Only one instance of the TLS allocator is allowed because of TLS implementation"));
    return manager;
}

#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "Platform/Metal/Metal.h"

// Each test runs on its own default device over a headless Mesa context, with a command queue; no
// presenter is left installed after it.
class MetalDeviceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        MTLForceSystemDefaultDevice(true);
        device = MTLCreateSystemDefaultDevice();
        ASSERT_NE(nullptr, device);
        queue = device->newCommandQueue();
    }
    void TearDown() override
    {
        MTLSetPresenter(nullptr);
        MTLForceSystemDefaultDevice(false);
    }

    std::shared_ptr<MTLDevice> device;
    std::shared_ptr<MTLCommandQueue> queue;
};

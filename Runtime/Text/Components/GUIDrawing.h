#pragma once

#include "Runtime/CoreServices/Math/Matrix4x4.h"

namespace TextRendering
{
// The device's world, view and projection matrices, put back when it goes out of scope; the world
// matrix becomes the identity meanwhile. The legacy GUI's elements draw in their own projections.
class SavedDeviceMatrices
{
public:
    SavedDeviceMatrices();
    ~SavedDeviceMatrices();
    SavedDeviceMatrices(const SavedDeviceMatrices&) = delete;
    SavedDeviceMatrices& operator=(const SavedDeviceMatrices&) = delete;

private:
    Matrix4x4f m_World;
    Matrix4x4f m_View;
    Matrix4x4f m_Projection;
};
} // namespace TextRendering

/*
 * Copies the three matrices from the current device on construction and writes them back on
 * destruction.
 */
#include "Runtime/Text/Components/GUIDrawing.h"

#include "Runtime/GraphicsDevice/GfxDevice.h"

namespace TextRendering
{
SavedDeviceMatrices::SavedDeviceMatrices()
{
    GfxDevice& device = GetGfxDevice();
    m_World = device.GetWorldMatrix();
    m_View = device.GetViewMatrix();
    m_Projection = device.GetProjectionMatrix();
    Matrix4x4f identity;
    identity.SetIdentity();
    // Comes after the copies, or the identity would be saved as the old world matrix.
    device.SetWorldMatrix(identity);
}

SavedDeviceMatrices::~SavedDeviceMatrices()
{
    GfxDevice& device = GetGfxDevice();
    device.SetProjectionMatrix(m_Projection);
    device.SetViewMatrix(m_View);
    device.SetWorldMatrix(m_World);
}
} // namespace TextRendering

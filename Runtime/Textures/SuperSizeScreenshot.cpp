/*
 * Builds a screenshot larger than the region read back by rendering the same view factor × factor
 * times, with the projection moved by a fraction of a pixel between passes, and weaving the reads
 * together. CaptureSuperSizeScreenshot records viewports, mip biases and anisotropy limits,
 * changes the sampling state, loops over the tiles with shifts from
 * OffsetProjectionForScreenshotTile, and finally puts the recorded state back. The sampling
 * changes are global while it runs, so whatever is drawn between the two ends is affected by them.
 */
#include "Runtime/Textures/SuperSizeScreenshot.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/GfxDeviceTypes.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Textures/RenderManagerServices.h"
#include "Runtime/Textures/Texture.h"

namespace
{
struct SavedCamera
{
    InstanceID camera;
    Rectf viewport;
};

struct SavedTexture
{
    InstanceID texture;
    float mipBias;
};

// Called again for the restore, because the renders in between may have destroyed a texture; its
// ID then gives null and the entry is skipped, where a kept pointer would dangle.
Texture* LiveTexture(InstanceID instanceID)
{
    return static_cast<Texture*>(Object::IDToPointer(instanceID, 0));
}
}

void OffsetProjectionForScreenshotTile(Matrix4x4f& projection, bool orthographic, const Rectf& targetRect, int column,
                                       int row, int factor)
{
    // The numerator is a shift in pixels; dividing by half the target size turns it into
    // clip-space units, which run from -1 to 1. With factor 2 and width 100, column 0 gives -0.5 /
    // 50 = -0.01 and column 1 gives 0.
    const float cx = (float(column) / float(factor) - 0.5f) / (0.5f * targetRect.width);
    const float cy = (float(row) / float(factor) - 0.5f) / (0.5f * targetRect.height);
    if (orthographic)
    {
        projection.Get(0, 3) -= cx;
        projection.Get(1, 3) -= cy;
    }
    else
    {
        // The third column is multiplied by view-space z and the usual perspective w is -z, so
        // after the divide adding cx moves the image by -cx, the same direction as the
        // orthographic branch.
        projection.Get(0, 2) += cx;
        projection.Get(1, 2) += cy;
    }
}

bool CaptureSuperSizeScreenshot(int factor, int x, int y, int width, int height, uint8_t* rgba)
{
    if (!GetRenderManagerServicesTable().IsSet(&RenderManagerServices::getCameras) || !IsGfxDevice())
        return false;
    const RenderManagerServices& services = GetRenderManagerServices();

    std::vector<InstanceID> cameraIDs;
    services.getCameras(cameraIDs);
    std::vector<SavedCamera> cameras;
    for (InstanceID camera : cameraIDs)
    {
        SavedCamera saved{camera, Rectf(0.0f, 0.0f, 1.0f, 1.0f)};
        if (services.getCameraViewport(camera, saved.viewport))
            cameras.push_back(saved);
    }

    std::vector<InstanceID> textureIDs;
    Object::FindInstanceIDsOfType(kTextureClassID, &textureIDs, true);
    std::vector<SavedTexture> textures;
    // Factor 2 gives -2 and factor 4 gives -3.
    const float biasChange = -1.0f - std::log2(float(factor));
    for (InstanceID id : textureIDs)
    {
        Texture* texture = LiveTexture(id);
        if (texture == nullptr)
            continue;
        textures.push_back({id, texture->GetSettings().m_MipBias});
        if (texture->HasMipMap() && texture->GetDimension() == kTexDim2D)
            texture->GetSettings().m_MipBias += biasChange;
        texture->ApplySettings();
    }

    int minAniso = 0;
    int maxAniso = 0;
    GetAnisoLimits(minAniso, maxAniso);
    SetAnisoLimits(16, 16);

    GfxDevice& device = GetGfxDevice();
    const size_t tileRowBytes = size_t(width) * 4;
    const size_t resultRowBytes = tileRowBytes * factor;
    std::vector<uint8_t> tile(tileRowBytes * height);
    bool captured = true;
    for (int row = 0; row < factor && captured; ++row)
    {
        for (int column = 0; column < factor && captured; ++column)
        {
            for (const SavedCamera& saved : cameras)
            {
                // Starts from the camera's own projection again; without this the offsets of
                // successive tiles would add up.
                services.resetCameraProjection(saved.camera);
                Rectf target;
                Matrix4x4f projection;
                bool orthographic = false;
                if (!services.getCameraProjection(saved.camera, target, projection, orthographic))
                    continue;
                OffsetProjectionForScreenshotTile(projection, orthographic, target, column, row, factor);
                services.setCameraProjection(saved.camera, projection);
            }
            services.renderCameras();
            services.repaintGUI();
            GetPlayerLoopCallbacks().canvasRenderOverlays();
            // A failed read ends both loops but not the function, so the restore below still runs
            // and rgba keeps the tiles written so far.
            captured = device.CaptureScreenshot(x, y, width, height, tile.data());
            for (int tileY = 0; tileY < height && captured; ++tileY)
            {
                const uint8_t* source = tile.data() + tileRowBytes * tileY;
                // Neighbouring tile pixels land factor pixels apart. With width 100 and factor 2,
                // pixel (3, 5) of column 1, row 0 goes to byte 800 · 10 + 4 + 24 = 8028, which is
                // output pixel (7, 10).
                uint8_t* destination = rgba + resultRowBytes * (size_t(tileY) * factor + row) + size_t(column) * 4;
                for (int tileX = 0; tileX < width; ++tileX)
                    memcpy(destination + size_t(tileX) * factor * 4, source + size_t(tileX) * 4, 4);
            }
        }
    }

    SetAnisoLimits(minAniso, maxAniso);
    for (const SavedTexture& saved : textures)
    {
        if (Texture* texture = LiveTexture(saved.texture))
        {
            texture->GetSettings().m_MipBias = saved.mipBias;
            texture->ApplySettings();
        }
    }
    for (const SavedCamera& saved : cameras)
    {
        services.setCameraViewport(saved.camera, saved.viewport);
        services.resetCameraProjection(saved.camera);
    }
    return captured;
}

#pragma once

#include <cstdint>
#include <list>
#include <set>

#include "Runtime/CoreServices/Memory/PoolNodeAllocator.h"
#include "Runtime/ObjectModel/InstanceID.h"

class RenderTexture;

// The player loop destroys pooled textures idle for more frames than this.
enum
{
    kTemporaryRenderTextureMaxAge = 15
};

// Render textures for one-frame work. A request is served by an idle texture of exactly the same
// description when there is one, else by a new render texture (created on the device on first
// use). Idle textures are destroyed once they have not been asked for in more than the age the
// player loop gives. One pool per process; main thread only.
class TempRenderTextureManager
{
public:
    enum Flags : uint32_t
    {
        kTempCubemap = 1,
        kTempTransient = 2, // a reused texture's contents are discarded
        kTempDepthOption = 4
    };
    enum ReadWrite
    {
        kReadWriteDefault = 0,
        kReadWriteLinear = 1,
        kReadWriteSRGB = 2
    };

    // width or height below 1: the current camera's target size, divided by the negated value
    // when negative. Null for an invalid request or without a camera to size from.
    RenderTexture* GetTempBuffer(int width, int height, int depthFormat, int colorFormat, uint32_t flags, int readWrite,
                                 int antiAliasing);
    // Logs an error for a texture that was not handed out (or was given back already).
    void ReleaseTempBuffer(RenderTexture* texture);
    // Advances the frame and destroys idle textures older than maxAge frames.
    void GarbageCollect(int maxAge);
    // Destroys every texture the pool knows, handed out or idle.
    void ReleaseAll();

    int GetCreatedCount() const { return m_CreatedCount; }
    int GetFrame() const { return m_Frame; }
    size_t GetFreeCount() const { return m_Free.size(); }
    size_t GetInUseCount() const { return m_InUse.size(); }

    static void Create();
    static void Destroy();

private:
    struct Entry
    {
        int32_t lastUsedFrame;
        InstanceID texture;
    };

    std::list<Entry, PoolNodeAllocator<Entry>> m_Free;
    std::set<InstanceID, std::less<InstanceID>, PoolNodeAllocator<InstanceID>> m_InUse;
    int32_t m_CreatedCount = 0;
    int32_t m_Frame = 0;
};

// Null before Create and after Destroy.
TempRenderTextureManager* GetTempRenderTextureManager();

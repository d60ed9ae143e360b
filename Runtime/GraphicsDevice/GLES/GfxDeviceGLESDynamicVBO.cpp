// GfxDeviceGLES: the dynamic vertex buffer.
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GraphicsDevice/DynamicVBO.h"
#include "Runtime/GraphicsDevice/GLES/GfxDeviceGLES.h"

DynamicVBO* GfxDeviceGLES::CreateDynamicVBO()
{
    // Usage 1: every chunk re-specifies its buffers' storage at its own size, which lets the
    // driver hand out fresh storage while the GPU still reads the previous chunk.
    return ZOLVA_NEW(GenericDynamicVBO, kMemGfxDevice)(*this, 1, 0, 0);
}

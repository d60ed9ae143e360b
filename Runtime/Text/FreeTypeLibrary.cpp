/*
 * Holds the one FreeType library that the fonts share, with the allocator record it uses and a
 * scratch bitmap for glyph conversion. FreeType's memory requests are routed to the engine's
 * allocator under the font label. GetFreeTypeLibrary returns null before a successful
 * initialisation and after shutdown, which the face caches use to tell whether their faces still
 * exist.
 */
#include "Runtime/Text/FreeTypeLibrary.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_MODULE_H

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"

namespace TextRendering
{
namespace
{
const size_t kFreeTypeAlignment = 16;
// FreeType's "out of memory".
const int kFreeTypeOutOfMemory = 7;

FT_Library s_Library = nullptr;
FT_Memory s_Memory = nullptr;
FT_Bitmap s_ConversionBitmap;
bool s_ConversionBitmapMade = false;

void* AllocateFontMemory(FT_Memory, long size)
{
    return AllocateWithLabel(size_t(size), kFreeTypeAlignment, kMemFont, kAllocateOptionNone, __FILE__, __LINE__);
}

void FreeFontMemory(FT_Memory, void* block)
{
    FreeWithLabel(block, kMemFont);
}

void* ReallocateFontMemory(FT_Memory, long, long newSize, void* block)
{
    return ReallocateWithLabel(block, size_t(newSize), kFreeTypeAlignment, kMemFont, kAllocateOptionNone, __FILE__, __LINE__);
}
} // namespace

int InitializeFreeTypeLibrary()
{
    s_Memory = static_cast<FT_Memory>(
        AllocateWithLabel(sizeof(*s_Memory), kFreeTypeAlignment, kMemFont, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (s_Memory == nullptr)
    {
        ErrorString("FT_Init_FreeType: cannot allocate memory manager");
        return kFreeTypeOutOfMemory;
    }
    s_Memory->user = nullptr;
    s_Memory->alloc = &AllocateFontMemory;
    s_Memory->free = &FreeFontMemory;
    s_Memory->realloc = &ReallocateFontMemory;
    // Unlike FT_Init_FreeType, this takes a custom allocator but registers no font drivers or
    // renderers, hence the FT_Add_Default_Modules call below.
    const FT_Error error = FT_New_Library(s_Memory, &s_Library);
    if (error != 0)
    {
        // A failed start leaves both pointers null, so a later shutdown has nothing to free.
        FreeWithLabel(s_Memory, kMemFont);
        s_Memory = nullptr;
        s_Library = nullptr;
        return error;
    }
    FT_Add_Default_Modules(s_Library);
    return 0;
}

void ShutdownFreeTypeLibrary()
{
    // The library goes first, closing any faces still open, because it frees its blocks through
    // s_Memory.
    if (s_Library != nullptr)
        FT_Done_Library(s_Library);
    s_Library = nullptr;
    if (s_Memory != nullptr)
        FreeWithLabel(s_Memory, kMemFont);
    s_Memory = nullptr;
}

FT_Library GetFreeTypeLibrary()
{
    return s_Library;
}

FT_Bitmap& GetGlyphConversionBitmap()
{
    if (!s_ConversionBitmapMade)
    {
        FT_Bitmap_New(&s_ConversionBitmap);
        s_ConversionBitmapMade = true;
    }
    return s_ConversionBitmap;
}

void ReleaseGlyphConversionBitmap()
{
    // FT_Bitmap_Done frees the buffer through the library, so this has to run before
    // ShutdownFreeTypeLibrary. A later GetGlyphConversionBitmap sets the bitmap up afresh.
    if (!s_ConversionBitmapMade)
        return;
    FT_Bitmap_Done(s_Library, &s_ConversionBitmap);
    s_ConversionBitmapMade = false;
}
} // namespace TextRendering

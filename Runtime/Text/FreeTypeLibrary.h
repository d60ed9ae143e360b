#pragma once

// The process-wide FreeType library the fonts open their faces with. Its memory goes to the
// engine allocator under the label "Font". Created by the Font class initialiser and destroyed
// by its clean-up (which also releases every face still open); main thread only.

typedef struct FT_LibraryRec_* FT_Library;
typedef struct FT_Bitmap_ FT_Bitmap;

namespace TextRendering
{
// Creates the library; 0, or FreeType's error code (7 when its memory record cannot be had).
int InitializeFreeTypeLibrary();
// Destroys the library and its memory record; nothing when there is none.
void ShutdownFreeTypeLibrary();
// Null while there is no library.
FT_Library GetFreeTypeLibrary();

// The one bitmap glyph images of other pixel modes are converted into; made on first use.
FT_Bitmap& GetGlyphConversionBitmap();
// Frees the conversion bitmap if it was made.
void ReleaseGlyphConversionBitmap();
} // namespace TextRendering

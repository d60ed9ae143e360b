/*
 * Connects the managed text generator and font classes to their engine objects through a table of
 * named internal calls. A generator lives behind a pointer in its managed wrapper: Init fills the
 * field, Dispose_cpp empties it, and the other generator calls go through GetRef, which raises
 * when it is empty. Populate lays the text out and stores the result in the engine generator, from
 * which later calls read counts, extents and records. Counts and new arrays report nothing while
 * the last result is invalid, whereas the list fillers copy whatever records are held.
 */
#include "Runtime/Text/ScriptBindings/TextBindings.h"

#include <cstring>

#include "Runtime/CoreServices/Math/Rect.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptBindings/BindingsCommon.h"
#include "Runtime/Mono/ScriptBindings/DeferredNativeRelease.h"
#include "Runtime/Mono/ScriptBindings/InternalCallBindings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/ScriptBindings/TextGenerator.h"

using TextRendering::Font;
using TextRendering::TextGenerator;
using TextRendering::UICharInfo;
using TextRendering::UILineInfo;

namespace
{
// ZolvaEngine.TextGenerator keeps its engine generator in its first field.
struct TextGeneratorWrapper
{
    // Skips the managed object header so that generator overlays the first managed field. Moving
    // that field in the managed class, or putting another before it, would make every access here
    // read the wrong memory.
    char header[kScriptingObjectHeaderSize];
    TextGenerator* generator;
};

TextGeneratorWrapper* AsWrapper(ScriptingObject* self)
{
    return reinterpret_cast<TextGeneratorWrapper*>(self);
}

// Raises for a null wrapper and for one whose generator has been disposed, so callers can use the
// reference without a check of their own.
TextGenerator& GetRef(ScriptingObject* self)
{
    TextGenerator* generator = self != nullptr ? AsWrapper(self)->generator : nullptr;
    if (generator == nullptr)
        RaiseNullReferenceException("GetRef");
    return *generator;
}

// Takes void* to fit the release callback. The cast back is needed for the right destructor to
// run, and the memory label must match the one Init allocates with.
void DeleteTextGenerator(void* generator)
{
    ZOLVA_DELETE(static_cast<TextGenerator*>(generator), kMemDynamicArray);
}

const CommonScriptingClasses& CommonClasses()
{
    return GetScriptingManagerPtr()->GetCommonClasses();
}

// A new managed array of the records.
template<class Record>
ScriptingArray* NewRecordArray(ScriptingClass* elementClass, const Record* records, int count)
{
    // The element size is that of the native record, and the copy below is raw bytes, so Record
    // must have the same layout as the managed struct. A count of 0 gives an empty array, not
    // null, and records is then never read.
    ScriptingArray* array = ScriptingArrayNew(elementClass, int(sizeof(Record)), count);
    if (count > 0)
        std::memcpy(ScriptingArrayElementAddress(array, 0, int(sizeof(Record))), records, size_t(count) * sizeof(Record));
    return array;
}

// Replaces a managed list's contents with the records; the list's count and version follow.
template<class Record>
void FillRecordList(ScriptingObject* list, ScriptingClass* elementClass, const dynamic_array<Record>& records)
{
    // The callers evaluate GetRef for the records argument first, so a disposed generator raises
    // its own error even when the list is null too.
    if (list == nullptr)
        RaiseArgumentException("The results list cannot be null");
    const int count = int(records.size());
    // Has the list make room for count records and returns its backing array. With no array or no
    // records there is nothing to copy, but the call is still needed for an empty result, so that
    // the old contents go.
    ScriptingArray* items = PrepareScriptingListForResults(list, elementClass, int(sizeof(Record)), count, "TextGenerator");
    if (items != nullptr && count > 0)
        std::memcpy(ScriptingArrayElementAddress(items, 0, int(sizeof(Record))), records.data(), size_t(count) * sizeof(Record));
}

void TextGenerator_Init(ScriptingObject* self)
{
    if (self == nullptr)
        RaiseNullReferenceForWrapper();
    AsWrapper(self)->generator = ZOLVA_NEW(TextGenerator, kMemDynamicArray)();
}

// Runs from the finalizer too: the field is cleared at once and the generator freed on the main
// thread.
void TextGenerator_Dispose_cpp(ScriptingObject* self)
{
    // Disposing twice, or disposing a wrapper that never got a generator, does nothing.
    if (self == nullptr || AsWrapper(self)->generator == nullptr)
        return;
    TextGenerator* generator = AsWrapper(self)->generator;
    // Cleared before the release is handed over: from here on GetRef raises and a second Dispose
    // finds null, so the generator is released once.
    AsWrapper(self)->generator = nullptr;
    ReleaseOnMainThread(&DeleteTextGenerator, generator);
}

// The arguments arrive one by one in the order of the managed declaration. Vertical overflow comes
// before horizontal, and as both are int32_t, swapping them would still compile.
ScriptingBool TextGenerator_Populate(ScriptingObject* self, ScriptingString* text, ScriptingObject* font, const ColorRGBA* color,
                                     int32_t fontSize, float scaleFactor, float lineSpacing, int32_t fontStyle, ScriptingBool richText,
                                     ScriptingBool bestFit, int32_t bestFitMinSize, int32_t bestFitMaxSize, int32_t verticalOverflow,
                                     int32_t horizontalOverflow, ScriptingBool updateBounds, int32_t anchor, float extentsX,
                                     float extentsY, float pivotX, float pivotY, ScriptingBool generateOutOfBounds)
{
    TextGenerator& generator = GetRef(self);
    TextRendering::TextGenerationArguments arguments;
    // The colour comes by pointer as floats and is stored in the 32-bit form; a null pointer
    // raises before anything is generated.
    ColorRGBA32::FromFloat(arguments.color, *ThrowIfNullPointer(color));
    arguments.fontSize = fontSize;
    arguments.scaleFactor = scaleFactor;
    arguments.lineSpacing = lineSpacing;
    arguments.fontStyle = fontStyle;
    arguments.richText = richText != 0;
    arguments.bestFit = bestFit != 0;
    arguments.bestFitMinSize = bestFitMinSize;
    arguments.bestFitMaxSize = bestFitMaxSize;
    arguments.verticalOverflow = verticalOverflow;
    arguments.horizontalOverflow = horizontalOverflow;
    arguments.updateBounds = updateBounds != 0;
    arguments.anchor = anchor;
    arguments.extents = Vector2f(extentsX, extentsY);
    arguments.pivot = Vector2f(pivotX, pivotY);
    arguments.generateOutOfBounds = generateOutOfBounds != 0;
    // A null font is let through and makes Populate return false. After a good "ab" and then a
    // null font, the vertex count reads 0 while the list fillers still deliver the 12 earlier
    // vertices.
    return ToScriptingBool(generator.Populate(ScriptingStringToStdString(text), ScriptingObjectToEngineObjectOrNull<Font>(font), arguments));
}

// The rectangle starts at the origin, and its size is in scaled units: extents of 10 x 50 at scale
// factor 2 come back as 20 x 100.
void TextGenerator_INTERNAL_get_rectExtents(ScriptingObject* self, Rectf* value)
{
    const Vector2f extents = GetRef(self).GetRectExtents();
    *ThrowIfNullPointer(value) = Rectf(0.0f, 0.0f, extents.x, extents.y);
}

int32_t TextGenerator_get_vertexCount(ScriptingObject* self)
{
    const TextGenerator& generator = GetRef(self);
    // A failed Populate leaves earlier records in place, so the validity check is what makes the
    // count 0.
    return generator.IsValid() ? generator.GetVertexCount() : 0;
}

int32_t TextGenerator_get_characterCount(ScriptingObject* self)
{
    const TextGenerator& generator = GetRef(self);
    return generator.IsValid() ? int32_t(generator.GetCharacters().size()) : 0;
}

int32_t TextGenerator_get_lineCount(ScriptingObject* self)
{
    const TextGenerator& generator = GetRef(self);
    return generator.IsValid() ? int32_t(generator.GetLines().size()) : 0;
}

// Read without the validity check that the counts use.
int32_t TextGenerator_get_fontSizeUsedForBestFit(ScriptingObject* self)
{
    return GetRef(self).GetFontSizeUsedForBestFit();
}

void TextGenerator_GetVerticesInternal(ScriptingObject* self, ScriptingObject* list)
{
    FillRecordList(list, CommonClasses().uiVertex, GetRef(self).GetVertices());
}

void TextGenerator_GetCharactersInternal(ScriptingObject* self, ScriptingObject* list)
{
    FillRecordList(list, CommonClasses().uiCharInfo, GetRef(self).GetCharacters());
}

void TextGenerator_GetLinesInternal(ScriptingObject* self, ScriptingObject* list)
{
    FillRecordList(list, CommonClasses().uiLineInfo, GetRef(self).GetLines());
}

ScriptingArray* TextGenerator_GetVerticesArray(ScriptingObject* self)
{
    const TextGenerator& generator = GetRef(self);
    // The data pointer is taken even when the result is invalid; the count of 0 keeps it from
    // being read.
    return NewRecordArray(CommonClasses().uiVertex, generator.GetVertices().data(), generator.IsValid() ? generator.GetVertexCount() : 0);
}

ScriptingArray* TextGenerator_GetCharactersArray(ScriptingObject* self)
{
    const TextGenerator& generator = GetRef(self);
    return NewRecordArray(CommonClasses().uiCharInfo, generator.GetCharacters().data(),
                          generator.IsValid() ? int(generator.GetCharacters().size()) : 0);
}

ScriptingArray* TextGenerator_GetLinesArray(ScriptingObject* self)
{
    const TextGenerator& generator = GetRef(self);
    return NewRecordArray(CommonClasses().uiLineInfo, generator.GetLines().data(), generator.IsValid() ? int(generator.GetLines().size()) : 0);
}

ScriptingObject* Font_get_material(ScriptingObject* self)
{
    // The font holds a reference to its material, resolved on each call. Unlike Populate, the font
    // calls need a live font: a destroyed one raises in the script.
    return GetOrCreateScriptingWrapper(ScriptingObjectToEngineObject<Font>(self).GetDefaultMaterial().Resolve());
}

// Tests one UTF-16 unit, so a character that needs a surrogate pair can't be asked for as a whole.
ScriptingBool Font_HasCharacter(ScriptingObject* self, uint16_t character)
{
    return ToScriptingBool(ScriptingObjectToEngineObject<Font>(self).HasCharacter(character));
}

ScriptingBool Font_get_dynamic(ScriptingObject* self)
{
    return ToScriptingBool(ScriptingObjectToEngineObject<Font>(self).IsDynamic());
}

int32_t Font_get_fontSize(ScriptingObject* self)
{
    return ScriptingObjectToEngineObject<Font>(self).GetFontSize();
}

} // namespace

void AppendTextBindings(InternalCallBindingList& bindings)
{
    // Each name must match the managed class and method exactly, since the compiler can't check
    // the strings. Populate is listed under its INTERNAL_CALL_ name, not the plain one. The
    // entries go at the end, keeping those already in the list.
    bindings.insert(bindings.end(), {
                                        {"ZolvaEngine.TextGenerator::Init", ScriptingInternalCallEntry<&TextGenerator_Init>()},
                                        {"ZolvaEngine.TextGenerator::Dispose_cpp", ScriptingInternalCallEntry<&TextGenerator_Dispose_cpp>()},
                                        {"ZolvaEngine.TextGenerator::INTERNAL_CALL_Populate_Internal_cpp", ScriptingInternalCallEntry<&TextGenerator_Populate>()},
                                        {"ZolvaEngine.TextGenerator::INTERNAL_get_rectExtents", ScriptingInternalCallEntry<&TextGenerator_INTERNAL_get_rectExtents>()},
                                        {"ZolvaEngine.TextGenerator::get_vertexCount", ScriptingInternalCallEntry<&TextGenerator_get_vertexCount>()},
                                        {"ZolvaEngine.TextGenerator::GetVerticesInternal", ScriptingInternalCallEntry<&TextGenerator_GetVerticesInternal>()},
                                        {"ZolvaEngine.TextGenerator::GetVerticesArray", ScriptingInternalCallEntry<&TextGenerator_GetVerticesArray>()},
                                        {"ZolvaEngine.TextGenerator::get_characterCount", ScriptingInternalCallEntry<&TextGenerator_get_characterCount>()},
                                        {"ZolvaEngine.TextGenerator::GetCharactersInternal", ScriptingInternalCallEntry<&TextGenerator_GetCharactersInternal>()},
                                        {"ZolvaEngine.TextGenerator::GetCharactersArray", ScriptingInternalCallEntry<&TextGenerator_GetCharactersArray>()},
                                        {"ZolvaEngine.TextGenerator::get_lineCount", ScriptingInternalCallEntry<&TextGenerator_get_lineCount>()},
                                        {"ZolvaEngine.TextGenerator::GetLinesInternal", ScriptingInternalCallEntry<&TextGenerator_GetLinesInternal>()},
                                        {"ZolvaEngine.TextGenerator::GetLinesArray", ScriptingInternalCallEntry<&TextGenerator_GetLinesArray>()},
                                        {"ZolvaEngine.TextGenerator::get_fontSizeUsedForBestFit", ScriptingInternalCallEntry<&TextGenerator_get_fontSizeUsedForBestFit>()},
                                        {"ZolvaEngine.Font::get_material", ScriptingInternalCallEntry<&Font_get_material>()},
                                        {"ZolvaEngine.Font::HasCharacter", ScriptingInternalCallEntry<&Font_HasCharacter>()},
                                        {"ZolvaEngine.Font::get_dynamic", ScriptingInternalCallEntry<&Font_get_dynamic>()},
                                        {"ZolvaEngine.Font::get_fontSize", ScriptingInternalCallEntry<&Font_get_fontSize>()},
                                    });
    AppendGUIElementBindings(bindings);
}

void RegisterTextScriptingBindings()
{
    AddInternalCallFamilies<&AppendTextBindings>();
}

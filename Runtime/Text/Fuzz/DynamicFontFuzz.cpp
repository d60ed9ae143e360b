// Feeds arbitrary bytes as a dynamic font's file: the font is read and awoken (its faces opened
// from the bytes, its metrics computed), then a few characters are rendered in every rendering
// mode with the face's own style and with styles made up over it; every byte of each image is
// read. The first byte picks the rendering mode and the pixel size, the rest is the file.
//
// System fonts are kept out of the run: every name the search can reach is registered with a file
// that does not exist, so a miss costs no font-configuration lookup and the faces tried are the
// fuzzed ones. Messages are silenced.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/ObjectModel/EditorExtension.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/Serialization/BlockMemoryCacheWriter.h"
#include "Runtime/Serialization/BuiltinResourceManager.h"
#include "Runtime/Serialization/CheckedReader.h"
#include "Runtime/Serialization/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/NativeStreamWriter.h"
#include "Runtime/Serialization/Tests/TestEngine.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/Fuzz/HiddenSystemFonts.h"
#include "Runtime/Text/SystemFonts.h"

using TextRendering::Font;

namespace
{
const char kFontName[] = "Fuzzed Font";

// The fields of a dynamic font the run sets; the checked read leaves the others at their defaults.
struct FuzzedFont
{
    int32_t convertCase = Font::kDynamicFont;
    std::vector<char> fontData;
    float fontSize = 16.0f;
    std::vector<std::string> fontNames{kFontName};
    int32_t fontRenderingMode = 0;

    static const char* GetTypeString() { return "Font"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(convertCase, "m_ConvertCase");
        transfer.Transfer(fontData, "m_FontData");
        transfer.Align();
        transfer.Transfer(fontSize, "m_FontSize");
        transfer.Transfer(fontNames, "m_FontNames");
        transfer.Transfer(fontRenderingMode, "m_FontRenderingMode");
    }
};

int SilenceConsole(int, const char*, va_list)
{
    return 0;
}

void StartOnce()
{
    static const bool started = [] {
        SetConsoleHook(&SilenceConsole);
        InitializeThreadTempAllocator();
        RuntimeInitCallbacks::ExecuteInitializations();
        StartTestEngineClasses([] {
            EditorExtension::InstallClassCallbacks();
            NamedObject::InstallClassCallbacks();
            Font::InstallClassCallbacks();
        });
        CreateBuiltinResourceManager();
        HideSystemFonts(kFontName);
        HideSystemFonts("Unreadeable font name.");
        for (const std::string& name : TextRendering::GetSystemFallbackFontNames())
            HideSystemFonts(name);
        return true;
    }();
    (void)started;
}

// The font read from the stored fields and awoken as loading awakens it.
Font* LoadFont(FuzzedFont& source)
{
    TypeTree tree;
    {
        TypeTreeBuilder builder(0, tree, &source, sizeof(source));
        builder.BeginTransfer("Base", "Font", &source, 0);
        source.Transfer(builder);
        builder.EndTransfer();
    }
    BlockMemoryCacheWriter memory(kMemSerialization);
    NativeStreamWriter writer(0);
    writer.GetCacheWriter().InitWrite(memory);
    source.Transfer(writer);
    writer.GetCacheWriter().CompleteWriting();
    std::vector<uint8_t> bytes(memory.GetFileLength());
    for (size_t offset = 0; offset < bytes.size(); offset += BlockMemoryCacheWriter::kBlockSize)
        memcpy(bytes.data() + offset, memory.GetCacheBlocks()[offset / BlockMemoryCacheWriter::kBlockSize],
               std::min<size_t>(BlockMemoryCacheWriter::kBlockSize, bytes.size() - offset));

    auto* font = static_cast<Font*>(Object::Produce(Font::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    uint8_t* blocks[] = {bytes.data()};
    MemoryCacherReadBlocks cacher(blocks, bytes.size(), bytes.size());
    CheckedReader reader(tree.Root(), 0, bytes.size(), 0, kMemBaseObject);
    reader.GetCacheReader().InitRead(cacher, 0, bytes.size());
    reader.BeginTransfer("Base", "Font", nullptr, true);
    font->TransferChecked(reader);
    reader.EndTransfer();
    font->AwakeAfterLoad(kDefaultAwakeFromLoad);
    return font;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartOnce();
    if (size < 1)
        return 0;
    FuzzedFont source;
    source.fontRenderingMode = data[0] % 5;
    source.fontSize = float(4 + (data[0] >> 3) % 48);
    source.fontData.assign(data + 1, data + size);
    Font* font = LoadFont(source);
    // The family the bytes name is hidden from the system search too.
    if (!font->GetFontNames().empty())
        HideSystemFonts(font->GetFontNames().front());

    uint32_t sum = 0;
    const uint32_t characters[] = {'A', 'g', ' ', '@', 0x4E2D, 0x2603};
    for (uint32_t character : characters)
    {
        for (int32_t style = 0; style < 4; ++style)
        {
            TextRendering::GlyphBitmap glyph;
            if (!font->RenderGlyph(character, 0, style, glyph) || glyph.bytes == nullptr)
                continue;
            const size_t count = size_t(glyph.height) * size_t(glyph.pitch);
            for (size_t i = 0; i < count; ++i)
                sum += glyph.bytes[i];
        }
    }
    DestroySingleObject(font);
    return int(sum & 0);
}

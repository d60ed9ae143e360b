#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Logging/LogHooks.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/EditorExtension.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/Serialization/BuiltinResourceManager.h"
#include "Runtime/Serialization/BlockMemoryCacheWriter.h"
#include "Runtime/Serialization/CheckedReader.h"
#include "Runtime/Serialization/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/NativeStreamReader.h"
#include "Runtime/Serialization/NativeStreamWriter.h"
#include "Runtime/Serialization/Tests/TestEngine.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Textures/Texture2D.h"

using TextRendering::CharacterInfo;
using TextRendering::Font;

// The font class and the texture classes (a grid font is scaled to its texture, a dynamic font packs
// its glyphs into one) on top of the object model's named assets, as the engine's start-up
// registers and initialises them; the time manager counts the frames the atlas keeps glyphs for.
// The built-in resource table stays empty: no built-in font stands in.
inline void StartFontClasses()
{
    InitializeThreadTempAllocator();
    StartTestEngine([] {
        EditorExtension::InstallClassCallbacks();
        NamedObject::InstallClassCallbacks();
        GameManager::InstallClassCallbacks();
        GlobalGameManager::InstallClassCallbacks();
        TimeManager::InstallClassCallbacks();
        Texture::InstallClassCallbacks();
        Texture2D::InstallClassCallbacks();
        Font::InstallClassCallbacks();
        Mesh::InstallClassCallbacks();
    });
    CreateBuiltinResourceManager();
}

inline void StopFontClasses()
{
    DestroyBuiltinResourceManager();
    StopTestEngine();
}

inline std::string LiberationFontPath(const char* style)
{
    return std::string(ZOLVA_LIBERATION_FONTS_DIR) + "/LiberationSans-" + style + ".ttf";
}

inline std::string DejaVuFontPath(const char* file)
{
    return std::string(ZOLVA_DEJAVU_FONTS_DIR) + "/" + file;
}

inline std::vector<char> ReadFileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Collects the messages logged while in scope (text, file name and mode).
class LoggedMessages
{
public:
    struct Message
    {
        std::string text;
        std::string file;
        int mode;
    };

    LoggedMessages()
    {
        s_Messages.clear();
        SetPostLogHook(&Record);
    }
    ~LoggedMessages() { SetPostLogHook(nullptr); }

    const std::vector<Message>& All() const { return s_Messages; }
    int Count(const std::string& text) const
    {
        int count = 0;
        for (const Message& message : s_Messages)
            count += message.text == text ? 1 : 0;
        return count;
    }
    void Clear() { s_Messages.clear(); }

private:
    static void Record(const char* text, int, const char* file, int, int mode, int, int, void*)
    {
        std::string line = text;
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        s_Messages.push_back(Message{line, file != nullptr ? file : "", mode});
    }

    static inline std::vector<Message> s_Messages;
};

// A font as a file stores it, in the layout of the given version (4 is the current one; 3 and
// older add the grid fields, 1 differs in the line spacing's meaning).
struct StoredFont
{
    int version = 4;
    std::string name = "Stored";
    int32_t asciiStartOffset = 0;
    float kerning = 1.0f;
    float lineSpacing = 0.1f;
    int32_t characterSpacing = 1;
    int32_t characterPadding = 0;
    int32_t convertCase = 0;
    PPtr<Object> defaultMaterial;
    std::vector<CharacterInfo> characterRects;
    PPtr<Object> texture;
    Font::KerningValues kerningValues;
    float pixelScale = 0.1f;
    std::vector<char> fontData;
    float fontSize = 0.0f;
    float ascent = 0.0f;
    uint32_t defaultStyle = 0;
    std::vector<std::string> fontNames;
    std::vector<PPtr<Object>> fallbackFonts;
    int32_t fontRenderingMode = 0;
    bool gridFont = false;
    int32_t fontCountX = 0;
    int32_t fontCountY = 0;
    std::vector<std::pair<int32_t, float>> perCharacterKerning;

    static const char* GetTypeString() { return "Font"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(asciiStartOffset, "m_AsciiStartOffset");
        transfer.Transfer(kerning, "m_Kerning");
        transfer.Transfer(lineSpacing, "m_LineSpacing");
        transfer.Transfer(characterSpacing, "m_CharacterSpacing");
        transfer.Transfer(characterPadding, "m_CharacterPadding");
        transfer.Transfer(convertCase, "m_ConvertCase");
        transfer.Transfer(defaultMaterial, "m_DefaultMaterial");
        transfer.Transfer(characterRects, "m_CharacterRects");
        transfer.Transfer(texture, "m_Texture");
        transfer.Transfer(kerningValues, "m_KerningValues");
        transfer.Transfer(pixelScale, "m_PixelScale");
        transfer.Align();
        if (version <= 3)
        {
            transfer.Transfer(gridFont, "m_GridFont");
            transfer.Transfer(fontCountX, "m_FontCountX");
            transfer.Transfer(fontCountY, "m_FontCountY");
            transfer.Transfer(perCharacterKerning, "m_PerCharacterKerning");
        }
        transfer.Transfer(fontData, "m_FontData");
        transfer.Align();
        transfer.Transfer(fontSize, "m_FontSize");
        transfer.Transfer(ascent, "m_Ascent");
        transfer.Transfer(defaultStyle, "m_DefaultStyle");
        transfer.Transfer(fontNames, "m_FontNames");
        transfer.Transfer(fallbackFonts, "m_FallbackFonts");
        transfer.Align();
        transfer.Transfer(fontRenderingMode, "m_FontRenderingMode");
    }
};

// A dynamic Liberation Sans font of the given size drawing into the texture.
inline StoredFont LiberationAtlasSource(float size, InstanceID texture)
{
    StoredFont source;
    source.convertCase = Font::kDynamicFont;
    source.fontData = ReadFileBytes(LiberationFontPath("Regular"));
    source.fontNames = {"Liberation Sans"};
    source.fontSize = size;
    source.texture = PPtr<Object>(texture);
    return source;
}

// Stream bytes and the type tree that describes them.
struct StoredBytes
{
    TypeTree tree;
    std::vector<uint8_t> bytes;
};

template<class WriteBody, class TreeBody>
StoredBytes Store(WriteBody&& write, TreeBody&& tree)
{
    StoredBytes stored;
    tree(stored.tree);
    BlockMemoryCacheWriter memory(kMemSerialization);
    NativeStreamWriter writer(0);
    writer.GetCacheWriter().InitWrite(memory);
    write(writer);
    writer.GetCacheWriter().CompleteWriting();
    stored.bytes.resize(memory.GetFileLength());
    for (size_t offset = 0; offset < stored.bytes.size(); offset += BlockMemoryCacheWriter::kBlockSize)
        memcpy(stored.bytes.data() + offset, memory.GetCacheBlocks()[offset / BlockMemoryCacheWriter::kBlockSize],
               std::min<size_t>(BlockMemoryCacheWriter::kBlockSize, stored.bytes.size() - offset));
    return stored;
}

inline StoredBytes StoreSource(StoredFont& source)
{
    return Store([&](NativeStreamWriter& writer) { source.Transfer(writer); },
                 [&](TypeTree& tree) {
                     TypeTreeBuilder builder(0, tree, &source, sizeof(source));
                     builder.BeginTransfer("Base", "Font", &source, 0);
                     source.Transfer(builder);
                     builder.EndTransfer();
                 });
}

inline StoredBytes StoreFont(Font& font)
{
    return Store([&](NativeStreamWriter& writer) { font.TransferWrite(writer); },
                 [&](TypeTree& tree) { GenerateTypeTreeForObject(font, tree, 0); });
}

// Reads stored into font through the checked reader; false when the read ran out of its bytes.
inline bool CheckedReadInto(const StoredBytes& stored, Font& font)
{
    std::vector<uint8_t> block(stored.bytes);
    uint8_t* blocks[] = {block.data()};
    MemoryCacherReadBlocks cacher(blocks, block.size(), std::max<size_t>(block.size(), 1));
    CheckedReader reader(stored.tree.Root(), 0, block.size(), 0, kMemBaseObject);
    reader.GetCacheReader().InitRead(cacher, 0, block.size());
    reader.BeginTransfer("Base", "Font", nullptr, true);
    font.TransferChecked(reader);
    reader.EndTransfer();
    return !reader.GetCacheReader().IsOutOfBounds();
}

// Reads stored bytes of the current layout into font through the stream reader.
inline void NativeReadInto(const StoredBytes& stored, Font& font)
{
    std::vector<uint8_t> block(stored.bytes);
    uint8_t* blocks[] = {block.data()};
    MemoryCacherReadBlocks cacher(blocks, block.size(), std::max<size_t>(block.size(), 1));
    NativeStreamReader reader(0, kMemBaseObject);
    reader.GetCacheReader().InitRead(cacher, 0, block.size());
    font.TransferRead(reader);
}

// Replaces one entry of the font hooks and keeps the others.
template<class Entry>
void SetFontHook(Entry TextRendering::FontHooks::*entry, std::type_identity_t<Entry> function)
{
    TextRendering::FontHooks hooks = TextRendering::GetFontHooks();
    hooks.*entry = function;
    TextRendering::SetFontHooks(hooks);
}

// Makes fonts and destroys them after each test. The font class then starts again, so that the
// system fonts a test registered do not reach the next.
class FontTest : public testing::Test
{
protected:
    void TearDown() override
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
        {
            if (Object* object = FindLiveObject(*it))
                DestroySingleObject(object);
        }
        m_Objects.clear();
        Font::CleanupClass();
        Font::InitializeClass();
    }

    Font* NewFont()
    {
        auto* font = static_cast<Font*>(Object::Produce(Font::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Objects.push_back(font->GetInstanceID());
        return font;
    }

    // A font read from the stored layout and awoken as loading awakens it.
    Font* LoadFont(StoredFont& source)
    {
        Font* font = NewFont();
        EXPECT_TRUE(CheckedReadInto(StoreSource(source), *font));
        font->AwakeAfterLoad(kDefaultAwakeFromLoad);
        return font;
    }

    // A dynamic font over a font file, with its names and its size.
    static StoredFont DynamicSource(const std::string& path, std::vector<std::string> names, float size = 16.0f)
    {
        StoredFont source;
        source.convertCase = Font::kDynamicFont;
        source.fontData = ReadFileBytes(path);
        EXPECT_FALSE(source.fontData.empty()) << path;
        source.fontNames = std::move(names);
        source.fontSize = size;
        return source;
    }

    Font* LoadDynamicFont(const std::string& path, std::vector<std::string> names, float size = 16.0f)
    {
        StoredFont source = DynamicSource(path, std::move(names), size);
        return LoadFont(source);
    }

    std::vector<InstanceID> m_Objects;
};

// What a dynamic font's atlas needs while a test runs: a device to upload to, a texture-size limit
// and a time manager counting the frames glyphs are kept for. Start installs them, Stop puts back
// what was there.
class FontAtlasEnvironment
{
public:
    void Start(GfxDevice& device)
    {
        m_SavedMaxTextureSize = GetGraphicsCaps().maxTextureSize;
        GetGraphicsCaps().maxTextureSize = 8192;
        SetGfxDevice(&device);
        time = static_cast<TimeManager*>(Object::Produce(kTimeManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
        time->SetDefaults();
        time->ResetTime(true);
        SetGameManagerAt(kGameManagerSlotTimeManager, time);
    }
    void Stop()
    {
        SetGameManagerAt(kGameManagerSlotTimeManager, nullptr);
        DestroySingleObject(time);
        time = nullptr;
        SetGfxDevice(nullptr);
        GetGraphicsCaps().maxTextureSize = m_SavedMaxTextureSize;
    }

    TimeManager* time = nullptr;

private:
    int m_SavedMaxTextureSize = 0;
};

inline CharacterInfo Glyph(uint32_t index, float width, Rectf vert = Rectf(0.0f, 0.0f, 0.0f, 0.0f))
{
    CharacterInfo info;
    info.index = index;
    info.width = width;
    info.vert = vert;
    info.uv = Rectf(float(index) / 256.0f, 0.5f, 0.25f, -0.25f);
    return info;
}

// A static font of size 10 whose glyphs have fixed rectangles: every printable ASCII character
// advances 5 pixels ('W' 10) and draws a 4 x 8 quad one pixel right of the pen; lines are 12
// pixels high and the ascent is 8.
inline StoredFont FixedGlyphFontSource(Font::KerningValues kerning = {})
{
    StoredFont source;
    source.fontSize = 10.0f;
    source.lineSpacing = 12.0f;
    source.ascent = 8.0f;
    source.kerning = 1.0f;
    source.kerningValues = std::move(kerning);
    for (uint32_t c = 32; c < 127; ++c)
        source.characterRects.push_back(Glyph(c, c == 'W' ? 10.0f : 5.0f, Rectf(1.0f, 0.0f, 4.0f, -8.0f)));
    return source;
}

// Feeds arbitrary UTF-16 text through the rich-text tag scanner and a dynamic font's atlas: the
// first byte picks the size and style, the rest are the text's units. One Liberation Sans font
// serves every input, so its atlas fills, rebuilds and grows up to a small device limit, where
// growth fails as it does on a device. Uploads go to a device that draws nothing; messages are
// silenced. System fonts are kept out: the font's names and the system fallback names find no
// system face, so a character the font lacks is searched for among the faces it has.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Tests/TestGfxDevice.h"
#include "Runtime/Text/Fuzz/HiddenSystemFonts.h"
#include "Runtime/Text/Tests/FontTestSupport.h"
#include "Runtime/Text/TextFormatting.h"

namespace
{
int SilenceConsole(int, const char*, va_list)
{
    return 0;
}

Font* StartOnce()
{
    static Font* font = [] {
        SetConsoleHook(&SilenceConsole);
        StartFontClasses();
        static TestGfxDevice device;
        SetGfxDevice(&device);
        GetGraphicsCaps().maxTextureSize = 1024;
        auto* texture = static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
        StoredFont source = LiberationAtlasSource(16.0f, texture->GetInstanceID());
        auto* loaded = static_cast<Font*>(Object::Produce(Font::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        CheckedReadInto(StoreSource(source), *loaded);
        loaded->AwakeAfterLoad(kDefaultAwakeFromLoad);
        for (const std::string& name : loaded->GetFontNames())
            HideSystemFonts(name);
        for (const std::string& name : TextRendering::GetSystemFallbackFontNames())
            HideSystemFonts(name);
        return loaded;
    }();
    return font;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Font* font = StartOnce();
    if (size < 1)
        return 0;
    const int32_t pixelSize = data[0] & 0x3F;
    const int32_t style = data[0] >> 6;
    std::vector<uint16_t> text((size - 1) / 2);
    if (!text.empty())
        memcpy(text.data(), data + 1, text.size() * sizeof(uint16_t));
    std::vector<TextRendering::TextFormatChange> changes;
    TextRendering::TextFormatting::GetFormatChanges(text.data(), int32_t(text.size()), changes);
    font->CacheFontForText(text.data(), int32_t(text.size()), pixelSize, style, changes);
    return 0;
}

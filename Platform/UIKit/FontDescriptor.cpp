#include "Platform/UIKit/FontDescriptor.h"

#include <fontconfig/fontconfig.h>
#include <strings.h>

namespace
{
bool HasName(FcPattern* font, const char* object, const std::string& name)
{
    FcChar8* value = nullptr;
    for (int i = 0; FcPatternGetString(font, object, i, &value) == FcResultMatch; ++i)
    {
        if (strcasecmp(reinterpret_cast<const char*>(value), name.c_str()) == 0)
            return true;
    }
    return false;
}
}

std::string FontDescriptorFilePath(const std::string& name)
{
    if (name.empty() || !FcInit())
        return std::string();
    FcPattern* all = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FULLNAME, FC_POSTSCRIPT_NAME, FC_FILE, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, all, objects);
    std::string path;
    for (int i = 0; fonts && i < fonts->nfont; ++i)
    {
        FcPattern* font = fonts->fonts[i];
        FcChar8* file = nullptr;
        if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch)
            continue;
        if (!HasName(font, FC_FAMILY, name) && !HasName(font, FC_FULLNAME, name) && !HasName(font, FC_POSTSCRIPT_NAME, name))
            continue;
        const std::string candidate = reinterpret_cast<const char*>(file);
        if (path.empty() || candidate < path)
            path = candidate;
    }
    if (fonts)
        FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(all);
    return path;
}

/*
 * Lists the installed fonts through fontconfig and reduces those bearing the name, in one pass, to
 * the file with the smallest distance from a regular face.
 */
#include "Platform/UIKit/FontDescriptor.h"

#include <fontconfig/fontconfig.h>
#include <strings.h>

#include <cstdlib>
#include <tuple>

namespace
{
// A font can carry several values for one property, such as a family name in several languages, so
// each is tried until the index runs out.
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

int IntegerOf(FcPattern* font, const char* object, int missing)
{
    int value = missing;
    return FcPatternGetInteger(font, object, 0, &value) == FcResultMatch ? value : missing;
}

// Lower is nearer the family's regular face.
std::tuple<bool, int, int> DistanceFromRegular(FcPattern* font)
{
    // Tuples compare left to right, so slant outweighs everything: an upright bold, (false, 120,
    // 0), beats a regular italic, (true, 0, 0). A property that is absent counts as regular.
    return {IntegerOf(font, FC_SLANT, FC_SLANT_ROMAN) != FC_SLANT_ROMAN,
            std::abs(IntegerOf(font, FC_WEIGHT, FC_WEIGHT_REGULAR) - FC_WEIGHT_REGULAR),
            std::abs(IntegerOf(font, FC_WIDTH, FC_WIDTH_NORMAL) - FC_WIDTH_NORMAL)};
}
}

std::string FontDescriptorFilePath(const std::string& name)
{
    if (name.empty() || !FcInit())
        return std::string();
    // An empty pattern matches every font. The results hold only the properties named in the
    // object set, so one read below must be listed there.
    FcPattern* all = FcPatternCreate();
    FcObjectSet* objects =
        FcObjectSetBuild(FC_FAMILY, FC_FULLNAME, FC_POSTSCRIPT_NAME, FC_FILE, FC_SLANT, FC_WEIGHT, FC_WIDTH, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, all, objects);
    std::string path;
    std::tuple<bool, int, int> distance;
    for (int i = 0; fonts && i < fonts->nfont; ++i)
    {
        FcPattern* font = fonts->fonts[i];
        FcChar8* file = nullptr;
        if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch)
            continue;
        if (!HasName(font, FC_FAMILY, name) && !HasName(font, FC_FULLNAME, name) && !HasName(font, FC_POSTSCRIPT_NAME, name))
            continue;
        const std::string candidate = reinterpret_cast<const char*>(file);
        const std::tuple<bool, int, int> candidateDistance = DistanceFromRegular(font);
        // The first match is taken unconditionally, because the initial distance is all zeros and
        // would beat or tie with any real one.
        if (path.empty() || candidateDistance < distance || (candidateDistance == distance && candidate < path))
        {
            path = candidate;
            distance = candidateDistance;
        }
    }
    if (fonts)
        FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(all);
    return path;
}

#include "Runtime/ImmediateGUI/ScriptBindings/GUIContentConversion.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/ImmediateGUI/GUIContent.h"
#include "Runtime/Mono/MonoApi.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/ObjectModel/Object.h"
#include "Runtime/Textures/Texture.h"

namespace
{
// The field offsets of the managed content class, looked up once per class (the class of a test's
// own assembly can differ from the engine's across runtimes, so the class is remembered too).
struct ContentLayout
{
    ScriptingClass* klass = nullptr;
    int text = -1;
    int image = -1;
    int tooltip = -1;
};

int FieldOffset(ScriptingClass* klass, const char* name)
{
    ScriptingField* field = ScriptingClassGetField(klass, name);
    return field != nullptr ? ScriptingFieldGetOffset(field) : -1;
}

const ContentLayout& LayoutOf(ScriptingClass* klass)
{
    static ContentLayout s_Layout;
    if (s_Layout.klass != klass)
    {
        s_Layout.klass = klass;
        s_Layout.text = FieldOffset(klass, "m_Text");
        s_Layout.image = FieldOffset(klass, "m_Image");
        s_Layout.tooltip = FieldOffset(klass, "m_Tooltip");
    }
    return s_Layout;
}

template<class T>
T* ReferenceAt(ScriptingObject* object, int offset)
{
    return offset >= 0 ? *reinterpret_cast<T**>(reinterpret_cast<char*>(object) + offset) : nullptr;
}

// The scratch text borrows the string's characters; it never owns, so nothing is freed here.
void Borrow(UTF16String& text, ScriptingString* string)
{
    text.text = string != nullptr ? mono_string_chars(string) : nullptr;
    text.length = string != nullptr ? mono_string_length(string) : 0;
    text.owns = false;
}

GUIContent& Scratch()
{
    static GUIContent s_Content;
    return s_Content;
}
} // namespace

const GUIContent& ConvertGUIContent(ScriptingObject* content)
{
    GUIContent& scratch = Scratch();
    if (content == nullptr)
    {
        WarningString("GUIContent is null. Use GUIContent.none.");
        Borrow(scratch.text, nullptr);
        Borrow(scratch.tooltip, nullptr);
        scratch.image = 0;
        return scratch;
    }
    const ContentLayout& layout = LayoutOf(ScriptingObjectGetClass(content));
    Borrow(scratch.text, ReferenceAt<ScriptingString>(content, layout.text));
    Borrow(scratch.tooltip, ReferenceAt<ScriptingString>(content, layout.tooltip));
    ScriptingObject* image = ReferenceAt<ScriptingObject>(content, layout.image);
    const Object* texture = static_cast<const Object*>(ScriptingObjectGetCachedPtr(image));
    scratch.image = texture != nullptr && texture->IsDerivedFrom(kTextureClassID) ? texture->GetInstanceID() : 0;
    return scratch;
}

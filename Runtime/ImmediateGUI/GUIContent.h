#pragma once

#include "Runtime/ObjectModel/InstanceID.h"
#include "Runtime/Text/UTF16String.h"

// What a control shows: text, tooltip and an image (a texture's instance ID, 0 for none). The
// texts may borrow their characters from whoever filled them; the content is only valid as long
// as those are.
struct GUIContent
{
    UTF16String text;
    UTF16String tooltip;
    InstanceID image = 0;
};

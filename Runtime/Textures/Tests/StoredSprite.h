/*
 * Provides plain sprite values with usable defaults and one Transfer that fixes their byte order.
 * A test changes the members it cares about and passes the struct on to be written.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Math/Rect.h"
#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/CoreServices/Math/Vector4.h"
#include "Runtime/ObjectModel/PPtr.h"

class Texture2D;

// The stored layout of a sprite, written field by field as a file holds it, so that tests can
// make sprites the way the engine gets them: by reading a file.
struct StoredSprite
{
    std::string name = "sprite";
    Rectf rect = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    Vector2f offset = Vector2f(0.0f, 0.0f);
    Vector4f border = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    float pixelsToUnits = 100.0f;
    uint32_t extrude = 0;
    PPtr<Texture2D> texture;
    std::vector<Vector3f> positions;
    std::vector<uint16_t> indices;
    Rectf textureRect = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    Vector2f textureRectOffset = Vector2f(0.0f, 0.0f);
    uint32_t settingsRaw = 0;
    // The identity transform: scale 1 and offset 0 on each axis.
    Vector4f uvTransform = Vector4f(1.0f, 0.0f, 1.0f, 0.0f);

    // The order here is the byte order a sprite is read in, so it must change together with the
    // sprite's own. The fields from texture onward belong to m_RD in the sprite; they are flat
    // here because nesting adds no bytes.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(rect, "m_Rect");
        transfer.Transfer(offset, "m_Offset");
        transfer.Transfer(border, "m_Border");
        transfer.Transfer(pixelsToUnits, "m_PixelsToUnits");
        transfer.Transfer(extrude, "m_Extrude");
        transfer.Transfer(texture, "texture");
        transfer.Transfer(positions, "vertices");
        transfer.Transfer(indices, "indices");
        // Pads after the 16-bit indices, so an odd count still leaves textureRect on a four-byte
        // boundary.
        transfer.Align();
        transfer.Transfer(textureRect, "textureRect");
        transfer.Transfer(textureRectOffset, "textureRectOffset");
        transfer.Transfer(settingsRaw, "settingsRaw");
        transfer.Transfer(uvTransform, "uvTransform");
        transfer.Align();
    }
};

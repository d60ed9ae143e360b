#pragma once

#include <string>
#include <vector>

#include "Runtime/Textures/Sprites/Sprite.h"
#include "Runtime/Textures/Tests/TextureTestSupport.h"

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
    Vector4f uvTransform = Vector4f(1.0f, 0.0f, 1.0f, 0.0f);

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
        transfer.Align();
        transfer.Transfer(textureRect, "textureRect");
        transfer.Transfer(textureRectOffset, "textureRectOffset");
        transfer.Transfer(settingsRaw, "settingsRaw");
        transfer.Transfer(uvTransform, "uvTransform");
        transfer.Align();
    }
};

// Texture tests plus sprites read from their stored layout; the sprite is awoken as after a load.
class SpriteTest : public TextureTest
{
protected:
    Sprite* LoadSprite(StoredSprite stored)
    {
        Sprite* sprite = Make<Sprite>(kSpriteClassID);
        ReadObject<NativeStreamReader>(WriteFields(stored), *sprite);
        sprite->AwakeAfterLoad(kDefaultAwakeFromLoad);
        return sprite;
    }

    // An RGBA32 texture; pixel (x, y) is opaque when solid(x, y).
    template<class Solid>
    Texture2D* MakeMask(int width, int height, Solid solid)
    {
        Texture2D* texture = Make<Texture2D>(kTexture2DClassID);
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1));
        std::vector<ColorRGBA32> pixels(size_t(width) * size_t(height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels[size_t(y * width + x)] = ColorRGBA32(255, 255, 255, solid(x, y) ? 255 : 0);
        texture->SetPixels32(0, pixels.data(), int64_t(pixels.size()));
        return texture;
    }
};

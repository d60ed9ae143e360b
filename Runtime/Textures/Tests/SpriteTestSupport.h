#pragma once

#include <string>
#include <vector>

#include "Runtime/Textures/Sprites/Sprite.h"
#include "Runtime/Textures/Tests/StoredSprite.h"
#include "Runtime/Textures/Tests/TextureTestSupport.h"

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

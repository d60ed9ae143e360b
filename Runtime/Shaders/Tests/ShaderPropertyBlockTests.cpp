/*
 * Checks ShaderPropertyBlock, which keeps a list of entries, each with a name, a shape and an
 * offset, beside one flat array of 32-bit words holding the values. Add calls append, Set calls
 * overwrite the first entry of that name if its shape fits, and Get calls find an entry and read
 * its words. The tests look at the raw words as well as the getters, since layout, hash and
 * borrowed views all depend on them. Colour tests also depend on the active colour space, which a
 * scope object sets for their duration.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Runtime/CoreServices/Math/ColorSpaceConversion.h"
#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/CoreServices/Utilities/HashFunctions.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"
#include "Runtime/Shaders/Tests/ColorSpaceTestSupport.h"

namespace
{
const char* const kMismatch = "The material property is different from already stored property.";

FastPropertyName Name(const char* text)
{
    return FastPropertyName(text);
}

// Copies the bits and converts nothing; memcpy avoids the undefined behaviour of reading a
// uint32_t through a float pointer.
float WordAsFloat(uint32_t word)
{
    float value;
    memcpy(&value, &word, sizeof(value));
    return value;
}

// Suits blocks that hold only float data: a texture ID in the words would come out as a
// meaningless float.
std::vector<float> ValuesOf(const ShaderPropertyBlock& block)
{
    std::vector<float> values;
    for (uint32_t word : block.GetValues())
        values.push_back(WordAsFloat(word));
    return values;
}
}

// Add does not look for an existing name, so duplicates can exist. Set and Get both work on the
// first one, which leaves the second value, 2.0, in place.
TEST(ShaderPropertyBlock, AddAppendsWhileSetReplacesTheFirstEntry)
{
    ShaderPropertyBlock block;
    block.AddFloat(Name("_Cutoff"), 1.0f);
    block.AddFloat(Name("_Cutoff"), 2.0f);
    ASSERT_EQ(2u, block.GetEntries().size());

    EXPECT_TRUE(block.SetFloat(Name("_Cutoff"), 3.0f));

    EXPECT_EQ(2u, block.GetEntries().size());
    EXPECT_EQ((std::vector<float>{3.0f, 2.0f}), ValuesOf(block));
    EXPECT_EQ(3.0f, *block.GetFloat(Name("_Cutoff")));
}

TEST(ShaderPropertyBlock, EntriesLayOutTheirWordsBackToBack)
{
    struct Row
    {
        const char* kind;
        // Offsets count words, not bytes. The float takes word 0, the vector 1 to 4, the matrix 5
        // to 20 and the texture 21 and 22, which gives 23 in total.
        int rows, cols, arraySize, dimension, offset;
    };
    const Row rows[] = {
        {"float", 1, 1, 1, 0, 0}, {"vector", 1, 4, 1, 0, 1}, {"matrix", 4, 4, 1, 0, 5}, {"texture", 1, 1, 2, 3, 21}};

    ShaderPropertyBlock block;
    const float vector[4] = {1, 2, 3, 4};
    block.AddFloat(Name("_A"), 0.5f);
    block.AddVector(Name("_B"), vector);
    Matrix4x4f identity;
    identity.SetIdentity();
    block.AddMatrix(Name("_C"), identity);
    block.AddTexture(Name("_D"), 3, 77u);

    ASSERT_EQ(4u, block.GetEntries().size());
    for (size_t i = 0; i < 4; ++i)
    {
        const ShaderPropertyBlockEntry& entry = block.GetEntries()[i];
        EXPECT_EQ(rows[i].rows, entry.rows) << rows[i].kind;
        EXPECT_EQ(rows[i].cols, entry.cols) << rows[i].kind;
        EXPECT_EQ(rows[i].arraySize, entry.arraySize) << rows[i].kind;
        EXPECT_EQ(rows[i].dimension, entry.textureDimension) << rows[i].kind;
        EXPECT_EQ(0, entry.padding) << rows[i].kind;
        EXPECT_EQ(rows[i].offset, entry.offset) << rows[i].kind;
    }
    ASSERT_EQ(23u, block.GetValues().size());
    // The matrix begins at word 5, so an identity shows 1 there and 0 in the next word.
    EXPECT_EQ(1.0f, WordAsFloat(block.GetValues()[5]));
    EXPECT_EQ(0.0f, WordAsFloat(block.GetValues()[6]));
    // A texture occupies two words: its ID, then a zero.
    EXPECT_EQ(77u, block.GetValues()[21]);
    EXPECT_EQ(0u, block.GetValues()[22]);
}

TEST(ShaderPropertyBlock, ShapeMismatchIsLoggedAndChangesNothing)
{
    ShaderPropertyBlock block;
    block.AddFloat(Name("_Glossiness"), 0.25f);
    block.AddTexture(Name("_MainTex"), 2, 12u);
    const float vector[4] = {1, 2, 3, 4};

    LogCapture log;
    EXPECT_FALSE(block.SetVector(Name("_Glossiness"), vector));
    EXPECT_NE(std::string::npos, log.Text().find(kMismatch));
    // Cleared between the attempts so that each refusal has to log its own message.
    log.Clear();
    // Float and texture entries are both 1 by 1, so rows and columns alone cannot tell them apart;
    // a mismatch has to be found in both directions.
    EXPECT_FALSE(block.SetFloat(Name("_MainTex"), 1.0f));
    EXPECT_NE(std::string::npos, log.Text().find(kMismatch));
    log.Clear();
    EXPECT_FALSE(block.SetTexture(Name("_Glossiness"), 2, 13u));
    EXPECT_NE(std::string::npos, log.Text().find(kMismatch));

    EXPECT_EQ(2u, block.GetEntries().size());
    EXPECT_EQ(0.25f, *block.GetFloat(Name("_Glossiness")));
    // The float fills word 0, so the texture ID is at word 1 and must still be 12.
    EXPECT_EQ(12u, block.GetValues()[1]);
}

TEST(ShaderPropertyBlock, SetFloatComponentAppendsAZeroVectorWithTheComponent)
{
    ShaderPropertyBlock block;
    // The name is new, so a vector of four zeros is appended first and component 2 is then
    // written.
    EXPECT_TRUE(block.SetFloatComponent(Name("_Tint"), 4, 2, 0.5f));

    ASSERT_EQ(1u, block.GetEntries().size());
    EXPECT_EQ(4, block.GetEntries()[0].cols);
    EXPECT_EQ((std::vector<float>{0, 0, 0.5f, 0}), ValuesOf(block));

    // The second call finds that entry and changes one word, keeping the 0.5 set before.
    EXPECT_TRUE(block.SetFloatComponent(Name("_Tint"), 4, 0, 2.0f));
    EXPECT_EQ((std::vector<float>{2.0f, 0, 0.5f, 0}), ValuesOf(block));
}

TEST(ShaderPropertyBlock, ComponentOutsideTheColumnsIsRefused)
{
    ShaderPropertyBlock block;
    block.AddFloat(Name("_Width"), 1.0f);
    block.AddFloat(Name("_Next"), 2.0f);

    LogCapture log;
    // Component 1 of a one-column entry would fall on word 1, which is the value of _Next.
    EXPECT_FALSE(block.SetFloatComponent(Name("_Width"), 1, 1, 9.0f));
    // With a name not yet stored, the range check must come before the append, or a refused call
    // would leave a zero vector behind.
    EXPECT_FALSE(block.SetFloatComponent(Name("_Fresh"), 4, 4, 9.0f));
    EXPECT_FALSE(block.SetFloatComponent(Name("_Fresh"), 4, -1, 9.0f));
    EXPECT_NE(std::string::npos, log.Text().find(kMismatch));

    EXPECT_EQ((std::vector<float>{1.0f, 2.0f}), ValuesOf(block));
    EXPECT_EQ(2u, block.GetEntries().size());
}

TEST(ShaderPropertyBlock, SetTextureReplacesIdAndDimension)
{
    ShaderPropertyBlock block;
    EXPECT_TRUE(block.SetTexture(Name("_MainTex"), 2, 40u));
    // A different texture dimension is no shape mismatch: the entry takes over both the new ID and
    // the new dimension.
    EXPECT_TRUE(block.SetTexture(Name("_MainTex"), 4, 41u));

    ASSERT_EQ(1u, block.GetEntries().size());
    EXPECT_EQ(4, block.GetEntries()[0].textureDimension);
    EXPECT_EQ(41u, block.GetValues()[0]);
}

TEST(ShaderPropertyBlock, ReadsMatchRowsColumnsAndNeverATexture)
{
    ShaderPropertyBlock block;
    const float vector[4] = {1, 2, 3, 4};
    // This ID has the bit pattern of 1.0f, so reading it as a float by mistake would give a
    // believable value.
    block.AddTexture(Name("_MainTex"), 2, 0x3F800000u);
    block.AddVector(Name("_Color"), vector);

    EXPECT_EQ(nullptr, block.GetFloat(Name("_MainTex")));
    EXPECT_EQ(nullptr, block.GetFloat(Name("_Color")));
    EXPECT_EQ(nullptr, block.GetVector(Name("_Missing")));
    const float* found = block.GetVector(Name("_Color"));
    ASSERT_NE(nullptr, found);
    EXPECT_EQ(3.0f, found[2]);
    ColorRGBA color;
    EXPECT_FALSE(block.GetColor(Name("_Missing"), color));
}

// Names and shapes are left out of the hash, so equal hashes do not mean that two blocks set the
// same properties.
TEST(ShaderPropertyBlock, HashCoversValuesOnly)
{
    ShaderPropertyBlock a;
    ShaderPropertyBlock b;
    a.AddFloat(Name("_First"), 0.75f);
    b.AddFloat(Name("_Second"), 0.75f);
    EXPECT_EQ(a.ComputeHash(), b.ComputeHash());
    // GetHash returns what ComputeHash worked out, so the hash must be computed before it is read.
    EXPECT_EQ(a.ComputeHash(), a.GetHash());

    const uint32_t word = 0x3F400000u; // 0.75
    // The hash runs over the raw value words, here the 4 bytes of one float, with this fixed seed.
    EXPECT_EQ(MurmurHash2A(&word, 4, 0x9747b28c), a.GetHash());

    b.SetFloat(Name("_Second"), 0.5f);
    EXPECT_NE(a.GetHash(), b.ComputeHash());

    ShaderPropertyBlock empty;
    EXPECT_EQ(ShaderPropertyBlockEmptyHash(), empty.ComputeHash());
    // The hash of an empty block equals that of zero bytes with the same seed.
    EXPECT_EQ(MurmurHash2A(nullptr, 0, 0x9747b28c), ShaderPropertyBlockEmptyHash());
}

TEST(ShaderPropertyBlock, ColoursAreStoredLinearInLinearSpace)
{
    // Must be in place before AddColor, because the conversion happens when the colour is stored.
    ColorSpaceScope linear(1);
    ShaderPropertyBlock block;
    const ColorRGBA authored(0.5f, 0.25f, 2.0f, 0.5f);
    block.AddColor(Name("_Color"), authored);

    const std::vector<float> stored = ValuesOf(block);
    // 0.5 goes through the sRGB curve: ((0.5 + 0.055) / 1.055) ^ 2.4 is about 0.214.
    EXPECT_NEAR(0.21404f, stored[0], 1e-4f);
    // Above 1 a plain power of 2.2 applies, so 2.0 is stored as about 4.59. Alpha, checked next,
    // is stored as given.
    EXPECT_NEAR(std::pow(2.0f, 2.2f), stored[2], 1e-4f);
    EXPECT_EQ(0.5f, stored[3]);

    ColorRGBA back;
    ASSERT_TRUE(block.GetColor(Name("_Color"), back));
    // GetColor converts back, so callers see the authored colour within rounding.
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(authored[i], back[i], 1e-5f) << "component " << i;

    // Written by itself, component 3 is converted as well, unlike the alpha that AddColor stores.
    EXPECT_TRUE(block.SetColorComponent(Name("_Color"), 4, 3, 0.5f));
    EXPECT_NEAR(0.21404f, ValuesOf(block)[3], 1e-4f);
}

TEST(ShaderPropertyBlock, ColoursAreKeptInGammaSpace)
{
    ColorSpaceScope gamma(0);
    ShaderPropertyBlock block;
    block.AddColor(Name("_Color"), ColorRGBA(0.5f, 0.25f, 2.0f, 0.5f));
    // No conversion takes place, so the values must match exactly.
    EXPECT_EQ((std::vector<float>{0.5f, 0.25f, 2.0f, 0.5f}), ValuesOf(block));
}

// A view works directly on the caller's arrays, which therefore have to outlive it.
TEST(ShaderPropertyBlock, ViewsBorrowCommandStreamMemory)
{
    ShaderPropertyBlockEntry entries[1] = {{Name("_Width").index, 1, 1, 0, 0, 1, 0}};
    uint32_t values[1] = {0x40000000u}; // 2.0
    {
        ShaderPropertyBlock view(entries, 1, values, 1);
        EXPECT_FALSE(view.GetEntries().owns_data());
        EXPECT_EQ(values, view.GetValues().data());
        EXPECT_EQ(2.0f, *view.GetFloat(Name("_Width")));
        // Writes through to the caller's array, as the name exists and the shape fits.
        EXPECT_TRUE(view.SetFloat(Name("_Width"), 3.0f));
    }
    // Read after the view is destroyed: 0x40400000 is 3.0f, so the write reached the array and the
    // destructor left it alone.
    EXPECT_EQ(0x40400000u, values[0]);
}

/*
 * Runs small drawing and sound scripts through the source parser and then through the picture
 * painter or the sound synthesizer. The helpers chain the two stages and read back one pixel or
 * one sample, so the tests can compare finished output with values worked out by hand. The failing
 * scripts check that errors from the second stage still carry the script's name and line. The
 * tests share no state; each one builds its own results.
 */
#include <gtest/gtest.h>

#include <array>

#include "Platform/SoundKit/WavReader.h"
#include "Tools/BundleBuilder/DrawingSource.h"
#include "Tools/BundleBuilder/SoundSource.h"

namespace
{
using Pixel = std::array<int, 4>;

// Drawing runs only if parsing succeeded, so the error text comes from the first stage that
// failed. The file name given here is the prefix that the expected errors must repeat.
bool Draw(const std::string& text, DrawnPicture& picture, std::string& error)
{
    SourceDocument drawing;
    return ParseSourceDocument("Sprites/test.drawing", text, drawing, error) && DrawPicture(drawing, picture, error);
}

// Pixels are stored as four bytes, red, green, blue and alpha, row after row with row 0 at the
// bottom. In a picture 16 wide, pixel (7, 6) starts at byte (6 * 16 + 7) * 4 = 412. The caller
// must keep x and y inside the picture.
Pixel At(const DrawnPicture& picture, int x, int y)
{
    const size_t offset = (size_t(y) * size_t(picture.width) + size_t(x)) * 4;
    return {picture.pixels[offset], picture.pixels[offset + 1], picture.pixels[offset + 2], picture.pixels[offset + 3]};
}

// Same two stages as for drawings: a parse error ends the chain before any sound is made.
bool Synthesize(const std::string& text, SynthesizedSound& sound, std::string& error)
{
    SourceDocument script;
    return ParseSourceDocument("Sounds/test.sound", text, script, error) && SynthesizeSound(script, sound, error);
}

// Parses the WAV image again on each call and takes the frame's two bytes, low byte first. The
// offset of frame * 2 holds only for mono 16-bit data, and the result of the parse is not looked
// at, so a test should first check that the image parses and has that format.
int16_t SampleAt(const SynthesizedSound& sound, int frame)
{
    SoundKit::WavInfo info;
    SoundKit::ParseWav(reinterpret_cast<const unsigned char*>(sound.wav.data()), sound.wav.size(), &info);
    // Going through uint16_t and then int16_t restores the sign: bytes 0x00 and 0xC0 join to
    // 49152, which becomes -16384.
    return int16_t(uint16_t(info.samples[frame * 2] | info.samples[frame * 2 + 1] << 8));
}
} // namespace

// Shapes paint in order over the background, from the lower-left corner, edges by their coverage.
TEST(DrawingSource, ShapesPaintInOrderFromTheLowerLeftCorner)
{
    DrawnPicture picture;
    std::string error;
    ASSERT_TRUE(Draw("picture\n  size = (16, 8)\n  background = (0, 0, 1)\nend\n"
                     "rect\n  rect = (0, 0, 4, 4)\n  color = (1, 0, 0)\nend\n"
                     "rect\n  rect = (0, 4, 2.5, 1)\n  color = (1, 0, 0)\nend\n"
                     "circle\n  center = (12, 4)\n  radius = 3\n  color = (0, 1, 0, 1)\nend\n"
                     "circle\n  center = (12.5, 4.5)\n  radius = 1\n  color = (1, 1, 1, 0.5)\nend\n"
                     "polygon\n  points = [(8, 8), (5, 8), (8, 5)]\n  color = (0, 0, 0)\nend\n"
                     "text\n  at = (5, 0)\n  text = \"1\"\n  color = (1, 1, 1)\nend\n",
                     picture, error))
        << error;
    ASSERT_EQ(picture.width, 16);
    ASSERT_EQ(picture.height, 8);
    struct Case
    {
        int x, y;
        Pixel expected;
        const char* what;
    };
    // The expected colours follow from pixel centres and coverage. The second rect ends at x =
    // 2.5, so it covers half of pixel 2, and red and blue each give 127.5, rounded to 128. Pixel
    // (15, 4) has its centre about 3.5 from the circle's centre, beyond the radius of 3. The
    // triangle's long edge is x + y = 13: pixel (5, 5) lies wholly below it, while (7, 6) lies
    // wholly above. That last pixel is white only because the text is painted after the black
    // triangle.
    const Case cases[] = {
        {1, 1, {255, 0, 0, 255}, "inside the first rect"},
        {4, 1, {0, 0, 255, 255}, "right of the rect: the background"},
        {2, 4, {128, 0, 128, 255}, "half covered by the second rect"},
        {15, 4, {0, 0, 255, 255}, "outside the circle"},
        {10, 4, {0, 255, 0, 255}, "inside the circle"},
        {12, 4, {128, 255, 128, 255}, "under the half-transparent dot"},
        {7, 7, {0, 0, 0, 255}, "inside the triangle"},
        {5, 5, {0, 0, 255, 255}, "beyond the triangle's long edge"},
        {7, 0, {255, 255, 255, 255}, "the glyph '1': its foot"},
        {7, 6, {255, 255, 255, 255}, "the glyph '1': its top"},
        {5, 3, {0, 0, 255, 255}, "the glyph '1': an unset pixel"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(At(picture, c.x, c.y), c.expected) << c.what;
}

TEST(DrawingSource, ABadDrawingNamesItsLine)
{
    const std::string picture = "picture\n  size = (4, 4)\nend\n";
    // A bad value is reported on its field's line, a missing field on the line of its block. The
    // ring case sets inner equal to radius to test the limit itself.
    const struct
    {
        std::string text;
        const char* error;
    } cases[] = {
        {"rect\n  rect = (0, 0, 1, 1)\n  color = (1, 1, 1)\nend\n",
         "Sprites/test.drawing:1: a drawing starts with its picture block: picture size = (32, 32) end"},
        {"picture\n  size = (4.5, 4)\nend\n", "Sprites/test.drawing:2: a picture's size is whole pixels from 1 to 2048"},
        {"picture\nend\n", "Sprites/test.drawing:1: the picture needs 'size'"},
        {picture + "star\n  color = (1, 1, 1)\nend\n", "Sprites/test.drawing:4: unknown shape 'star' (expected rect, circle, polygon or text)"},
        {picture + "rect\n  rect = (0, 0, 1, 1)\n  color = (2, 0, 0)\nend\n", "Sprites/test.drawing:6: 'color' takes colour components from 0 to 1"},
        {picture + "rect\n  rect = (0, 0, 1)\n  color = (1, 0, 0)\nend\n", "Sprites/test.drawing:5: 'rect' takes 4 numbers in a tuple"},
        {picture + "rect\n  rect = (0, 0, 1, 1)\n  colour = (1, 0, 0)\nend\n", "Sprites/test.drawing:6: the rect has no field 'colour'"},
        {picture + "circle\n  center = (1, 1)\n  radius = 2\n  inner = 2\n  color = (1, 0, 0)\nend\n",
         "Sprites/test.drawing:7: a ring's inner radius is from 0 to below its radius"},
        {picture + "polygon\n  points = [(0, 0), (1, 1)]\n  color = (1, 0, 0)\nend\n",
         "Sprites/test.drawing:5: 'points' takes a list of at least 3 points (x, y)"},
        {picture + "text\n  at = (0, 0)\n  text = \"A#\"\n  color = (1, 0, 0)\nend\n", "Sprites/test.drawing:6: the pixel font has no glyph for '#'"},
    };
    for (const auto& c : cases)
    {
        DrawnPicture drawn;
        std::string error;
        EXPECT_FALSE(Draw(c.text, drawn, error)) << c.error;
        EXPECT_EQ(error, c.error);
    }
}

// Tones follow each other unless they give a start; the clip is a mono 16-bit WAV image.
TEST(SoundSource, TonesMixAtTheirStartsIntoAMonoWav)
{
    SynthesizedSound sound;
    std::string error;
    ASSERT_TRUE(Synthesize("sound\n  rate = 8000\nend\n"
                           "tone\n  wave = \"square\"\n  from = 1000\n  time = 0.01\n  volume = 0.5\n  attack = 0\n  release = 0\nend\n"
                           "tone\n  wave = \"noise\"\n  time = 0.01\n  volume = 0.25\nend\n"
                           "tone\n  wave = \"saw\"\n  from = 100\n  to = 200\n  time = 0.005\n  at = 0\n  volume = 0.25\n  attack = 0\n  release = 0\nend\n",
                           sound, error))
        << error;
    EXPECT_EQ(sound.rate, 8000);
    // The square and the noise last 80 frames each (0.01 s at 8000 a second) and play one after
    // the other, giving 160. The saw has its own start at 0, so it overlaps the square and adds no
    // length.
    EXPECT_EQ(sound.frames, 160);
    SoundKit::WavInfo info;
    ASSERT_EQ(SoundKit::ParseWav(reinterpret_cast<const unsigned char*>(sound.wav.data()), sound.wav.size(), &info), SoundKit::kResultOK);
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.sampleRate, 8000);
    EXPECT_EQ(info.bits, 16);
    EXPECT_EQ(info.frames, 160u);
    // A 1000 Hz square at 8000 samples a second: four samples up, four down; the saw mixed in
    // over the first 40 starts at -0.25.
    EXPECT_EQ(SampleAt(sound, 0), 8192);
    // Frames 48 and 52 lie past the saw's 40 frames, so the square is heard alone at its volume of
    // 0.5. With a period of 8 frames, 48 begins a high half and 52 a low half.
    EXPECT_EQ(SampleAt(sound, 48), 16384);
    EXPECT_EQ(SampleAt(sound, 52), -16384);
    // The noise starts and ends silent (its attack and release) and is not silent between.
    EXPECT_EQ(SampleAt(sound, 80), 0);
    int loudest = 0;
    // Widening to int before abs keeps -32768 representable once its sign is dropped. The upper
    // bound checked below, 8192, is the noise's volume of 0.25 at 16 bits.
    for (int frame = 80; frame < 160; ++frame)
        loudest = std::max(loudest, std::abs(int(SampleAt(sound, frame))));
    EXPECT_GT(loudest, 1000);
    EXPECT_LE(loudest, 8192);

    // The same script is built a second time because it contains noise: the whole images can match
    // only if the noise values repeat from run to run.
    SynthesizedSound again;
    ASSERT_TRUE(Synthesize("sound\n  rate = 8000\nend\n"
                           "tone\n  wave = \"square\"\n  from = 1000\n  time = 0.01\n  volume = 0.5\n  attack = 0\n  release = 0\nend\n"
                           "tone\n  wave = \"noise\"\n  time = 0.01\n  volume = 0.25\nend\n"
                           "tone\n  wave = \"saw\"\n  from = 100\n  to = 200\n  time = 0.005\n  at = 0\n  volume = 0.25\n  attack = 0\n  release = 0\nend\n",
                           again, error));
    EXPECT_EQ(again.wav, sound.wav) << "a script synthesises the same clip on every build";
}

TEST(SoundSource, ABadScriptNamesItsLine)
{
    const std::string head = "sound\nend\n";
    const struct
    {
        std::string text;
        const char* error;
    } cases[] = {
        {"tone\n  from = 1\n  time = 1\nend\n", "Sounds/test.sound:1: a sound script starts with its sound block: sound rate = 22050 end"},
        {"sound\n  rate = 100\nend\n", "Sounds/test.sound:2: 'rate' is from 8000 to 48000"},
        {head, "Sounds/test.sound:1: a sound script has at least one tone"},
        {head + "beep\nend\n", "Sounds/test.sound:3: unknown block 'beep' (a sound script holds tone blocks)"},
        {head + "tone\n  wave = \"organ\"\n  from = 1\n  time = 1\nend\n",
         "Sounds/test.sound:4: 'wave' is \"sine\", \"square\", \"triangle\", \"saw\" or \"noise\""},
        {head + "tone\n  time = 1\nend\n", "Sounds/test.sound:3: a tone needs 'from' and 'time'"},
        {head + "tone\n  from = 440\n  time = 1\n  volume = 2\nend\n", "Sounds/test.sound:6: 'volume' is from 0 to 1"},
        {head + "tone\n  from = 440\n  time = 1\n  pitch = 2\nend\n", "Sounds/test.sound:6: the tone has no field 'pitch'"},
        {head + "tone\n  from = 440\n  time = 6\nend\ntone\n  from = 440\n  time = 6\nend\n",
         "Sounds/test.sound:7: the sound runs past 10 seconds"},
    };
    for (const auto& c : cases)
    {
        SynthesizedSound sound;
        std::string error;
        EXPECT_FALSE(Synthesize(c.text, sound, error)) << c.error;
        EXPECT_EQ(error, c.error);
    }
}

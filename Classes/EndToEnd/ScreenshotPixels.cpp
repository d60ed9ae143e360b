// Checks pixels of a screenshot: ScreenshotPixels FILE.png CHECK [CHECK ...], each CHECK either
// X,Y=R,G,B[,T] (the pixel has the colour), X0,Y0-X1,Y1~R,G,B>=N (at least N pixels of the
// rectangle from X0,Y0 to X1,Y1, both included, have the colour: drawn text, whose glyphs land
// where the font puts them) or X0,Y0-X1,Y1~R,G,B<=N (at most N do: no glyph outside its line).
// X and Y count from the picture's top-left corner; each channel may
// differ by at most T, or by 3 when no T is given (blending and rounding), so a point whose colour
// depends on a tint not known in advance (a control's highlight) takes a wider T. Prints every
// mismatch and exits 1 when there is one, 2 when the file is unreadable.
// ScreenshotPixels --same FILE.png FILE.png [FILE.png ...] checks instead that the pictures are
// equal pixel for pixel (size and every channel, alpha included): it prints the first difference
// and exits 1 when they are not. --within N FILE.png FILE.png ... allows each channel to differ by
// up to N (the same pictures drawn by two devices).
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
// RGBA pixels of a PNG file; false (with the reason printed) when it cannot be read.
bool ReadPicture(const char* file, png_image& image, std::vector<png_byte>& pixels)
{
    image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file))
    {
        std::fprintf(stderr, "%s: %s\n", file, image.message);
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
    {
        std::fprintf(stderr, "%s: %s\n", file, image.message);
        return false;
    }
    return true;
}

int ComparePictures(int count, char** files, int tolerance)
{
    png_image first;
    std::vector<png_byte> reference;
    if (!ReadPicture(files[0], first, reference))
        return 2;
    for (int i = 1; i < count; ++i)
    {
        png_image image;
        std::vector<png_byte> pixels;
        if (!ReadPicture(files[i], image, pixels))
            return 2;
        if (image.width != first.width || image.height != first.height)
        {
            std::fprintf(stderr, "%s is %ux%u, %s %ux%u\n", files[i], image.width, image.height, files[0], first.width,
                         first.height);
            return 1;
        }
        for (size_t p = 0; p < pixels.size(); ++p)
        {
            if (std::abs(int(pixels[p]) - int(reference[p])) > tolerance)
            {
                const size_t pixel = p / 4;
                std::fprintf(stderr, "%s differs from %s first at pixel %zu,%zu (%d against %d)\n", files[i], files[0],
                             pixel % image.width, pixel / image.width, int(pixels[p]), int(reference[p]));
                return 1;
            }
        }
    }
    std::printf("%d pictures are the same\n", count);
    return 0;
}
}

int main(int argc, char** argv)
{
    if (argc >= 4 && std::strcmp(argv[1], "--same") == 0)
        return ComparePictures(argc - 2, argv + 2, 0);
    if (argc >= 5 && std::strcmp(argv[1], "--within") == 0)
        return ComparePictures(argc - 3, argv + 3, std::atoi(argv[2]));
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: %s FILE.png X,Y=R,G,B ... | --same FILE.png FILE.png ... | --within N FILE.png FILE.png ...\n", argv[0]);
        return 2;
    }
    png_image image;
    std::vector<png_byte> pixels;
    if (!ReadPicture(argv[1], image, pixels))
        return 2;
    const unsigned defaultTolerance = 3;
    const auto matches = [&](unsigned x, unsigned y, unsigned r, unsigned g, unsigned b, unsigned tolerance = defaultTolerance) {
        const png_byte* p = &pixels[(size_t(y) * image.width + x) * 4];
        return std::abs(int(p[0]) - int(r)) <= int(tolerance) && std::abs(int(p[1]) - int(g)) <= int(tolerance) &&
               std::abs(int(p[2]) - int(b)) <= int(tolerance);
    };
    int failures = 0;
    for (int i = 2; i < argc; ++i)
    {
        unsigned x, y, r, g, b;
        unsigned x1, y1, limit;
        char relation[3] = {};
        if (std::sscanf(argv[i], "%u,%u-%u,%u~%u,%u,%u%2[<>=]%u", &x, &y, &x1, &y1, &r, &g, &b, relation, &limit) == 9)
        {
            const bool atLeast = relation[0] == '>' && relation[1] == '=';
            const bool atMost = relation[0] == '<' && relation[1] == '=';
            if ((!atLeast && !atMost) || x > x1 || y > y1 || x1 >= image.width || y1 >= image.height)
            {
                std::fprintf(stderr, "bad check \"%s\"\n", argv[i]);
                return 2;
            }
            unsigned found = 0;
            for (unsigned row = y; row <= y1; ++row)
                for (unsigned column = x; column <= x1; ++column)
                    found += matches(column, row, r, g, b) ? 1 : 0;
            if (atLeast ? found < limit : found > limit)
            {
                std::fprintf(stderr, "%u pixels of %u,%u-%u,%u are %u,%u,%u, expected at %s %u\n", found, x, y, x1, y1, r, g, b,
                             atLeast ? "least" : "most", limit);
                ++failures;
            }
            continue;
        }
        unsigned tolerance = defaultTolerance;
        const int fields = std::sscanf(argv[i], "%u,%u=%u,%u,%u,%u", &x, &y, &r, &g, &b, &tolerance);
        if (fields < 5 || x >= image.width || y >= image.height)
        {
            std::fprintf(stderr, "bad check \"%s\"\n", argv[i]);
            return 2;
        }
        if (!matches(x, y, r, g, b, tolerance))
        {
            const png_byte* p = &pixels[(size_t(y) * image.width + x) * 4];
            std::fprintf(stderr, "pixel %u,%u is %d,%d,%d, expected %u,%u,%u within %u\n", x, y, p[0], p[1], p[2], r, g, b, tolerance);
            ++failures;
        }
    }
    std::printf("%d of %d pixels as expected\n", argc - 2 - failures, argc - 2);
    return failures == 0 ? 0 : 1;
}

// Writes what an X window shows, as the X server holds it, to a PNG file: WindowShot WINDOW FILE.png
// (WINDOW the window's X identifier, in decimal). Scripts that drive the player in a real window
// check the file with ScreenshotPixels. Exits 1 when the window or the file cannot be had.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
// A window that is not wholly on the screen cannot be read: said, rather than the default abort.
int ReportXError(Display* display, XErrorEvent* error)
{
    char text[256] = {};
    XGetErrorText(display, error->error_code, text, sizeof(text));
    std::fprintf(stderr, "WindowShot: the X server refused: %s (is the window wholly on the screen?)\n", text);
    std::exit(1);
}
}

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: WindowShot WINDOW FILE.png\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        std::fprintf(stderr, "WindowShot: no X server\n");
        return 1;
    }
    XSetErrorHandler(&ReportXError);
    const Window window = static_cast<Window>(std::strtoul(argv[1], nullptr, 10));
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
    {
        std::fprintf(stderr, "WindowShot: no window %s\n", argv[1]);
        XCloseDisplay(display);
        return 1;
    }
    XImage* image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (image == nullptr)
    {
        std::fprintf(stderr, "WindowShot: window %s cannot be read\n", argv[1]);
        XCloseDisplay(display);
        return 1;
    }
    std::vector<png_byte> rgb(size_t(attributes.width) * attributes.height * 3);
    for (int y = 0; y < attributes.height; ++y)
        for (int x = 0; x < attributes.width; ++x)
        {
            const unsigned long pixel = XGetPixel(image, x, y);
            png_byte* out = &rgb[(size_t(y) * attributes.width + x) * 3];
            out[0] = png_byte((pixel & image->red_mask) >> __builtin_ctzl(image->red_mask));
            out[1] = png_byte((pixel & image->green_mask) >> __builtin_ctzl(image->green_mask));
            out[2] = png_byte((pixel & image->blue_mask) >> __builtin_ctzl(image->blue_mask));
        }
    XDestroyImage(image);
    XCloseDisplay(display);
    png_image picture = {};
    picture.version = PNG_IMAGE_VERSION;
    picture.width = png_uint_32(attributes.width);
    picture.height = png_uint_32(attributes.height);
    picture.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&picture, argv[2], 0, rgb.data(), 0, nullptr))
    {
        std::fprintf(stderr, "WindowShot: %s: %s\n", argv[2], picture.message);
        return 1;
    }
    return 0;
}

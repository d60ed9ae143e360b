/*
 * Loads PNG files as images that keep their encoded bytes, and wraps them in views. A bundle name
 * is turned into a path, the header is read for the size, then the file is read into memory. A
 * null image passes on into a view with an empty frame instead of stopping the load.
 */
#include "Platform/UIKit/UIImageView.h"

#include <png.h>

#include <cstdio>

#include "Platform/Foundation/Bundle.h"

namespace
{
// Reads the header only: the size is all a view needs, the bytes stay encoded.
bool ReadPngSize(FILE* file, CGSize& size)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // A libpng error, such as a file that is no PNG, jumps back to this setjmp and ends in this
    // clean-up.
    if (info == nullptr || setjmp(png_jmpbuf(png)))
    {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    size = {double(png_get_image_width(png, info)), double(png_get_image_height(png, info))};
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}
} // namespace

std::shared_ptr<UIImage> UIImageWithContentsOfFile(const std::string& path)
{
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr)
        return nullptr;
    auto image = std::make_shared<UIImage>();
    const bool read = ReadPngSize(file, image->size);
    if (read && fseek(file, 0, SEEK_END) == 0)
    {
        image->png.resize(size_t(ftell(file)));
        // The header read and the seek moved the position; the copy must start at byte 0.
        rewind(file);
        image->png.resize(fread(image->png.data(), 1, image->png.size(), file));
    }
    fclose(file);
    return read ? image : nullptr;
}

std::shared_ptr<UIImage> UIImageFromBundle(const std::string& name, const std::string& type)
{
    const std::string path = Bundle::Main().pathForResource(name, type);
    return path.empty() ? nullptr : UIImageWithContentsOfFile(path);
}

// The base is built before m_Image, so the size is read before the move empties the pointer.
UIImageView::UIImageView(std::shared_ptr<UIImage> image)
    : UIView(image != nullptr ? CGRect{{0, 0}, image->size} : CGRect{}),
      m_Image(std::move(image))
{
}

std::vector<std::shared_ptr<UIView>> LoadInterfaceFile(const std::string& name)
{
    return {std::make_shared<UIImageView>(UIImageFromBundle(name, "png"))};
}

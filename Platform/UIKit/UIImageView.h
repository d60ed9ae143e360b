#pragma once

#include <memory>
#include <string>

#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIView.h"

// A PNG file as an image: its size in points (one point a pixel) and its bytes. Null when the file
// is missing or holds no PNG.
std::shared_ptr<UIImage> UIImageWithContentsOfFile(const std::string& path);
// The main bundle's file "name.type" as an image; null when there is none.
std::shared_ptr<UIImage> UIImageFromBundle(const std::string& name, const std::string& type);

// Shows an image. Nothing is composited on this platform: the view only holds what it shows.
class UIImageView : public UIView
{
public:
    // Framed at the origin with the image's size (an empty frame without an image).
    explicit UIImageView(std::shared_ptr<UIImage> image = nullptr);

    const std::shared_ptr<UIImage>& image() const { return m_Image; }
    void setImage(std::shared_ptr<UIImage> image) { m_Image = std::move(image); }

private:
    std::shared_ptr<UIImage> m_Image;
};

// The one top-level view of the interface file name: we have no interface-file format, so it is
// an image view showing the bundle's image "name.png" when there is one.
std::vector<std::shared_ptr<UIView>> LoadInterfaceFile(const std::string& name);

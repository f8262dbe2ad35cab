// Sprite.h - an image node. Its content size is its image's size (0 x 0 for a missing image).
// The default anchor point is the centre (0.5, 0.5).
#pragma once

#include <string>

#include "engine/core/Node.h"

namespace engine {

struct Image;

class Sprite : public Node {
public:
    // A sprite showing the image file (looked up through the ImageCache search paths).
    static Sprite* create(const std::string& file);
    // A sprite without an image (0 x 0) that can get one later.
    static Sprite* create();

    bool init() override;
    bool initWithFile(const std::string& file);

    // Changes the image; the content size follows it. Setting the same file again does nothing.
    void setTexture(const std::string& file);
    const std::string& getFile() const { return file_; }
    const Image* getImage() const { return image_; }

    // Draws only the part `rect` (in image pixels, origin bottom left) of the image.
    void setTextureRect(const Rect& rect);

    const Rect& getTextureRect() const { return rect_; }

    void draw(DrawList& list, const AffineTransform& world, const DrawContext& ctx) override;
    void describe(nlohmann::json& out) const override;

private:
    const Image* image_ = nullptr;
    Rect rect_;
    std::string file_;
};

}  // namespace engine

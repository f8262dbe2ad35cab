// Sprite.cpp - image nodes.
#include "engine/core/Sprite.h"

#include <nlohmann/json.hpp>

#include "engine/core/DrawList.h"
#include "engine/core/ImageCache.h"

namespace engine {

Sprite* Sprite::create(const std::string& file) { return makeAutoreleasedWith<Sprite>(&Sprite::initWithFile, file); }

Sprite* Sprite::create() { return makeAutoreleased<Sprite>(); }

bool Sprite::init() {
    if (!Node::init()) return false;
    setAnchorPoint({0.5f, 0.5f});
    return true;
}

bool Sprite::initWithFile(const std::string& file) {
    if (!init()) return false;
    setTexture(file);
    return true;   // a missing image gives a 0 x 0 sprite, not a failure
}

void Sprite::setTexture(const std::string& file) {
    // Setting the same file again changes nothing, so a rectangle chosen with setTextureRect()
    // survives. Another file resets the rectangle and the content size to the whole image.
    if (image_ && file == file_) return;
    file_ = file;
    if (file.empty()) {
        image_ = nullptr;
        rect_ = Rect();
        setContentSize({0, 0});
        return;
    }
    // The result is used without a null test, so get() has to return an image object even when the
    // file cannot be loaded.
    image_ = engine::images().get(file);
    const float w = static_cast<float>(image_->width), h = static_cast<float>(image_->height);
    rect_ = Rect(0, 0, w, h);
    setContentSize({w, h});
}

// Also resets the content size, so the part is drawn unscaled. To stretch it, set the content size
// after this call.
void Sprite::setTextureRect(const Rect& rect) {
    rect_ = rect;
    setContentSize(rect.size);
}

void Sprite::draw(DrawList& list, const AffineTransform& world, const DrawContext& ctx) {
    // An empty source rectangle has nothing to show and would make the scale below divide by zero.
    if (!image_ || !image_->valid() || rect_.size.width <= 0 || rect_.size.height <= 0) return;
    DrawCommand& c = list.commands().emplace_back();
    c.image = image_;
    const Size cs = getContentSize();
    if (cs.width == rect_.size.width && cs.height == rect_.size.height) {
        c.transform = world;
    } else {
        // The quad spans the source rectangle; stretch it over the content size.
        AffineTransform s{cs.width / rect_.size.width, 0, 0, cs.height / rect_.size.height, 0, 0};
        // A 50 x 20 source on a 100 x 20 content size gets a scale of 2 across and 1 down.
        c.transform = world * s;
    }
    c.source = rect_;
    const Color3B t = getColor();
    // The node's opacity becomes the alpha of the tint.
    c.color = Color4B{t.r, t.g, t.b, getOpacity()};
    c.clipped = ctx.clipped;
    c.clip = ctx.clip;
    c.globalZ = getGlobalZOrder();
}

void Sprite::describe(nlohmann::json& out) const {
    out["image"] = file_.empty() ? nlohmann::json(nullptr) : nlohmann::json(file_);
}

}  // namespace engine

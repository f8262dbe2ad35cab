// Menu.cpp - image buttons and the menu that routes touches to them.
#include "engine/widgets/Menu.h"

#include <new>

#include <nlohmann/json.hpp>

#include "engine/core/EventDispatcher.h"
#include "engine/core/Events.h"
#include "engine/core/Stage.h"

namespace engine {

namespace {

// Visible itself and through all its ancestors.
bool shownInTree(const Node* n) {
    for (; n; n = n->getParent()) {
        if (!n->isVisible()) return false;
    }
    return true;
}

}  // namespace

// ---- MenuItemImage

MenuItemImage* MenuItemImage::create(const std::string& normal, const std::string& pressed, Callback cb) {
    return makeAutoreleasedWith<MenuItemImage>(&MenuItemImage::initWith, normal, pressed, std::move(cb));
}

bool MenuItemImage::initWith(const std::string& normal, const std::string& pressed, Callback cb) {
    // A missing image gives a 0 x 0 button (never hit), not a failure.
    if (!initWithFile(normal) && !Sprite::init()) return false;
    normal_ = normal;
    pressed_ = pressed;
    callback_ = std::move(cb);
    return true;
}

void MenuItemImage::setNormalImage(const std::string& file) {
    normal_ = file;
    pressed_ = file;
    setTexture(file);
}

void MenuItemImage::selected() {
    selected_ = true;
    if (!pressed_.empty() && pressed_ != normal_) setTexture(pressed_);
}

void MenuItemImage::unselected() {
    selected_ = false;
    if (getFile() != normal_) setTexture(normal_);
}

void MenuItemImage::activate() {
    if (!callback_) return;
    RefPtr<MenuItemImage> keep(this);   // the callback may remove the item
    Callback cb = callback_;            // ... or replace its callback
    cb(this);
}

void MenuItemImage::describe(nlohmann::json& out) const {
    Sprite::describe(out);
    out["enabled"] = enabled_;
    out["selected"] = selected_;
}

// ---- Menu

Menu* Menu::create(std::initializer_list<MenuItemImage*> items) {
    return createWithArray(std::vector<MenuItemImage*>(items));
}

Menu* Menu::createWithArray(const std::vector<MenuItemImage*>& items) {
    return makeAutoreleasedWith<Menu>(&Menu::initWithItems, items);
}

bool Menu::initWithItems(const std::vector<MenuItemImage*>& items) {
    if (!Layer::init()) return false;
    setAnchorPoint({0, 0});
    setPosition(0, 0);
    for (MenuItemImage* item : items) {
        if (item) addChild(item);
    }
    listener_ = EventListenerTouchOneByOne::create();
    listener_->setSwallowTouches(true);
    listener_->onTouchBegan = [this](Touch* touch, Event*) {
        if (held_) return false;   // one touch at a time
        MenuItemImage* item = itemAt(touch->getLocation());
        if (!item) return false;
        held_ = item;
        heldTouch_ = touch->getId();
        item->selected();
        return true;
    };
    listener_->onTouchMoved = [this](Touch* touch, Event*) {
        if (!held_ || touch->getId() != heldTouch_) return;
        // The pressed look follows the finger: off the item it shows its normal image.
        bool over = itemAt(touch->getLocation()) == held_.get();
        if (over && !held_->isSelected()) held_->selected();
        else if (!over && held_->isSelected()) held_->unselected();
    };
    listener_->onTouchEnded = [this](Touch* touch, Event*) {
        if (touch->getId() == heldTouch_) release(true, touch->getLocation());
    };
    listener_->onTouchCancelled = [this](Touch* touch, Event*) {
        if (touch->getId() == heldTouch_) release(false, {});
    };
    engine::stage().dispatcher().addEventListenerWithSceneGraphPriority(listener_, this);
    return true;
}

void Menu::release(bool fire, Vec2 world) {
    RefPtr<MenuItemImage> item = held_;
    held_ = RefPtr<MenuItemImage>();
    heldTouch_ = -1;
    if (!item) return;
    item->unselected();
    // Fires only over the same item, and only if it can still be hit (not hidden or disabled
    // meanwhile, still in this menu).
    if (fire && item->getParent() == this && itemAt(world) == item.get()) item->activate();
}

void Menu::onExit() {
    if (held_) {
        held_->unselected();
        held_ = RefPtr<MenuItemImage>();
        heldTouch_ = -1;
    }
    Layer::onExit();
}

MenuItemImage* Menu::itemAt(Vec2 world) const {
    if (!enabled_ || !shownInTree(this)) return nullptr;
    AffineTransform toWorld = getNodeToWorldTransform();
    if (toWorld.a * toWorld.d - toWorld.b * toWorld.c == 0) return nullptr;   // squashed to nothing
    Vec2 local = toWorld.inverse().apply(world);
    const auto& children = sortedChildren();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto* item = dynamic_cast<MenuItemImage*>(*it);
        if (!item || !item->isVisible() || !item->isEnabled()) continue;
        Rect box = item->getBoundingBox();
        if (box.size.width <= 0 || box.size.height <= 0) continue;   // a 0 x 0 button is never hit
        if (box.containsPoint(local)) return item;
    }
    return nullptr;
}

}  // namespace engine

// Menu.h - a menu of image buttons. The menu takes a touch that begins on a visible, enabled item
// and swallows it (nothing under the menu gets that touch); the item shows its pressed image while
// held and fires its callback when the touch ends over it. Items are tested topmost first.
// The menu is a full-screen layer at (0, 0) (anchor (0, 0)); its items are its children, placed in
// its space. One touch at a time holds an item.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/core/Layer.h"
#include "engine/core/Sprite.h"

namespace engine {

class EventListenerTouchOneByOne;

class MenuItemImage : public Sprite {
public:
    using Callback = std::function<void(MenuItemImage*)>;
    static MenuItemImage* create(const std::string& normal, const std::string& pressed, Callback cb);
    bool initWith(const std::string& normal, const std::string& pressed, Callback cb);

    void setEnabled(bool on) { enabled_ = on; }
    bool isEnabled() const { return enabled_; }
    // Changes both looks (the game gives its buttons one image for both).
    void setNormalImage(const std::string& file);
    void setPressedImage(const std::string& file) { pressed_ = file; }
    const std::string& normalImage() const { return normal_; }
    void setCallback(Callback cb) { callback_ = std::move(cb); }

    // Called by the menu.
    void selected();
    void unselected();
    void activate();
    bool isSelected() const { return selected_; }

    void describe(nlohmann::json& out) const override;

private:
    std::string normal_, pressed_;
    Callback callback_;
    bool enabled_ = true;
    bool selected_ = false;
};

class Menu : public Layer {
public:
    static Menu* create(std::initializer_list<MenuItemImage*> items);
    static Menu* createWithArray(const std::vector<MenuItemImage*>& items);
    bool initWithItems(const std::vector<MenuItemImage*>& items);
    void setEnabled(bool on) { enabled_ = on; }
    bool isEnabled() const { return enabled_; }
    // The item a touch is holding now (nullptr when none).
    MenuItemImage* heldItem() const { return held_.get(); }
    // The topmost item that a touch at `world` (design space) would hit now, or nullptr: only a
    // visible, enabled item of a visible, enabled menu whose ancestors are all visible.
    MenuItemImage* itemAt(Vec2 world) const;

    void onExit() override;

private:
    void release(bool fire, Vec2 world);
    EventListenerTouchOneByOne* listener_ = nullptr;
    RefPtr<MenuItemImage> held_;   // kept alive while held, even if removed meanwhile
    int heldTouch_ = -1;
    bool enabled_ = true;
};

}  // namespace engine

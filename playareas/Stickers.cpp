// Stickers.cpp - the decoration step's stickers and their panel.
//
//   listener     NodeTouchListener: one-by-one, told its node, cloned per sticker and per button
//   adding       addStiker: random spot on the nail from the shared generator, scale s, z-order 100,
//                tag = number
//   sticker      began: inside its own rectangle (follows its turn and size) and in front of every
//                other sticker there, picked, to the front, panel in; moved: the drag table with its
//                clamps; ended: nothing
//   panel        addStikerModificationPanel: five buttons and the preview
//   buttons      began: press, then delete / turn / resize the picked sticker; ended or cancelled:
//                release, and the turn or resize that finger started stops where it stands
#include <algorithm>
#include <cstdio>

#include "core/SceneSkeleton.h"
#include "engine/core/Actions.h"
#include "engine/core/Random.h"
#include "engine/core/Stage.h"
#include "PickedGlow.h"
#include "PlayArea_4.h"
#include "Stickers.h"

using namespace engine;

namespace {

constexpr const char* kTapSound = "tap button.mp3";
constexpr const char* kDeleteSound = "tap_delete.mp3";
constexpr const char* kOtherSound = "tap_other.mp3";
constexpr int kStickerZ = 100;

float times(double f, float s) { return static_cast<float>(f * static_cast<double>(s)); }

std::string stickerImage(int category, int n) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "main_item_%d_%d.png", category, n);
    return buf;
}

// The point inside the node's own rectangle (0, 0, size)?
bool inside(const Node* node, Vec2 world, Size size) {
    const Vec2 local = node->convertToNodeSpace(world);
    return Rect(0, 0, size.width, size.height).containsPoint(local);
}

}  // namespace

// ---- the listener

NodeTouchListener* NodeTouchListener::create() { return makeAutoreleased<NodeTouchListener>(); }

NodeTouchListener::NodeTouchListener() {
    onTouchBegan = [this](Touch* t, Event*) { return began ? began(node(), t) : false; };
    onTouchMoved = [this](Touch* t, Event*) {
        if (moved) moved(node(), t);
    };
    onTouchEnded = [this](Touch* t, Event*) {
        if (ended) ended(node(), t);
    };
    onTouchCancelled = [this](Touch* t, Event*) {
        if (cancelled) cancelled(node(), t);
    };
}

NodeTouchListener* NodeTouchListener::clone() const {
    NodeTouchListener* l = create();
    l->began = began;
    l->moved = moved;
    l->ended = ended;
    l->cancelled = cancelled;
    l->setSwallowTouches(isSwallowTouches());
    l->setEnabled(isEnabled());
    return l;
}

// ---- adding

void PlayArea_4::addStiker(int n) {
    sticker_count += 1;
    Sprite* sticker = Sprite::create(stickerImage(category_no, n));
    sticker->setName("sticker");
    sticker->setPosition(newStickerSpot());
    sticker->setScale(designScale());
    addChild(sticker, kStickerZ, sticker_count);
    sticker_nodes_.push_back(sticker);
    engine::stage().dispatcher().addEventListenerWithSceneGraphPriority(sticker_listener->clone(), sticker);
}

// x first, then y, from the one shared generator over x 200..568 and y 400..800 (a replay with the
// same seed is exact). Each draw is then carried evenly onto the part of that range that lies on the
// nail, so a new sticker lands on the nail, not beside the finger, and a seeded run makes the same
// draws as ever.
Vec2 PlayArea_4::newStickerSpot() const {
    const int x = engine::rng().intInRange(200, 568);
    const int y = engine::rng().intInRange(400, 800);
    const Vec2 lo = designPos(200, 400), hi = designPos(568, 800);
    const Rect box = nail ? nail->getBoundingBox() : Rect();
    const float x0 = std::max(lo.x, box.minX()), x1 = std::min(hi.x, box.maxX());
    const float y0 = std::max(lo.y, box.minY()), y1 = std::min(hi.y, box.maxY());
    if (!(x0 < x1 && y0 < y1)) return designPos(static_cast<float>(x), static_cast<float>(y));   // no nail drawn
    return {x0 + static_cast<float>(x - 200) * (x1 - x0) / 368, y0 + static_cast<float>(y - 400) * (y1 - y0) / 400};
}

void PlayArea_4::showPickedGlow() {
    if (!picked_glow) return;
    Sprite* picked = finished_ ? nullptr : pickedSticker();
    // Drawn just behind the picked sticker, which is in front of the others.
    if (picked) reorderChild(picked_glow, kStickerZ);
    picked_glow->follow(picked);
}

Sprite* PlayArea_4::pickedSticker() const {
    if (selected_sticker == 0) return nullptr;
    for (Sprite* s : sticker_nodes_)
        if (s->getTag() == selected_sticker) return s;
    return nullptr;
}

// ---- the sticker listener

void PlayArea_4::addStikerTouchListener() {
    sticker_listener = NodeTouchListener::create();
    sticker_listener->retain();   // the prototype is never registered: the scene holds it
    sticker_listener->setSwallowTouches(false);
    sticker_listener->began = [this](Node* n, Touch* t) { return stickerBegan(n, t); };
    sticker_listener->moved = [this](Node* n, Touch* t) { stickerMoved(n, t); };
    sticker_listener->ended = [](Node*, Touch*) {};   // the sticker stays where the last move put it
}

// The sticker drawn in front under the point, or nullptr. One touch asks every sticker in turn, so
// the answer is kept for the touch it was found for.
Sprite* PlayArea_4::topmostStickerAt(const Touch* touch) {
    const uint64_t frame = engine::stage().frame();
    const Vec2 p = touch->getLocation();
    if (topmost_.frame == frame && topmost_.touch == touch->getId() && topmost_.point == p) return topmost_.sticker;
    Sprite* found = nullptr;
    const std::vector<Node*>& drawn = sortedChildren();
    for (auto it = drawn.rbegin(); it != drawn.rend() && !found; ++it) {
        Node* n = *it;
        if (n->getLocalZOrder() != kStickerZ || !n->isVisible() || !inside(n, p, n->getContentSize())) continue;
        const auto s = std::find(sticker_nodes_.begin(), sticker_nodes_.end(), n);
        if (s != sticker_nodes_.end()) found = *s;
    }
    topmost_ = {frame, touch->getId(), p, found};
    return found;
}

bool PlayArea_4::stickerBegan(Node* node, Touch* touch) {
    auto* sticker = static_cast<Sprite*>(node);
    // In the sticker's own space the test turns and grows with it.
    if (!inside(sticker, touch->getLocation(), sticker->getContentSize())) return false;
    // Stacked stickers come apart: only the one in front takes the touch.
    if (topmostStickerAt(touch) != sticker) return false;

    playSound(kTapSound);
    selected_sticker = sticker->getTag();
    showPickedGlow();
    reorderChild(sticker, kStickerZ);   // in front of the other stickers (and of its glow)
    sticker_preview->setTexture(sticker->getFile());

    if (sticker_panel->getPositionX() < POSX() * 90) {
        sticker_panel->stopAllActions();
        sticker_panel->setPosition(designPos(-150, 512));
        sticker_panel->runAction(MoveTo::create(0.1f, designPos(100, 512)));
    }
    return true;
}

void PlayArea_4::stickerMoved(Node* node, Touch* touch) {
    node->setPosition(dragTarget(convertToNodeSpace(touch->getLocation())));
}

// Inside the middle band the sticker rides 60 above the finger; outside it, it is held at the
// edges of the drag area (the corners are not those of one rectangle).
Vec2 PlayArea_4::dragTarget(Vec2 p) {
    const float left = POSX() * 239, right = POSX() * 445, cornerRight = POSX() * 405;
    const float low = POSY() * 410, high = POSY() * 869, lift = POSY() * 60;
    const float heldLow = POSY() * 380, heldLowLeft = POSY() * 450;
    const bool below = p.y < low, above = p.y > high;
    if (p.x < left) {
        if (below) return {left, heldLowLeft};
        if (above) return {left, high};
        return {left, p.y + lift};
    }
    if (p.x <= right) {
        if (below) return {p.x, heldLow};
        if (above) return {p.x, high};
        return {p.x, p.y + lift};
    }
    if (below) return {cornerRight, heldLow};
    if (above) return {cornerRight, high};
    return {right, p.y + lift};
}

// ---- the panel

void PlayArea_4::addStikerModificationPanel() {
    const float s = designScale();
    // Among the stickers, before any of them; it shows only round a picked one.
    picked_glow = PickedGlow::create();
    addChild(picked_glow, kStickerZ);

    sticker_panel = Sprite::create("Sticker_Buttonpanel.png");
    sticker_panel->setName("sticker_panel");
    sticker_panel->setPosition(designPos(-150, 512));
    sticker_panel->setScale(times(1.35, s));
    addChild(sticker_panel, 150);
    const float w = sticker_panel->getContentSize().width;

    struct ButtonDef {
        const char* image;
        float y;
        int tag;
        const char* name;
    };
    // From top to bottom: delete, turn left, bigger, (preview), smaller, turn right.
    const ButtonDef defs[5] = {
        {"Sticker_Delete.png", 339.5f, kDeleteTag, "delete_button"},
        {"Sticker_Rotation_Left.png", 273.5f, kTurnLeftTag, "turn_left_button"},
        {"Sticker_Rotation_Right.png", 51.5f, kTurnRightTag, "turn_right_button"},
        {"Sticker_Plus.png", 210.5f, kBiggerTag, "bigger_button"},
        {"Sticker_Minus.png", 104.5f, kSmallerTag, "smaller_button"},
    };
    for (int k = 0; k < 5; ++k) {
        Sprite* b = Sprite::create(defs[k].image);
        b->setName(defs[k].name);
        b->setPosition(0.5f * w, defs[k].y);
        sticker_panel->addChild(b, 10, defs[k].tag);
        sticker_buttons[k] = b;
    }
    sticker_preview = Sprite::create("main_item_3_1.png");
    sticker_preview->setName("sticker_preview");
    sticker_preview->setPosition(0.45f * w, 142.5f);
    sticker_preview->setScale(0.45f);
    sticker_panel->addChild(sticker_preview, 10);

    panel_listener = NodeTouchListener::create();
    panel_listener->setSwallowTouches(false);
    panel_listener->began = [this](Node* n, Touch* t) { return panelButtonBegan(n, t); };
    panel_listener->ended = [this](Node* n, Touch* t) { panelButtonEnded(n, t); };
    // A touch the system cancels (a call, a gesture) lets go of the button like a lifted finger,
    // so a sticker never goes on turning or growing by itself.
    panel_listener->cancelled = [this](Node* n, Touch* t) { panelButtonEnded(n, t); };
    EventDispatcher& d = engine::stage().dispatcher();
    d.addEventListenerWithSceneGraphPriority(panel_listener, sticker_buttons[0]);
    for (int k = 1; k < 5; ++k) d.addEventListenerWithSceneGraphPriority(panel_listener->clone(), sticker_buttons[k]);
}

bool PlayArea_4::panelButtonBegan(Node* button, Touch* touch) {
    // The button's rectangle has the size of its bounding box (image size times its scale).
    if (!inside(button, touch->getLocation(), button->getBoundingBox().size)) return false;
    button->setScale(0.9f);

    Sprite* sticker = pickedSticker();
    if (!sticker) return true;   // the press shows, nothing else happens
    const float s = designScale();
    switch (button->getTag()) {
        case kDeleteTag: {
            playSound(kDeleteSound);
            endHolds([sticker](const StickerHold& hold) { return hold.sticker.get() == sticker; });
            if (topmost_.sticker == sticker) topmost_ = {};
            sticker->removeFromParent();
            sticker_nodes_.erase(std::remove(sticker_nodes_.begin(), sticker_nodes_.end(), sticker),
                                 sticker_nodes_.end());
            // The numbers stay 1..sticker_count: the newest takes the freed number.
            if (sticker_count != selected_sticker) {
                for (Sprite* other : sticker_nodes_)
                    if (other->getTag() == sticker_count) {
                        other->setTag(selected_sticker);
                        break;
                    }
            }
            sticker_count -= 1;
            selected_sticker = 0;
            showPickedGlow();
            sticker_panel->runAction(MoveTo::create(0.1f, designPos(-150, 512)));
            break;
        }
        case kTurnLeftTag:
        case kTurnRightTag: {
            const float dir = button->getTag() == kTurnLeftTag ? -1.0f : 1.0f;
            playSound(kOtherSound);
            sticker->setRotation(sticker->getRotation() + 2 * dir);
            hold(touch, sticker, sticker->runAction(RepeatForever::create(RotateBy::create(0.1f, 10 * dir))));
            break;
        }
        case kBiggerTag: {
            const float biggest = times(1.5, s);
            const float scale = sticker->getScale();
            if (scale < biggest) {
                playSound(kOtherSound);
                hold(touch, sticker, sticker->runAction(ScaleTo::create((biggest - scale) * 3 / 0.5f * s, biggest)));
            }
            break;
        }
        case kSmallerTag: {
            const float smallest = times(0.75, s);
            const float scale = sticker->getScale();
            if (scale > smallest) {
                playSound(kOtherSound);
                hold(touch, sticker, sticker->runAction(ScaleTo::create((scale - smallest) * 3 / 0.5f * s, smallest)));
            }
            break;
        }
        default:
            break;
    }
    return true;
}

void PlayArea_4::panelButtonEnded(Node* button, Touch* touch) {
    button->setScale(1.0f);
    // Turning and resizing last exactly as long as the finger that started them stays down, even
    // when another finger picks another sticker meanwhile.
    const int id = touch->getId();
    endHolds([id](const StickerHold& hold) { return hold.touch == id; });
}

void PlayArea_4::hold(const Touch* touch, Sprite* sticker, Action* action) {
    const int id = touch->getId();
    endHolds([id](const StickerHold& h) { return h.touch == id; });   // one hold per finger
    holds_.push_back(StickerHold{id, RefPtr<Sprite>(sticker), RefPtr<Action>(action)});
}

template <class Pred>
void PlayArea_4::endHolds(Pred which) {
    // Stopped after they leave the list: stopping may release the last reference to a sticker.
    std::vector<StickerHold> ending;
    for (auto it = holds_.begin(); it != holds_.end();) {
        if (which(*it)) {
            ending.push_back(std::move(*it));
            it = holds_.erase(it);
        } else {
            ++it;
        }
    }
    for (StickerHold& h : ending) h.sticker->stopAction(h.action.get());
}

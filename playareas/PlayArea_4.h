// PlayArea_4.h - the fourth salon step, decoration. The nail painted in step 2 is shown again; the
// player picks one of eight categories on the tray (two a page, page arrows left and right) and taps
// items in the side bar's scroll list of that category. Every item tap puts a new sticker of it on
// the play area at a random spot; stickers can be picked up and dragged around the nail, and the
// sticker panel that slides in from the left edge deletes, turns and resizes the picked one. The
// first item of a visit starts the Next button's reveal; Next leads back to level selection.
//
// The step has no back-key handler of its own: the back key reaches only the settings panel. It
// reads the first touch of an event. Nothing of the decoration is kept when the scene is left.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Action.h"
#include "engine/core/Events.h"
#include "engine/core/Geometry.h"
#include "engine/core/Ref.h"
#include "engine/core/Scene.h"
#include "engine/core/Sprite.h"
#include "core/NailGallery.h"
#include "PagedLists.h"
#include "PlayAreaFrame.h"
#include "Stickers.h"

namespace engine {
class ParticleSystem;
class ScrollView;
}

class PickedGlow;

class PlayArea_4 : public PlayAreaFrame {
public:
    static PlayArea_4* create();
    static engine::Scene* createScene();
    bool init() override;
    ~PlayArea_4() override;

    // Level selection through a fade of 1 s.
    void home_Effect() override;
    // Opacity 254 for all category buttons, 255 for the two of the page shown (those answer taps).
    void layer_opacity() { paged.layer_opacity(); }
    // Stops every sound effect that plays, then plays `name` once (the sticker handlers' sounds).
    void playSound(const std::string& name);

    // ---- stickers (Stickers.cpp)
    // A new sticker "main_item_%d_%d.png" (category_no, n) at a random spot on the nail, not picked.
    void addStiker(int n);
    // Makes the prototype of the stickers' touch listener (kept until the scene goes).
    void addStikerTouchListener();
    // The sticker panel off the left edge, with its five buttons and the preview.
    void addStikerModificationPanel();
    // The picked sticker (number selected_sticker, among the stickers only), or nullptr.
    engine::Sprite* pickedSticker() const;
    // The stickers on the play area, in the order they were added.
    const std::vector<engine::Sprite*>& stickers() const { return sticker_nodes_; }
    // The decoration as it is now: the hand, the colour, the texture and the stickers in their
    // drawing order, in design units.
    NailDesign design() const;

    // Panel button tags.
    static constexpr int kDeleteTag = 101;
    static constexpr int kTurnLeftTag = 102;
    static constexpr int kTurnRightTag = 103;
    static constexpr int kBiggerTag = 104;
    static constexpr int kSmallerTag = 105;

    // ---- members (nodes belong to the node tree; these pointers do not own them)
    // nail (frame member): "PL2_Nail.png" tinted with nail_colors[selected_color].
    // "PL2_Texture_%d.png" with selected_texture, over the nail.
    engine::Sprite* nail_texture = nullptr;
    // The page strip, the category buttons and the item lists.
    PagedLists paged;
    engine::Sprite*& side_bar = paged.side_bar;
    engine::Layer*& page_strip = paged.page_strip;
    engine::Layer* (&pages)[PagedLists::kPages + 1] = paged.pages;   // 1-based
    engine::Sprite*& page_next = paged.page_next;
    engine::Sprite*& page_prev = paged.page_prev;
    int32_t& page_no = paged.page_no;
    // Category buttons 0..7 show "PlayArea_4_penal_item_%d.png" with 1..8.
    engine::Sprite* (&category_buttons)[PagedLists::kButtons] = paged.buttons;
    engine::Vec2 (&category_button_pos)[10] = paged.button_pos;
    // One list per category, children of side_bar; item j of list i shows
    // "sub_penal_item_%d_%d.png" with i + 1 and j + 1.
    engine::ScrollView* (&item_lists)[PagedLists::kButtons] = paged.lists;
    std::vector<std::vector<engine::Sprite*>>& item_thumbs = paged.entries;
    int32_t items_per_list = 0;
    // The current category, 0..7, and its number 1..8 (names the sticker images).
    int32_t& curr_category = paged.current;
    int32_t category_no = 0;
    // Where the current touch began.
    engine::Vec2 touch_start;
    // 0 until the first item of the visit is tapped, then 1.
    int32_t next_shown = 0;

    // Stickers are numbered 1..sticker_count (their tags); the newest has sticker_count.
    int32_t sticker_count = 0;
    // The picked sticker's number; 0 = none.
    int32_t selected_sticker = 0;
    // The prototype every sticker's listener is cloned from; never registered itself. Held by the
    // scene for its whole life.
    NodeTouchListener* sticker_listener = nullptr;
    // The panel buttons' listener (registered on Delete; the others get clones of it).
    NodeTouchListener* panel_listener = nullptr;
    engine::Sprite* sticker_panel = nullptr;
    // Delete, turn left, turn right, bigger, smaller (tags 101..105), children of sticker_panel.
    engine::Sprite* sticker_buttons[5] = {};
    engine::Sprite* sticker_preview = nullptr;
    // The soft light round the picked sticker (hidden while none is picked, and after Next).
    PickedGlow* picked_glow = nullptr;

    // The finale (from the Next tap to the move): the finished nail shown larger, the confetti.
    engine::Node* finale_nail = nullptr;
    engine::ParticleSystem* confetti[5] = {};

protected:
    void touchBeganAt(engine::Vec2 p) override;
    void touchEndedAt(engine::Vec2 p) override;
    // Until the first item of the visit, the first items the list shows pulse.
    void showHint() override;

private:
    // A tap on the shown list: every item under the point adds a sticker.
    void tapItemList(engine::Vec2 p);
    // Any other touch end: a tappable category button under the point becomes the current one.
    void chooseCategory(engine::Vec2 p);
    // The Next tap: the design is kept, and in the second before the move the finished nail is
    // shown larger, with confetti and a cheer.
    void finale();
    // The glow goes round the picked sticker, or hides when none is (and for good after Next).
    void showPickedGlow();

    // The sticker listener's and the panel listener's handlers; `node` is the listener's node.
    bool stickerBegan(engine::Node* node, engine::Touch* touch);
    void stickerMoved(engine::Node* node, engine::Touch* touch);
    bool panelButtonBegan(engine::Node* node, engine::Touch* touch);
    void panelButtonEnded(engine::Node* node, engine::Touch* touch);
    // Where a new sticker goes: a random spot on the part of x 200..568, y 400..800 that lies on
    // the nail.
    engine::Vec2 newStickerSpot() const;
    // Where a dragged sticker goes for a touch point in the layer's space.
    static engine::Vec2 dragTarget(engine::Vec2 p);

    // A turn or resize started by a finger on a panel button; it ends with that finger.
    struct StickerHold {
        int touch = -1;
        engine::RefPtr<engine::Sprite> sticker;
        engine::RefPtr<engine::Action> action;
    };
    void hold(const engine::Touch* touch, engine::Sprite* sticker, engine::Action* action);
    template <class Pred>
    void endHolds(Pred which);
    // The sticker in front under the touch's point (nullptr: none), kept for that touch and frame.
    engine::Sprite* topmostStickerAt(const engine::Touch* touch);

    std::vector<engine::Sprite*> sticker_nodes_;
    bool finished_ = false;
    std::vector<StickerHold> holds_;
    struct {
        uint64_t frame = 0;
        int touch = -1;
        engine::Vec2 point;
        engine::Sprite* sticker = nullptr;
    } topmost_;
};

// PlayArea_4.cpp - decoration (the stickers' own behaviour is in Stickers.cpp).
//
//   build        frame (no back key, first touch), painted nail, tray, side bar, pages, buttons and
//                lists, settings panel, the sticker listener and the sticker panel
//   touch began  Next, else the page arrows
//   touch ended  an item tap on the shown list (short, inside it), else a category
#include "PlayArea_4.h"

#include <cstdio>

#include "core/Globals.h"
#include "core/SceneFlow.h"
#include "core/SceneSkeleton.h"
#include "engine/core/Audio.h"
#include "engine/core/Log.h"
#include "engine/widgets/ScrollView.h"

using namespace engine;

namespace {

constexpr PlayAreaStyle kStyle{
    .scene = SceneId::PlayArea_4, .ownBackKey = false, .firstTouch = true, .traceTouchEnd = false, .touchLockOperations = false,
    .nailColors = true};
constexpr const char* kTapSound = "tap button.mp3";
// A touch that travelled this far or more is a scroll of the list, never an item tap.
constexpr float kTapTravel = 10;

std::string itemImage(int list, int j) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "sub_penal_item_%d_%d.png", list + 1, j + 1);
    return buf;
}

const PagedListsDef kLists{
    .buttonImage = "PlayArea_4_penal_item_%d.png",
    .buttonY = 120,
    .entries = 10,
    .entryImage = itemImage,
    .buttonName = "category_buttons",
    .listName = "item_lists",
    .entryName = "item_thumbs",
};

}  // namespace

PlayArea_4* PlayArea_4::create() { return createLayer<PlayArea_4>(); }

Scene* PlayArea_4::createScene() { return createSceneWith<PlayArea_4>(); }

PlayArea_4::~PlayArea_4() {
    if (sticker_listener) sticker_listener->release();
}

// ---- build

bool PlayArea_4::init() {
    if (!initFrame(kStyle)) return false;

    nail_texture = addPaintedNail();
    addBottomPanel();

    paged.addSideBar(this);
    paged.addPages(this);
    paged.addButtonsAndLists(kLists);
    items_per_list = 10;
    paged.start();
    category_no = 1;

    addSettingPanel();
    addStikerTouchListener();
    addStikerModificationPanel();
    return true;
}

void PlayArea_4::home_Effect() { goOn(SceneId::PlayArea_4, Move::home_Effect); }

void PlayArea_4::playSound(const std::string& name) {
    engine::audio().stopAllEffects();
    playEffectOnce(name);
}

// ---- touches

void PlayArea_4::touchBeganAt(Vec2 p) {
    touch_start = p;
    if (tapNextButton(p)) return;
    paged.pageAt(p);
}

void PlayArea_4::touchEndedAt(Vec2 p) {
    if (touch_start.distance(p) < kTapTravel && paged.inCurrentList(p)) {
        tapItemList(p);
    } else {
        chooseCategory(p);
    }
}

void PlayArea_4::tapItemList(Vec2 p) {
    const Vec2 q = paged.contentPoint(p);
    const std::vector<Sprite*>& list = item_thumbs[static_cast<std::size_t>(curr_category)];
    items_per_list = static_cast<int32_t>(list.size());
    for (int32_t j = 0; j < items_per_list; ++j) {
        if (!list[static_cast<std::size_t>(j)]->getBoundingBox().containsPoint(q)) continue;
        playEffectOnce(kTapSound);
        ENGINE_TRACE("Touch=%d", j);
        if (next_shown == 0) {
            next_shown = 1;
            revealNextButton(2.0f);
        }
        addStiker(j + 1);
    }
}

void PlayArea_4::chooseCategory(Vec2 p) {
    const int i = paged.buttonAt(p);
    if (i < 0) return;
    playEffectOnce(kTapSound);
    paged.choose(i);
    category_no = i + 1;
}

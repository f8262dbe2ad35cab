// PlayArea_4.cpp - decoration (the stickers' own behaviour is in Stickers.cpp).
//
//   build        frame (no back key, first touch), painted nail, tray, side bar, pages, buttons and
//                lists, settings panel, the sticker listener and the sticker panel
//   touch began  Next (and the finale), else the page arrows
//   finale       the design kept, the finished nail shown larger, confetti, a cheer
//   touch ended  an item tap on the shown list (short, inside it), else a category
//   hint         until the first item, the first items shown pulse
#include "PlayArea_4.h"

#include <algorithm>
#include <cstdio>

#include "core/Globals.h"
#include "core/NailGallery.h"
#include "core/NailPortrait.h"
#include "core/SceneFlow.h"
#include "core/SceneSkeleton.h"
#include "engine/core/Audio.h"
#include "engine/core/Log.h"
#include "engine/widgets/ParticleSystem.h"
#include "engine/widgets/ScrollView.h"
#include "IdleHint.h"

using namespace engine;

namespace {

constexpr PlayAreaStyle kStyle{
    .scene = SceneId::PlayArea_4, .ownBackKey = false, .firstTouch = true, .traceTouchEnd = false, .touchLockOperations = false,
    .nailColors = true};
constexpr const char* kTapSound = "tap button.mp3";
constexpr const char* kCheerSound = "cheer.mp3";
// Above the stickers and the settings panel; the confetti above everything.
constexpr int kFinaleNailZ = 120;
constexpr int kConfettiZ = 200;
// The confetti draw from generators of their own, so the game's other random draws (the next
// stickers' spots) stay what they would be without them.
constexpr uint64_t kConfettiSeed = 0xC0FFE77Eu;
// One burst of each: pink, lemon, mint, sky, lilac.
constexpr Color3B kConfettiColors[5] = {{255, 120, 186}, {255, 214, 90}, {110, 222, 190}, {120, 190, 255}, {190, 150, 255}};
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
    if (tapNextButton(p)) {
        finale();
        return;
    }
    paged.pageAt(p);
}

NailDesign PlayArea_4::design() const {
    NailDesign d;
    d.hand = globals().selected_finger;
    d.color = globals().selected_color;
    d.texture = globals().selected_texture;
    const float s = designScale();
    for (Node* n : sortedChildren()) {
        if (std::find(sticker_nodes_.begin(), sticker_nodes_.end(), n) == sticker_nodes_.end()) continue;
        const auto* sticker = static_cast<const Sprite*>(n);
        d.stickers.push_back(PlacedSticker{sticker->getFile(), sticker->getPositionX() / POSX(),
                                           sticker->getPositionY() / POSY(), sticker->getRotation(),
                                           s > 0 ? sticker->getScale() / s : 1.0f});
    }
    return d;
}

// Everything here only adds to the second the Next tap already waits before the move: no timer, no
// lock and no listener changes.
void PlayArea_4::finale() {
    const NailDesign done = design();
    nailGallery().keep(done);
    finished_ = true;
    showPickedGlow();

    const float s = designScale();
    const Rect box = nail->getBoundingBox();
    finale_nail = makeNailPortrait(done);
    finale_nail->setName("finale_nail");
    finale_nail->setPosition(box.midX(), box.midY());
    finale_nail->setScale(s);
    addChild(finale_nail, kFinaleNailZ);
    finale_nail->runAction(Sequence::create({ScaleTo::create(0.25f, s * 1.3f), ScaleTo::create(0.1f, s * 1.22f),
                                             DelayTime::create(0.25f), ScaleTo::create(0.3f, s)}));

    for (int k = 0; k < 5; ++k) {
        ParticleSystem* burst = ParticleSystem::create("confetti.plist");
        if (!burst) continue;
        burst->setName("confetti[" + std::to_string(k) + "]");
        burst->useOwnRandom(kConfettiSeed + static_cast<uint64_t>(k));
        burst->setColor(kConfettiColors[k]);
        burst->setPosition(box.midX(), box.midY());
        burst->setScale(s);
        addChild(burst, kConfettiZ);
        confetti[k] = burst;
    }
    playEffectOnce(kCheerSound);
}

void PlayArea_4::touchEndedAt(Vec2 p) {
    if (touch_start.distance(p) < kTapTravel && paged.inCurrentList(p)) {
        tapItemList(p);
    } else {
        chooseCategory(p);
    }
}

void PlayArea_4::showHint() {
    if (next_shown != 0 || !idle_hint) return;
    float delay = 0;
    for (Sprite* item : paged.shownEntries(3)) {
        idle_hint->pulse(item, delay);
        delay += 0.15f;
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

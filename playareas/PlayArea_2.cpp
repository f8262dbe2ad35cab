// PlayArea_2.cpp - painting.
//
//   build        frame, the four bars and the highlight, tray, side bar, pages, buttons and lists
//   touch began  Next, else the page arrows
//   touch ended  a colour tap on the shown list (short, inside it, no wipe running), else a texture
//   colour       sound, Next reveal at the first colour, swatch press, sparkle, the 2 s wipe and its
//                brush sound
//   wipe end     changeImage: the old bars take the new look
//   hint         until the first colour, the first swatches shown pulse
#include "PlayArea_2.h"

#include "core/Globals.h"
#include "core/SceneFlow.h"
#include "core/SceneSkeleton.h"
#include "engine/core/Actions.h"
#include "engine/core/Log.h"
#include "engine/widgets/ParticleSystem.h"
#include "engine/widgets/ProgressTimer.h"
#include "engine/widgets/ScrollView.h"
#include "IdleHint.h"

using namespace engine;

namespace {

constexpr PlayAreaStyle kStyle{.scene = SceneId::PlayArea_2, .nailColors = true};
constexpr const char* kTapSound = "tap button.mp3";
// The brush going over the nail: it lasts as long as the wipe.
constexpr const char* kFillSound = "brush_fill.mp3";
constexpr const char* kNail = "PL2_Nail.png";
// A touch that travelled this far or more is a scroll of the list, never a colour tap.
constexpr float kTapTravel = 10;
constexpr float kWipeSeconds = 2;

std::string swatchImage(int /*list*/, int j) { return numberedFile("PL2_SidePanel_%d.png", j + 1); }

const PagedListsDef kLists{
    .buttonImage = "PL2_MainPanel_%d.png",
    .buttonY = 150,
    .entries = 20,
    .entryImage = swatchImage,
    .buttonName = "texture_buttons",
    .listName = "color_lists",
    .entryName = "swatches",
};

float times(double f, float s) { return static_cast<float>(f * static_cast<double>(s)); }

}  // namespace

PlayArea_2* PlayArea_2::create() { return createLayer<PlayArea_2>(); }

Scene* PlayArea_2::createScene() { return createSceneWith<PlayArea_2>(); }

// ---- build

bool PlayArea_2::init() {
    if (!initFrame(kStyle)) return false;

    // The nail: colour under texture, each as the shown look (hanging from the top, full) over the
    // next one (growing from the bottom, empty until a wipe).
    new_color_bar = addBar(kNail, {0, 0}, 0, "new_color_bar");
    old_color_bar = addBar(kNail, {0, 1}, 100, "old_color_bar");
    new_texture_bar = addBar("PL2_Texture_1.png", {0, 0}, 0, "new_texture_bar");
    old_texture_bar = addBar("PL2_Texture_1.png", {0, 1}, 100, "old_texture_bar");
    nail_highlight = addImage("PL2_hilight_part.png", 349, 409, {0.5f, 0.0f}, 0, "nail_highlight");

    addBottomPanel();
    paged.addSideBar(this);
    paged.addPages(this);
    paged.addButtonsAndLists(kLists);
    swatch_count = 20;
    paged.start();
    globals().selected_texture = 1;
    globals().selected_color = 0;

    addSparkle();
    addSettingPanel();
    return true;
}

ProgressTimer* PlayArea_2::addBar(const std::string& file, Vec2 midpoint, float percent, const char* name) {
    ProgressTimer* bar = ProgressTimer::create(Sprite::create(file));
    bar->setName(name);
    bar->setBarChangeRate({0, 1});
    bar->setMidpoint(midpoint);
    bar->setPercentage(percent);
    bar->setAnchorPoint({0.5f, 0.0f});
    bar->setPosition(designPos(347, 406));
    addChild(bar, 0);
    return bar;
}

void PlayArea_2::home_Effect() { goOn(SceneId::PlayArea_2, Move::home_Effect); }

bool PlayArea_2::wipeRunning() const { return old_texture_bar->getNumberOfRunningActions() != 0; }

// ---- touches

void PlayArea_2::touchBeganAt(Vec2 p) {
    touch_start = p;
    if (tapNextButton(p)) return;
    paged.pageAt(p);
}

void PlayArea_2::showHint() {
    if (globals().selected_color != 0 || wipeRunning() || !idle_hint) return;
    float delay = 0;
    for (Sprite* swatch : paged.shownEntries(3)) {
        idle_hint->pulse(swatch, delay);
        delay += 0.15f;
    }
}

void PlayArea_2::touchEndedAt(Vec2 p) {
    if (touch_start.distance(p) < kTapTravel && paged.inCurrentList(p) && !wipeRunning()) {
        tapColorList(p);
    } else {
        chooseTexture(p);
    }
}

void PlayArea_2::tapColorList(Vec2 p) {
    const Vec2 q = paged.contentPoint(p);
    const std::vector<Sprite*>& list = swatches[static_cast<std::size_t>(curr_texture)];
    swatch_count = static_cast<int32_t>(list.size());
    for (int32_t j = 0; j < swatch_count; ++j) {
        if (!list[static_cast<std::size_t>(j)]->getBoundingBox().containsPoint(q)) continue;
        swatch_count = j;   // the first swatch hit ends the scan
        applyColor(j);
    }
}

void PlayArea_2::applyColor(int j) {
    const int c = j + 1;
    playEffectOnce(kTapSound);
    ENGINE_TRACE("Touch=%d", j);

    if (globals().selected_color == 0) revealNextButton(2.0f);

    Sprite* swatch = swatches[static_cast<std::size_t>(curr_texture)][static_cast<std::size_t>(j)];
    swatch->runAction(Sequence::create({ScaleTo::create(0.2f, times(0.9, POSX()), times(0.9, POSY())),
                                        ScaleTo::create(0.2f, POSX(), POSY())}));

    playEffectOnce("particle_sparkle.mp3");
    sparkle->setPosition(designPos(344, 631));
    sparkle->resetSystem();

    // The texture goes on the nail with the colour, so what later steps show is what the nail shows.
    globals().selected_texture = curr_texture + 1;
    const std::string textureFile = numberedFile("PL2_Texture_%d.png", globals().selected_texture);
    globals().selected_color = c;
    new_color_bar->setColor(nail_colors[c]);
    new_texture_bar->setSprite(Sprite::create(textureFile));

    // The wipe: the new look fills the nail from the bottom while the old one shrinks towards the
    // top. The old texture bar goes last, so its call step runs after every bar of the frame.
    new_color_bar->runAction(
        Sequence::create({ProgressTo::create(kWipeSeconds, 100), ProgressTo::create(0, 0)}));
    new_texture_bar->runAction(
        Sequence::create({ProgressTo::create(kWipeSeconds, 100), ProgressTo::create(0, 0)}));
    old_color_bar->runAction(ProgressFromTo::create(kWipeSeconds, 100, 0));
    old_texture_bar->runAction(
        Sequence::create({ProgressFromTo::create(kWipeSeconds, 100, 0), callChangeImage(nullptr, textureFile)}));
    playEffectOnce(kFillSound);

    ENGINE_TRACE("P3_char_item_%d_%d.png", curr_texture + 1, c);
}

void PlayArea_2::changeImage(Sprite* /*node*/, const std::string& textureFile) {
    old_color_bar->setColor(new_color_bar->getColor());
    old_texture_bar->setSprite(Sprite::create(textureFile));
    old_texture_bar->stopAllActions();
    old_color_bar->setPercentage(100);
    old_texture_bar->setPercentage(100);
}

void PlayArea_2::chooseTexture(Vec2 p) {
    const int i = paged.buttonAt(p);
    if (i < 0) return;
    playEffectOnce(kTapSound);
    // The nail keeps its look: selected_texture follows with the next colour.
    paged.choose(i);
}

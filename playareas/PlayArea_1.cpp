// PlayArea_1.cpp - trimming and cleaning.
//
//   build        frame, nail (stage 5), cut points, glow, tray, tools, spray, sparkle, clippings
//   touch began  Next, else pick up the first free tool under the finger (order 1, 2, 3), else a
//                tool whose turn has not come shakes ("not yet") and the next one wiggles
//   hint         the next tool wiggles
//   touch moved  the held tool follows; clip (with a snip) / spray / rub while it is over its target
//   touch ended  a held tool goes home unfinished, progress kept
//   finished     sparkle, loop off, home flight that unlocks the next tool, touch lock
#include "PlayArea_1.h"

#include <string>
#include <vector>

#include "core/SceneFlow.h"
#include "core/SceneSkeleton.h"
#include "engine/core/Actions.h"
#include "engine/core/Audio.h"
#include "engine/widgets/ParticleSystem.h"
#include "IdleHint.h"

using namespace engine;

namespace {

constexpr PlayAreaStyle kStyle{.scene = SceneId::PlayArea_1};   // own back key, last touch, Next at z-order 0

constexpr const char* kTapSound = "tap button.mp3";
constexpr const char* kSparkleSound = "particle_sparkle.mp3";
constexpr const char* kSpraySound = "spray.mp3";
constexpr const char* kRubSound = "soap rub.mp3";
constexpr const char* kSnipSound = "snip.mp3";
constexpr const char* kNotYetSound = "not_yet.mp3";

constexpr int kFreeTag = 1;       // a tool with this tag can be picked up
constexpr int kDoneTag = 0;       // a finished tool
constexpr int kWaitingTag = kTagInvalid;   // a tool whose turn has not come (the tag it is made with)
constexpr int kHeldZ = 10;        // a held tool is drawn above the hand, the nail and the tray
constexpr int kGlowStep = 5;      // 0..255 in 51 steps
constexpr float kHomeFlight = 0.5f;

// The snip: ten frames of 0.1 s, closed and open in turn, ending open.
Animate* snipAnimation() {
    std::vector<std::string> frames;
    for (int i = 0; i < 10; ++i) frames.push_back(i % 2 == 0 ? "PL1_tool_use_1_1.png" : "PL1_tool_use_1.png");
    return Animate::create(std::move(frames), 0.1f);
}

}  // namespace

PlayArea_1* PlayArea_1::create() { return createLayer<PlayArea_1>(); }

Scene* PlayArea_1::createScene() { return createSceneWith<PlayArea_1>(); }

bool PlayArea_1::init() {
    if (!initFrame(kStyle)) return false;
    const float s = designScale();

    nail = addImage("PL1_Nail_5.png", 347, 406, {0.5f, 0.0f}, 0, "nail");
    nail->setTag(5);

    cut_points[5] = designPos(349, 979);
    cut_points[4] = designPos(352, 941);
    cut_points[3] = designPos(352, 907);
    cut_points[2] = designPos(350, 865);

    glow = addImage("PL1_glow.png", 315, 741, {0.5f, 0.5f}, 0, "glow");
    glow->setOpacity(0);

    addBottomPanel();

    const Vec2 homes[4] = {{}, {155, 117}, {406, 207}, {640, 116}};
    for (int k = 1; k <= 3; ++k) {
        tools[k] = addImage(numberedFile("PL1_tool_%d.png", k), 384, 512, {0.5f, 0.5f}, 0,
                            "tools[" + std::to_string(k) + "]");
        tools[k]->setPosition(designPos(homes[k].x, homes[k].y));
    }
    tools[1]->setTag(kFreeTag);

    spray = ParticleSystem::create("spray.plist");
    spray->setName("spray");
    spray->setPosition(designPos(384, 512));
    addChild(spray, 99);
    spray->setScale(s);
    spray->setScaleX(-s);
    spray->stopSystem();

    spray_offset = designPos(51, 85);

    addSparkle();

    clippings = ParticleSystem::create("New_Event_Complete.plist");
    clippings->setName("clippings");
    clippings->setPosition(designPos(384, 512));
    clippings->setScale(s);
    addChild(clippings, 99);
    clippings->setTexture("PL1_nail_cut_part.png");
    clippings->setTotalParticles(20);
    clippings->stopSystem();

    addSettingPanel();
    return true;
}

void PlayArea_1::home_Effect() { goOn(SceneId::PlayArea_1, Move::home_Effect); }

// ---- touch began: the Next button, else pick up a tool

void PlayArea_1::touchBeganAt(Vec2 p) {
    if (dragged_item) return;
    if (tapNextButton(p)) return;
    for (int k = 1; k <= 3; ++k) {
        Sprite* tool = tools[k];
        if (tool->getBoundingBox().containsPoint(p) && tool->getNumberOfRunningActions() == 0 &&
            tool->getTag() == kFreeTag) {
            pickUp(k);
            return;
        }
    }
    // Nothing happens to a tool whose turn has not come; the child hears and sees why.
    for (int k = 1; k <= 3; ++k) {
        Sprite* tool = tools[k];
        if (tool->getBoundingBox().containsPoint(p) && tool->getNumberOfRunningActions() == 0 &&
            tool->getTag() == kWaitingTag) {
            playEffectOnce(kNotYetSound);
            if (idle_hint) {
                idle_hint->shake(tool);
                if (const int next = nextTool()) idle_hint->wiggle(tools[next], 0.35f);
            }
            return;
        }
    }
}

int PlayArea_1::nextTool() const {
    if (dragged_item) return 0;
    for (int k = 1; k <= 3; ++k)
        if (tools[k]->getTag() == kFreeTag && tools[k]->getNumberOfRunningActions() == 0) return k;
    return 0;
}

void PlayArea_1::showHint() {
    if (const int k = nextTool(); k && idle_hint) idle_hint->wiggle(tools[k]);
}

void PlayArea_1::pickUp(int k) {
    Sprite* tool = tools[k];
    playEffectOnce(kTapSound);
    dragged_item = tool;
    dragged_tool_no = k;
    dragged_item_z = tool->getLocalZOrder();
    dragged_item_home = tool->getPosition();
    tool->setLocalZOrder(kHeldZ);
    if (k == 2) {
        loop_sound = engine::audio().playEffect(kSpraySound, true, 1.0f, 0.0f, 1.0f);
        spray->setPosition(dragged_item_home + spray_offset);
        spray->resetSystem();
    } else if (k == 3) {
        loop_sound = engine::audio().playEffect(kRubSound, true, 1.0f, 0.0f, 1.0f);
    }
}

// ---- touch moved: the held tool follows and works

void PlayArea_1::touchMovedAt(Vec2 p) {
    if (!dragged_item) return;
    dragged_item->setPosition(p);
    Sprite* tool = tools[dragged_tool_no];
    if (!tool) return;
    const bool idle = tool->getNumberOfRunningActions() == 0;

    if (dragged_tool_no == 1 && nailStage() > 1) {
        if (idle && tool->getBoundingBox().containsPoint(cut_points[nailStage()])) cutNail(tool);
    } else if (dragged_tool_no == 2 && glow->getOpacity() != 255) {
        spray->setPosition(p + spray_offset);
        if (idle && spray->getBoundingBox().intersectsRect(glow->getBoundingBox())) {
            glow->setOpacity(static_cast<uint8_t>(glow->getOpacity() + kGlowStep));
            if (glow->getOpacity() == 255) {
                spray->stopSystem();
                toolFinished(nullptr);
            }
        }
    } else if (dragged_tool_no == 3 && glow->getOpacity() != 0) {
        if (idle && tool->getBoundingBox().containsPoint(glow->getPosition())) {
            glow->setOpacity(static_cast<uint8_t>(glow->getOpacity() - kGlowStep));
            if (glow->getOpacity() == 0) {
                spray->stopSystem();
                revealNextButton(0.5f);
                toolFinished(nullptr);
            }
        }
    }
}

void PlayArea_1::cutNail(Sprite* tool) {
    const int stage = nailStage();
    // Keeps the clipper busy, so the next cut comes no sooner than 1 s later.
    tool->runAction(DelayTime::create(1.0f));
    clippings->setPosition(cut_points[stage]);
    nail->setTag(stage - 1);
    nail->setTexture(numberedFile("PL1_Nail_%d.png", stage - 1));
    clippings->resetSystem();
    playEffectOnce(kSnipSound);
    Animate* snip = snipAnimation();
    if (nailStage() == 1) {
        toolFinished(snip);
    } else {
        tool->runAction(snip);
    }
}

void PlayArea_1::toolFinished(Action* before) {
    const int k = dragged_tool_no;
    Sprite* tool = tools[k];

    playEffectOnce(kSparkleSound);
    sparkle->setPosition(designPos(344, 631));
    sparkle->resetSystem();
    if (k == 2 || k == 3) engine::audio().stopEffect(loop_sound);

    std::vector<Action*> steps;
    if (before) steps.push_back(before);
    steps.push_back(MoveTo::create(kHomeFlight, dragged_item_home));
    steps.push_back(callChangeZOrder(tool, dragged_item_z));
    steps.push_back(callChangeTag(tool, kDoneTag));
    if (k < 3) steps.push_back(callChangeTag(tools[k + 1], kFreeTag));
    tool->runAction(Sequence::create(steps));

    dragged_item = nullptr;
    dragged_tool_no = 0;
    Set_TouchOff(k == 1 ? 1.5f : 0.5f);
}

// ---- touch ended: a held tool goes home unfinished

void PlayArea_1::touchEndedAt(Vec2 p) {
    if (!dragged_item || dragged_tool_no == 0) return;
    Sprite* tool = tools[dragged_tool_no];
    if (dragged_tool_no == 2) spray->stopSystem();
    tool->runAction(Sequence::create({MoveTo::create(kHomeFlight, dragged_item_home), callChangeZOrder(tool, dragged_item_z)}));
    dragged_item = nullptr;
    dragged_tool_no = 0;
    Set_TouchOff(0.5f);
    engine::audio().stopEffect(loop_sound);
}

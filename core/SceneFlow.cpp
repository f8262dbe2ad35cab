// SceneFlow.cpp - the table of the game's moves and the one call that makes them.
#include "core/SceneFlow.h"

#include <iterator>

#include "core/SceneSkeleton.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Stage.h"

namespace {

constexpr float kNoFade = -1.0f;
// Every move on is a fade of 1 s, every back key one of 0.7 s; only the splash leaves at once.
constexpr float kFade = 1.0f;
constexpr float kBackFade = 0.7f;

// The game's flow. The title screen's back key is no move (it asks the host for its exit dialog),
// and the decoration step has no back key of its own: there only the settings panel's answers.
constexpr Route kRoutes[] = {
    // from                   left by                  to                     fade
    {SceneId::SplashScreen, Move::gotoHome, SceneId::Main_Screen, kNoFade},
    {SceneId::Main_Screen, Move::home_Effect, SceneId::Level_Screen, kFade},
    {SceneId::Level_Screen, Move::home_Effect, SceneId::Main_Screen, kFade},
    {SceneId::Level_Screen, Move::title_Sound, SceneId::PlayArea_1, kFade},
    {SceneId::Level_Screen, Move::backKey, SceneId::Main_Screen, kBackFade},
    {SceneId::PlayArea_1, Move::home_Effect, SceneId::PlayArea_2, kFade},
    {SceneId::PlayArea_1, Move::backKey, SceneId::Level_Screen, kBackFade},
    {SceneId::PlayArea_2, Move::home_Effect, SceneId::PlayArea_3, kFade},
    {SceneId::PlayArea_2, Move::backKey, SceneId::Level_Screen, kBackFade},
    {SceneId::PlayArea_3, Move::home_Effect, SceneId::PlayArea_4, kFade},
    {SceneId::PlayArea_3, Move::backKey, SceneId::Level_Screen, kBackFade},
    {SceneId::PlayArea_4, Move::home_Effect, SceneId::Level_Screen, kFade},
    {SceneId::SettingPanel, Move::navigationLevel, SceneId::Level_Screen, kFade},
    {SceneId::SettingPanel, Move::backKey, SceneId::Main_Screen, kBackFade},
};

}  // namespace

void SceneFlow::add(SceneId id, Factory make) { factories_[static_cast<int>(id)] = make; }

engine::Scene* SceneFlow::create(SceneId id) const {
    Factory make = factories_[static_cast<int>(id)];
    return make ? make() : nullptr;
}

const Route* SceneFlow::route(SceneId from, Move move) {
    for (const Route& r : kRoutes)
        if (r.from == from && r.move == move) return &r;
    return nullptr;
}

const Route* SceneFlow::begin() { return std::begin(kRoutes); }

const Route* SceneFlow::end() { return std::end(kRoutes); }

void goOn(SceneId from, Move move) {
    const Route* r = SceneFlow::route(from, move);
    if (!r) return;
    engine::Scene* next = sceneFlow().create(r->to);
    if (!next) {
        ENGINE_WARN("scene flow: no factory for the scene a move leads to");
        return;
    }
    replaceScene(next, r->fade);
}

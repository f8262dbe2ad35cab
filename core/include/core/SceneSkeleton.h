// SceneSkeleton.h - what every screen of the game is built on: design-space scale factors, the
// static factory and createScene, the back-key and touch listeners, touch reading with its traces,
// the press pulse, and scene replacement (with the banner squeeze installed by the application).
#pragma once

#include <functional>
#include <new>
#include <string>
#include <vector>

#include "engine/core/Actions.h"
#include "engine/core/Events.h"
#include "engine/core/Layer.h"
#include "engine/core/Scene.h"

// Scale factors from screenSize: portrait w/768, h/1024; landscape w/1024, h/768.
float POSX();
float POSY();
// The uniform design scale (POSX + POSY) / 2.
float designScale();
// (POSX·x, POSY·y).
engine::Vec2 designPos(float x, float y);

namespace engine {
class ParticleSystem;
}

// The "New_Event_Complete.plist" burst, stopped until a moment of joy restarts it: at design point
// (x, y), scaled with the design, a child of `parent` at z-order `z`, named "sparkle".
engine::ParticleSystem* addStoppedSparkle(engine::Node* parent, float x, float y, int z);

// The static factory: allocates without throwing, value-initialises (every member zero, null or
// false), runs init(); on failure destroys what was made and returns nullptr; otherwise hands the
// object to reference counting (autoreleased).
template <class T>
T* createLayer() {
    return engine::makeAutoreleased<T>();   // new T() value-initialises
}

// createScene: a new empty scene with a new layer of class T as its only child.
template <class T>
engine::Scene* createSceneWith() {
    engine::Scene* scene = engine::Scene::create();
    if (T* layer = createLayer<T>()) scene->addChild(layer);
    return scene;
}

// Starts a sound effect once, as every effect of the game starts: no loop, pitch 1, pan 0, gain 1
// (the sound switch acts on the effects volume only).
void playEffectOnce(const std::string& file);

// Replaces the running scene (applied between frames; the later request of a frame wins).
// fadeSeconds < 0: at once, no transition. A move still waiting in scheduleMove gives way to it.
void replaceScene(engine::Scene* next, float fadeSeconds);

// A move to another scene asked for now and made `delay` seconds later by the one-shot timer `key`
// on `owner` (a control's press shows first; `move` builds the next scene and replaces the running
// one). The move asked for last wins: when it comes due, `move` is not even called if another move
// was asked for meanwhile (later here, or at once like the back key) or the stage is already
// heading for another scene. Asking again while the key is pending keeps the one timer and makes
// it the latest request again.
void scheduleMove(engine::Node* owner, const std::string& key, float delay, std::function<void()> move);

// The press pulse of the front-end screens: scale to 0.9·s in 0.2 s and back to s in 0.2 s.
engine::Action* pressPulse();

// The point of a touch event in the layer's space: the last touch, or the first when asked.
engine::Vec2 touchPoint(engine::Layer* layer, const std::vector<engine::Touch*>& touches, bool first = false);

// A keyboard listener whose key-released callback calls layer->onKeyReleased, registered on the
// layer with scene-graph priority and stored in the layer's keypad_listener slot (by the caller).
engine::EventListenerKeyboard* addBackKeyListener(engine::Layer* layer);
// An all-at-once touch listener calling the layer's three touch handlers, registered on the layer.
engine::EventListenerTouchAllAtOnce* addTouchListener(engine::Layer* layer);

// Debug traces of touches: moved "x=%3.0f,y=%3.0f"; ended "Vec2(POSX*%3.0f,POSY*%3.0f)" (front-end
// screens) or "Vec2(%3.0f*POSX, %3.0f*POSY)" (salon steps).
void traceTouchMoved(engine::Vec2 p);
void traceTouchEndedScreen(engine::Vec2 p);
void traceTouchEndedPlayArea(engine::Vec2 p);

// True for the back key's code.
inline bool isBackKey(engine::KeyCode k) { return k == engine::KeyCode::Back; }

// The banner rule of scene replacement: when the stored "AdScaleRatio" is below 1.0 the incoming
// scene's vertical scale is set to it. With a fade that is the fade scene and, at once, the scene
// it brings in (drawn from the fade's middle on), and the target again when the fade ends. A scene
// that runs the banner's squeeze (runBannerSqueeze) is left to it, so a banner that comes or goes
// during a fade moves smoothly to its ratio. Installed on the stage by the application at launch.
void installBannerSqueeze();
// Scales `scene` vertically to `ratio` over `seconds`, anchored at its top (the host's banner band
// opening or closing). A squeeze of the scene still running is replaced, from where it got to.
void runBannerSqueeze(engine::Scene* scene, float ratio, float seconds);

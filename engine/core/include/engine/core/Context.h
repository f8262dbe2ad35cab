// Context.h - everything the engine keeps, in one object the application creates and destroys: the
// stage, the store, audio, images, the log, the random generator, the platform services and the
// autorelease pool.
//
//   engine::Context engine({.designSize = {768, 1024}, .title = "My game"});
//   ... engine::stage().scenes().runWithScene(scene); ...
//   // leaving the scope ends every scene and frees everything the engine kept
//
// While it lives a context is the current one, and the engine's functions below reach its services.
// A context made after another one has gone starts from nothing, as a new process would: nothing is
// left to reset. Contexts nest (the newest is current; destroying it makes the one before current
// again), but only one is used at a time, from the main thread. postToMainThread may be called on
// the current context's stage from any thread.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Geometry.h"

namespace engine {

class Application;
class AudioEngine;
class AutoreleasePool;
class ImageCache;
class Log;
class Platform;
class Random;
class Stage;
class Store;

// What the application tells the engine about itself. The engine has no defaults of a game.
struct ContextDef {
    // The design space the view stretches over the screen: the size of every scene and layer.
    Size designSize;
    // The window title (where there is a window).
    std::string title;
    // The random generator's seed.
    uint64_t seed = 0x853c49e6748fea9bULL;
};

class Context {
public:
    explicit Context(const ContextDef& def);
    // Ends the running scenes and the overlay, drops every listener, timer and queued input, frees
    // every object the engine holds, and makes the context made before this one current again.
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // The current context; aborts with a message when there is none (a programming error).
    static Context& current();
    static bool exists();

    const ContextDef& def() const { return def_; }
    Stage& stage() { return *stage_; }
    Store& store() { return *store_; }
    AudioEngine& audio() { return *audio_; }
    ImageCache& images() { return *images_; }
    Log& log() { return *log_; }
    Random& random() { return *random_; }
    Platform& platform() { return *platform_; }
    AutoreleasePool& pool() { return *pool_; }
    // The application object the engine calls at launch, background and foreground (set by the
    // application object when it is made, nullptr when there is none).
    Application* application() const { return application_; }
    void setApplication(Application* app) { application_ = app; }

private:
    ContextDef def_;
    Context* previous_ = nullptr;
    Application* application_ = nullptr;
    // Made in this order and destroyed in the reverse one: the stage goes first, the log last.
    std::unique_ptr<Log> log_;
    std::unique_ptr<Random> random_;
    std::unique_ptr<AutoreleasePool> pool_;
    std::unique_ptr<ImageCache> images_;
    std::unique_ptr<Store> store_;
    std::unique_ptr<AudioEngine> audio_;
    std::unique_ptr<Platform> platform_;
    std::unique_ptr<Stage> stage_;
};

// The services of the current context.
Stage& stage();
Store& store();
AudioEngine& audio();
ImageCache& images();
Log& logger();
Random& rng();
Platform& platform();
AutoreleasePool& autoreleasePool();

}  // namespace engine

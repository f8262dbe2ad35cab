// Context.cpp - the engine's one owned context and the current-context functions.
#include "engine/core/Context.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "engine/core/Audio.h"
#include "engine/core/ImageCache.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/Random.h"
#include "engine/core/Ref.h"
#include "engine/core/Stage.h"
#include "engine/core/Store.h"

namespace engine {

namespace {
// Read from other threads too (postToMainThread); set by the main thread only.
std::atomic<Context*> g_current{nullptr};
}  // namespace

// Owns the engine's services and makes them reachable through a process-wide pointer to the
// current context. The constructor remembers the context that was current, puts itself in its
// place and builds the services; the destructor takes them down in its own order and puts the
// earlier context back. The free functions below look the pointer up on every call.
Context::Context(const ContextDef& def) : def_(def), previous_(g_current.load()) {
    g_current.store(this);
    log_ = std::make_unique<Log>();
    random_ = std::make_unique<Random>();
    random_->seed(def_.seed);
    pool_ = std::make_unique<AutoreleasePool>();
    images_ = std::make_unique<ImageCache>();
    store_ = std::make_unique<Store>();
    audio_ = std::make_unique<AudioEngine>();
    platform_ = std::make_unique<Platform>();
    stage_ = std::make_unique<Stage>(def_.designSize, def_.title);
}

Context::~Context() {
    // Scenes, overlay and listeners go first, while every service they may call is still here.
    stage_->shutdown();
    stage_.reset();
    // Runs once the stage is gone, so what it left in the pool is released while audio and
    // platform still exist; the second drain does the same for those two, ahead of store and
    // images.
    pool_->drain();
    audio_.reset();
    platform_.reset();
    pool_->drain();
    store_.reset();
    images_.reset();
    pool_.reset();
    random_.reset();
    log_.reset();
    // Restores the earlier context only if this one is still current; a newer context stays in
    // place.
    Context* expected = this;
    g_current.compare_exchange_strong(expected, previous_);
}

bool Context::exists() { return g_current.load() != nullptr; }

Context& Context::current() {
    Context* c = g_current.load();
    if (!c) {
        std::fputs("engine: no engine context (make an engine::Context before using the engine)\n", stderr);
        std::abort();
    }
    return *c;
}

Stage& stage() { return Context::current().stage(); }
Store& store() { return Context::current().store(); }
AudioEngine& audio() { return Context::current().audio(); }
ImageCache& images() { return Context::current().images(); }
Log& logger() { return Context::current().log(); }
Random& rng() { return Context::current().random(); }
Platform& platform() { return Context::current().platform(); }
AutoreleasePool& autoreleasePool() { return Context::current().pool(); }

}  // namespace engine

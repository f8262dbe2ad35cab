// GameContext.cpp - the game's one owned context.
#include "core/GameContext.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "core/CommanBridge.h"

namespace {
// Read from host threads too (their callbacks post to the main thread); set by the main thread.
std::atomic<GameContext*> g_current{nullptr};
}  // namespace

GameContext::GameContext() : previous_(g_current.load()) { g_current.store(this); }

GameContext::~GameContext() {
    if (bridge_) {
        CommanBridge* b = bridge_;
        bridge_ = nullptr;
        b->release();
    }
    plugins = PluginSet();
    host.reset();
    GameContext* expected = this;
    g_current.compare_exchange_strong(expected, previous_);
}

bool GameContext::exists() { return g_current.load() != nullptr; }

GameContext& GameContext::current() {
    GameContext* c = g_current.load();
    if (!c) {
        std::fputs("game: no game context (make a GameContext before using the game)\n", stderr);
        std::abort();
    }
    return *c;
}

CommanBridge* GameContext::bridge() {
    if (!bridge_) {
        auto* b = new (std::nothrow) CommanBridge();
        if (b && !b->init()) {
            delete b;
            b = nullptr;
        }
        bridge_ = b;   // keeps the bridge's first reference
    }
    return bridge_;
}

Globals& globals() { return GameContext::current().globals; }
SceneFlow& sceneFlow() { return GameContext::current().flow; }
NailGallery& nailGallery() { return GameContext::current().nails; }
CallLog& callLog() { return GameContext::current().calls; }

// GameContext.h - everything the game keeps besides the engine, in one object the application
// creates (after its engine context) and destroys (before it): the game's process-wide variables,
// the scene flow, the finished nails, the host activity and the plugins with the record of calls to
// them, and the bridge.
//
//   engine::Context engine({...});
//   GameContext game;
//   registerScreens(game.flow);
//   registerPlayAreas(game.flow);
//
// While it lives it is the current one: globals(), sceneFlow(), nailGallery(), callLog(), the Host and plugin class
// operations and CommanBridge::getInstance() reach it. A game context made after another one has
// gone starts from the values of a new process; nothing is left to reset.
#pragma once

#include <memory>
#include <string>

#include "core/CallLog.h"
#include "core/Globals.h"
#include "core/HostActivity.h"
#include "core/NailGallery.h"
#include "core/Plugins.h"
#include "core/SceneFlow.h"

class CommanBridge;

struct AskedMove {
    const void* owner = nullptr;
    std::string key;
};

class GameContext {
public:
    GameContext();
    // Releases the bridge, the host and the plugins (the engine context must still be there) and
    // makes the game context made before this one current again.
    ~GameContext();
    GameContext(const GameContext&) = delete;
    GameContext& operator=(const GameContext&) = delete;

    // The current game context; aborts with a message when there is none (a programming error).
    static GameContext& current();
    static bool exists();

    Globals globals;
    SceneFlow flow;
    // The finished nails, read at launch from the data folder.
    NailGallery nails;
    CallLog calls;
    // The installed host (one whose methods are all missing until another is installed).
    std::unique_ptr<HostActivity> host = std::make_unique<HostActivity>();
    PluginSet plugins;
    // Where the more-apps button and the rating prompt's "rate" go (the host's configuration).
    HostLinks links;
    // The move asked for last through scheduleMove (SceneSkeleton.h): its owner and key; empty once
    // a move was asked for at once. Only compared, never followed: the owner may be gone.
    AskedMove askedMove;

    // The bridge, made on first use and kept until the context goes.
    CommanBridge* bridge();

private:
    GameContext* previous_ = nullptr;
    CommanBridge* bridge_ = nullptr;   // one reference, released by the destructor
};

// PlayArea_1.h - the first salon step, trimming and cleaning. Three tools lie on the tray and are
// used one after the other by dragging them over the nail: the clipper cuts the nail down in four
// cuts (stage 5 to 1), the spray fills a glow spot in 51 steps of opacity, the third tool rubs it
// away again in 51 steps. Each finished tool flies home with a sparkle and unlocks the next; after
// the third the Next button shows and leads to the painting step. A tool whose turn has not come
// says "not yet" when touched, and after a while without a touch the next tool wiggles.
#pragma once

#include <cstdint>

#include "engine/core/Geometry.h"
#include "engine/core/Scene.h"
#include "engine/core/Sprite.h"
#include "PlayAreaFrame.h"

namespace engine {
class ParticleSystem;
}

class PlayArea_1 : public PlayAreaFrame {
public:
    static PlayArea_1* create();
    static engine::Scene* createScene();
    bool init() override;

    // The painting step through a fade of 1 s.
    void home_Effect() override;

    // ---- members (nodes belong to the node tree; these pointers do not own them)
    // nail (frame member) shows "PL1_Nail_%d.png" with the stage, kept as its tag: 5 down to 1.
    // The spot the spray fills and the third tool rubs away; its opacity is their progress.
    engine::Sprite* glow = nullptr;
    // "PL1_tool_%d.png", numbered 1..3 (entry 0 unused). A tool can be picked up only while its
    // tag is 1.
    engine::Sprite* tools[4] = {};
    // The held tool's number (1..3), 0 when none.
    int32_t dragged_tool_no = 0;
    // Where the held tool was picked up, and its local z-order then.
    engine::Vec2 dragged_item_home;
    int32_t dragged_item_z = 0;
    // The looping effect of the held tool (spray and rubbing).
    uint32_t loop_sound = 0;
    // Where the clipper must reach to cut the nail at each stage (index = stage, 2..5).
    engine::Vec2 cut_points[6] = {};
    // The spray mist at the spray tool's nozzle, and the offset from the tool's centre to it.
    engine::ParticleSystem* spray = nullptr;
    engine::Vec2 spray_offset;
    // The burst of clippings at each cut.
    engine::ParticleSystem* clippings = nullptr;

    int nailStage() const { return nail ? nail->getTag() : 0; }

protected:
    void touchBeganAt(engine::Vec2 p) override;
    void touchMovedAt(engine::Vec2 p) override;
    void touchEndedAt(engine::Vec2 p) override;
    // The tool that can be picked up next wiggles (nothing while one is held or after the third).
    void showHint() override;

private:
    // The tool that can be picked up now, on the tray (0: none).
    int nextTool() const;
    void pickUp(int k);
    void cutNail(engine::Sprite* tool);
    // The held tool is finished: sparkle, loop off, home flight, touches locked.
    void toolFinished(engine::Action* before);
};

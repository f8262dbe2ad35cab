// StepDriver.h - plays the trimming and cleaning step the way a finger would, for the scenario
// tests: pick a tool up, bring it over its target, finish it. Positions come from the nodes, so the
// driver follows the image sizes.
#pragma once

#include <gtest/gtest.h>

#include "engine/core/Geometry.h"
#include "engine/widgets/ParticleSystem.h"
#include "playareas/PlayArea_1.h"
#include "support/GameHarness.h"
#include "support/Scenario.h"

struct Step1Driver {
    GameHarness& h;
    PlayArea_1* l;

    engine::Vec2 toolAt(int k) const { return scenario::centreOf(l->tools[k]); }
    engine::Rect glowBox() const { return l->glow->getBoundingBox(); }
    engine::Vec2 glowCentre() const { return l->glow->getPosition(); }

    void down(engine::Vec2 p) { h.down(p.x, p.y); }
    void move(engine::Vec2 p) { h.move(p.x, p.y); }
    void up(engine::Vec2 p) { h.up(p.x, p.y); }

    // Touch down on tool k where it lies now.
    void pickUp(int k) { down(toolAt(k)); }
    // Moves the held spray so that its mist point lands on `mist`.
    void sprayAt(engine::Vec2 mist) { move(mist - l->spray_offset); }

    // Plays the clipper from the tray to stage 1 and waits until it is back (touches unlocked).
    void finishClipper() {
        pickUp(1);
        for (int stage = 5; stage >= 2; --stage) {
            move(l->cut_points[stage]);
            if (stage > 2) h.wait(1.0);
        }
        ASSERT_EQ(l->nailStage(), 1);
        up(l->cut_points[2]);   // lost: touches are locked
        h.wait(1.5);
    }

    // `n` moves of the held spray with the mist inside the glow (alternating two close points).
    void sprayMoves(int n) {
        engine::Vec2 c = glowCentre();
        for (int i = 0; i < n; ++i) sprayAt({c.x + (i % 2 == 0 ? 0.0f : 3.0f), c.y});
    }
    // `n` moves of the held rubbing tool over the glow's centre.
    void rubMoves(int n) {
        engine::Vec2 c = glowCentre();
        for (int i = 0; i < n; ++i) move({c.x + (i % 2 == 0 ? 0.0f : 3.0f), c.y});
    }

    void finishSpray() {
        pickUp(2);
        sprayMoves(51);
        ASSERT_EQ(l->glow->getOpacity(), 255);
        up(glowCentre());
        h.wait(0.5);
    }

    void finishRub() {
        pickUp(3);
        rubMoves(51);
        ASSERT_EQ(l->glow->getOpacity(), 0);
        up(glowCentre());
    }

    // All three tools; returns right after the third is finished (Next's reveal has started).
    void playAllTools() {
        finishClipper();
        finishSpray();
        finishRub();
    }
};

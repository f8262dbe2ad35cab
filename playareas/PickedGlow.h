// PickedGlow.h - what shows which sticker is picked: a soft light all round the sticker's box (and
// nothing inside it, so the sticker shows as it is), which follows the sticker wherever it is
// dragged, resized or turned (it turns with it), and breathes gently. The decoration step keeps one, behind the picked
// sticker; it is hidden while no sticker is picked.
#pragma once

#include "engine/core/Ref.h"
#include "engine/core/Sprite.h"

class PickedGlow : public engine::Sprite {
public:
    // The picture's middle square of this many pixels is the sticker's box.
    static constexpr float kInner = 128;
    // The light begins this far outside the box.
    static constexpr float kGap = 3;

    static PickedGlow* create();
    // Shows the glow round `sticker` (a sibling: a child of the same parent), or hides it (nullptr).
    void follow(engine::Node* sticker);
    engine::Node* following() const { return sticker_.get(); }

    void onEnter() override;
    void onExit() override;
    // Fits itself round the sticker's box as the sticker is now (after its actions of the frame).
    void update(float dt) override;

private:
    void fit();
    engine::RefPtr<engine::Node> sticker_;
    float clock_ = 0;
};

// PlayArea_2.h - the second salon step, painting. The player picks a finish texture from eight
// buttons on the tray (two a page, page arrows left and right) and a colour from the side bar's
// scroll list of twenty swatches, one list per texture. Every colour tap repaints the nail with a
// two-second wipe that rises from the bottom of the nail to its top, with a sparkle and a sound.
// The first colour of a visit starts the Next button's reveal; Next leads to the drying step.
//
// The nail is four bar reveals over "PL2_Nail.png" and the texture image: while a wipe runs the new
// colour and texture grow from the nail's bottom edge and the old ones shrink towards its top;
// at the end the old bars take the new look (changeImage) and the new bars go back to 0 %.
//
// What the nail shows stays in selected_color (0 = none yet, 1..20) and selected_texture (1..8): a
// texture button only chooses the texture of the next colour, and both are taken when it is applied.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/core/Scene.h"
#include "engine/core/Sprite.h"
#include "PagedLists.h"
#include "PlayAreaFrame.h"

namespace engine {
class ProgressTimer;
class ScrollView;
}  // namespace engine

class PlayArea_2 : public PlayAreaFrame {
public:
    static PlayArea_2* create();
    static engine::Scene* createScene();
    bool init() override;

    // The drying step through a fade of 1 s.
    void home_Effect() override;
    // Opacity 254 for all texture buttons, 255 for the two of the page shown (those answer taps).
    void layer_opacity() { paged.layer_opacity(); }
    // The end of a colour wipe: the old bars take the new tint and `textureFile`, stop, and show
    // 100 % again. Only the file is used.
    void changeImage(engine::Sprite* node, const std::string& textureFile) override;

    // ---- members (nodes belong to the node tree; these pointers do not own them)
    // The page strip, the texture buttons and the colour lists.
    PagedLists paged;
    engine::Sprite*& side_bar = paged.side_bar;
    engine::Layer*& page_strip = paged.page_strip;
    engine::Layer* (&pages)[PagedLists::kPages + 1] = paged.pages;   // 1-based
    engine::Sprite*& page_next = paged.page_next;
    engine::Sprite*& page_prev = paged.page_prev;
    int32_t& page_no = paged.page_no;
    // Texture buttons 0..7 show "PL2_MainPanel_%d.png" with 1..8.
    engine::Sprite* (&texture_buttons)[PagedLists::kButtons] = paged.buttons;
    engine::Vec2 (&texture_button_pos)[10] = paged.button_pos;
    // One list per texture, children of side_bar; swatch j of every list shows
    // "PL2_SidePanel_%d.png" with j + 1.
    engine::ScrollView* (&color_lists)[PagedLists::kButtons] = paged.lists;
    std::vector<std::vector<engine::Sprite*>>& swatches = paged.entries;
    // The current texture, 0..7.
    int32_t& curr_texture = paged.current;
    // Swatches scanned at a colour tap: 20, or the index of the swatch hit (which ends the scan).
    int32_t swatch_count = 0;
    // Where the current touch began.
    engine::Vec2 touch_start;

    // The colour bars over "PL2_Nail.png": the new one grows from the bottom, the shown one hangs
    // from the top. The texture bars likewise over "PL2_Texture_%d.png".
    engine::ProgressTimer* new_color_bar = nullptr;
    engine::ProgressTimer* old_color_bar = nullptr;
    engine::ProgressTimer* new_texture_bar = nullptr;
    engine::ProgressTimer* old_texture_bar = nullptr;
    engine::Sprite* nail_highlight = nullptr;

    // A colour wipe is under way (swatch taps are ignored meanwhile).
    bool wipeRunning() const;

protected:
    void touchBeganAt(engine::Vec2 p) override;
    void touchEndedAt(engine::Vec2 p) override;
    // Until the first colour of the visit, the first swatches the list shows pulse.
    void showHint() override;

private:
    engine::ProgressTimer* addBar(const std::string& file, engine::Vec2 midpoint, float percent, const char* name);
    // A tap on the shown list: the first swatch under the point, if any, is applied.
    void tapColorList(engine::Vec2 p);
    void applyColor(int j);
    // Any other touch end: a tappable texture button under the point becomes the current one.
    void chooseTexture(engine::Vec2 p);
};

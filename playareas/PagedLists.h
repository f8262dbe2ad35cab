// PagedLists.h - the choice machinery the painting and decoration steps share: eight choice buttons
// on a strip of pages along the bottom tray (two buttons a page, page arrows left and right) and,
// for every button, a vertical scroll list of entries on a side bar that slides in from the right.
// Exactly one button is the current one: it pulses, and its list is the one shown.
//
// A step owns one PagedLists and builds it in this order (the order fixes the drawing order):
//
//   paged.addSideBar(this);              // "PL2_side_bar.png" off the right edge, slides in at 2 s
//   paged.addPages(this);                // page_strip (z 90), pages 1..6, page_next, page_prev
//   paged.addButtonsAndLists(def);       // button i into its page, then list i into the side bar
//   paged.start();                       // button 0 current: list 0 shown, pulse from 1.5 s
//
// Touches: pageAt() answers the page arrows when a touch begins; at a touch end, inCurrentList()
// and contentPoint() find a tap on the shown list, buttonAt() finds a tappable button.
//
// Every node carries its member name as debug name ("side_bar", "pages[1]", "texture_buttons[0]",
// "color_lists[0]", "swatches[0][3]", ...).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Action.h"
#include "engine/core/Geometry.h"
#include "engine/core/Layer.h"
#include "engine/core/Sprite.h"

namespace engine {
class ScrollView;
}

// A scale pulse on the design scale s: to factor·s in `seconds`, back to s in `seconds`.
engine::Action* scalePulse(double factor, float seconds);
// The same pulse repeated 4,294,967,295 times (for as long as anybody plays).
engine::Action* scalePulseForever(double factor, float seconds);

// What one step puts into the machinery.
struct PagedListsDef {
    // The buttons' images, numbered 1..8 ("PL2_MainPanel_%d.png").
    const char* buttonImage = "";
    // Height of the buttons inside their page (150 in painting, 120 in decoration).
    float buttonY = 0;
    // Entries per list (20 swatches, 10 items).
    int entries = 0;
    // The image of entry j (0-based) of list i (0-based).
    std::string (*entryImage)(int list, int entry) = nullptr;
    // Member names, used for the debug names: "texture_buttons", "color_lists", "swatches".
    const char* buttonName = "";
    const char* listName = "";
    const char* entryName = "";
};

class PagedLists {
public:
    static constexpr int kButtons = 8;
    static constexpr int kPages = 6;        // pages 1..4 hold two buttons each, 5 and 6 stay empty
    static constexpr int kLastPage = 3;     // page_no runs 0..3
    static constexpr float kPageWidth = 768;

    // ---- build (see the order above)
    void addSideBar(engine::Layer* layer);
    void addPages(engine::Layer* layer);
    void addButtonsAndLists(const PagedListsDef& def);
    void start();

    // ---- touches (points in the layer's space)
    // A touch began on a live page arrow: plays "tap button.mp3", turns the page, the arrow
    // pulses, the strip slides 768 across in 0.5 s; the arrows dim at both ends. An arrow is live
    // at opacity 255 while the strip does not slide. True when an arrow acted.
    bool pageAt(engine::Vec2 p);
    // The point, taken in the side bar's space, lies in the rectangle of the current list (its
    // position and view size).
    bool inCurrentList(engine::Vec2 p) const;
    // The point in the current list's content (its space minus its content offset).
    engine::Vec2 contentPoint(engine::Vec2 p) const;
    // The button under the point that can be chosen: not the current one, at opacity 255. Its box
    // is taken in its page's space, so only the page shown answers where the button is seen (the
    // others are at 254). -1 when none.
    int buttonAt(engine::Vec2 p) const;
    // Makes button i the current one: the current button's pulse stops where it stands, button i
    // pulses, the current list scales out in 0.5 s, list i goes back to its top and scales in
    // (0.2 s wait, 0.5 s). The caller plays the sound and writes its own globals.
    void choose(int i);
    // Opacity 254 for every button, then 255 for the two of the page shown.
    void layer_opacity();

    // The entries of the current list that its view shows whole, from the top down, at most `max`;
    // none while the side bar or the list is on its way in, or while the list scrolls.
    std::vector<engine::Sprite*> shownEntries(std::size_t max) const;

    // The content offset of list i that shows its top end: (0, -(Y_n - 550)).
    engine::Vec2 topOffset(int i) const;

    // ---- members (nodes belong to the node tree; these pointers do not own them)
    engine::Sprite* side_bar = nullptr;
    engine::Layer* page_strip = nullptr;
    engine::Layer* pages[kPages + 1] = {};        // 1-based; entry 0 unused
    engine::Sprite* page_next = nullptr;
    engine::Sprite* page_prev = nullptr;
    int32_t page_no = 0;                          // the page shown, 0..3
    engine::Sprite* buttons[kButtons] = {};
    engine::Vec2 button_pos[10];                  // inside the page: even index left, odd right
    engine::ScrollView* lists[kButtons] = {};
    std::vector<std::vector<engine::Sprite*>> entries;   // [list][entry]
    int32_t current = 0;                          // the current button, 0..7

private:
    engine::Layer* layer_ = nullptr;
};

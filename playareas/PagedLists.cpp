// PagedLists.cpp - page strip, choice buttons and their scroll lists.
//
//   pulses      scalePulse / scalePulseForever
//   build       side bar and its slide-in, pages and arrows, buttons and lists, the first choice
//   geometry    list i from its entries' image sizes and the side bar's size
//   touches     page arrows, the current list's rectangle, buttons, choosing
#include "PagedLists.h"

#include <cstdint>

#include "core/SceneSkeleton.h"
#include "engine/core/Actions.h"
#include "engine/core/Audio.h"
#include "engine/widgets/ScrollView.h"
#include "PlayAreaFrame.h"

using namespace engine;

namespace {

constexpr const char* kTapSound = "tap button.mp3";
constexpr uint32_t kForever = 4294967295u;

// The product is formed in double and rounded to float once, so a factor such as 1.1 is not
// rounded before it is multiplied.
float times(double f, float s) { return static_cast<float>(f * static_cast<double>(s)); }

std::string indexed(const char* name, int i) { return std::string(name) + "[" + std::to_string(i) + "]"; }

}  // namespace

// Both targets are absolute scales read from designScale() when the action is made, so the node
// ends at s whatever scale it had when the pulse began.
Action* scalePulse(double factor, float seconds) {
    const float s = designScale();
    return Sequence::create({ScaleTo::create(seconds, times(factor, s)), ScaleTo::create(seconds, s)});
}

// In practice this does not finish by itself: it has to stand last in a sequence, and choose()
// ends it with stopAllActions().
Action* scalePulseForever(double factor, float seconds) {
    return Repeat::create(scalePulse(factor, seconds), kForever);
}

// ---- build

void PagedLists::addSideBar(Layer* layer) {
    layer_ = layer;
    side_bar = Sprite::create("PL2_side_bar.png");
    side_bar->setName("side_bar");
    side_bar->setPosition(designPos(1670, 570));
    side_bar->setScale(POSX(), POSY());
    layer->addChild(side_bar, 0);
    // Off the right edge for 2 s, then in: it first backs away from its place, then rushes in.
    side_bar->runAction(Sequence::create(
        {DelayTime::create(2.0f), EaseBackIn::create(MoveTo::create(0.6f, designPos(700, 570)))}));
}

void PagedLists::addPages(Layer* layer) {
    layer_ = layer;
    page_strip = Layer::create();
    page_strip->setName("page_strip");
    page_strip->setPosition(0, 0);
    layer->addChild(page_strip, 90);
    for (int k = 1; k <= kPages; ++k) {
        Layer* page = Layer::create();
        page->setName(indexed("pages", k));
        // Page k lies k - 1 page widths to the right inside the strip: page 1 at 0, page 4 at
        // 2304. Moving the strip alone therefore turns the page.
        page->setPosition(designPos(kPageWidth * static_cast<float>(k - 1), 1));
        page->setScale(POSX(), POSY());
        page->setGlobalZOrder(30);
        page_strip->addChild(page);
        pages[k] = page;
    }

    const float s = designScale();
    page_next = Sprite::create("Next.png");
    page_next->setName("page_next");
    page_next->setPosition(designPos(708, 100));
    page_next->setScale(s);
    page_next->setGlobalZOrder(300);
    page_next->setOpacity(255);
    // The arrows are children of the layer, not of the strip, so they stay in place while the
    // pages slide.
    layer->addChild(page_next, 0);

    page_prev = Sprite::create("Prev.png");
    page_prev->setName("page_prev");
    page_prev->setPosition(designPos(60, 100));
    page_prev->setScale(s);
    page_prev->setGlobalZOrder(300);
    // Opacity doubles as the arrow's state: pageAt() accepts an arrow at exactly 255, so 150 both
    // dims it and switches it off.
    page_prev->setOpacity(150);   // page 0: nothing before it
    layer->addChild(page_prev, 0);
}

// Needs addSideBar() and addPages() first, because it reads the side bar's size and adds to both.
// def.entryImage is called without a null check, so it must be set whenever def.entries is above
// 0.
void PagedLists::addButtonsAndLists(const PagedListsDef& def) {
    // The two columns lie 150 either side of 384, the middle of a 768 wide page.
    for (int i = 0; i < 10; ++i) button_pos[i] = i % 2 == 0 ? Vec2(234, def.buttonY) : Vec2(534, def.buttonY);

    const Size bar = side_bar->getContentSize();
    entries.assign(kButtons, std::vector<Sprite*>(static_cast<std::size_t>(def.entries), nullptr));
    for (int i = 0; i < kButtons; ++i) {
        // The button, into page ⌊i / 2⌋ + 1.
        Sprite* button = Sprite::create(numberedFile(def.buttonImage, i + 1));
        button->setName(indexed(def.buttonName, i));
        button->setPosition(button_pos[i]);
        button->setScale(POSX(), POSY());
        // 254 looks the same as 255 but makes buttonAt() pass over the button. At the start the
        // first page is shown, so buttons 0 and 1 get 255.
        button->setOpacity(i < 2 ? 255 : 254);
        pages[i / 2 + 1]->addChild(button);
        buttons[i] = button;

        // The list: entries stacked upwards from entry 0 at the bottom, 50 apart; entry 2 gives
        // the reference width w.
        std::vector<Sprite*>& row = entries[static_cast<std::size_t>(i)];
        for (int j = 0; j < def.entries; ++j) {
            Sprite* entry = Sprite::create(def.entryImage(i, j));
            entry->setName(indexed(def.entryName, i) + "[" + std::to_string(j) + "]");
            row[static_cast<std::size_t>(j)] = entry;
        }
        // With fewer than three entries there is no reference entry; w is then 0 and the view is
        // 30 wide.
        const float w = def.entries > 2 ? row[2]->getContentSize().width : 0.0f;
        float y = 0;
        // y is the bottom edge of the next entry. With heights 100 and 80, the entries are placed
        // at y 50 and 190, and y ends at 280.
        for (Sprite* entry : row) {
            const Size e = entry->getContentSize();
            entry->setPosition(e.width / 2, e.height / 2 + y);
            y += e.height + 50;
        }
        // Y_n: the last entry's top plus the 50 that the stacking adds after it.
        const float contentHeight = y;

        ScrollView* list = ScrollView::create(Size(w + 30, 550));
        list->setName(indexed(def.listName, i));
        list->setContentSize(Size(4 * w, contentHeight));
        for (Sprite* entry : row) list->getContainer()->addChild(entry);
        // Centres the view on 0.7 of the bar's width: with a bar 500 wide and w = 120, the view is
        // 150 wide and starts at 350 - 75 = 275.
        list->setPosition(0.7f * bar.width - 0.5f * (w + 30), 0.05f * bar.height);
        // Scale 0 keeps the list hidden until start() or choose() scales it up; shownEntries()
        // also reads 0 as not shown.
        list->setScale(0);
        list->setContentOffset(Vec2(0, -(contentHeight - 550)));
        side_bar->addChild(list);
        lists[i] = list;
    }
}

void PagedLists::start() {
    current = 0;
    if (lists[0]) lists[0]->setScale(designScale());
    if (buttons[0]) buttons[0]->runAction(Sequence::create({DelayTime::create(1.5f), scalePulseForever(1.1, 0.3f)}));
}

// Content 1500 high gives -950, which brings its upper 550 into view. Content lower than the view
// gives a positive offset, so its top still meets the view's top.
Vec2 PagedLists::topOffset(int i) const {
    const float h = lists[i] ? lists[i]->getContentSizeOfContent().height : 0.0f;
    return {0, -(h - 550)};
}

std::vector<Sprite*> PagedLists::shownEntries(std::size_t max) const {
    std::vector<Sprite*> out;
    const ScrollView* list = lists[current];
    if (!list || !side_bar || side_bar->getNumberOfRunningActions() != 0 || list->getNumberOfRunningActions() != 0 ||
        list->getScale() == 0 || list->isDragging() || list->isMoving())
        return out;
    const Rect view(0, 0, list->getViewSize().width, list->getViewSize().height);
    const Vec2 offset = list->getContentOffset();
    const std::vector<Sprite*>& row = entries[static_cast<std::size_t>(current)];
    // Entries are stacked upwards, so walking the row backwards yields them from the top down.
    for (auto it = row.rbegin(); it != row.rend() && out.size() < max; ++it) {
        Rect box = (*it)->getBoundingBox();
        // Adding the offset takes the box from content space to view space: at offset -950, a box
        // from y 1350 to 1450 becomes 400 to 500. Both corners must then lie inside the view,
        // which leaves out entries cut by an edge.
        box.origin = box.origin + offset;
        if (view.containsPoint(box.origin) && view.containsPoint({box.maxX(), box.maxY()})) out.push_back(*it);
    }
    return out;
}

// ---- touches

bool PagedLists::pageAt(Vec2 p) {
    // The slide's target is worked out from the strip's present x, so a turn may start only from
    // rest; otherwise the strip would stop between two pages. The running slide itself blocks
    // further taps for 0.5 s.
    const bool still = page_strip->getNumberOfRunningActions() == 0;
    if (page_next->getBoundingBox().containsPoint(p) && still && page_next->getOpacity() == 255) {
        playEffectOnce(kTapSound);
        page_no += 1;
        // After a step forward there is a page before this one, so the other arrow becomes live
        // again.
        page_prev->setOpacity(255);
        page_next->runAction(scalePulse(0.9, 0.2f));
        page_strip->runAction(MoveTo::create(0.5f, Vec2(page_strip->getPositionX() - kPageWidth, 0)));
        if (page_no == kLastPage) page_next->setOpacity(150);
        // Must follow the change of page_no, from which it works out the two tappable buttons.
        layer_opacity();
        return true;
    }
    if (page_prev->getBoundingBox().containsPoint(p) && still && page_prev->getOpacity() == 255) {
        playEffectOnce(kTapSound);
        page_no -= 1;
        page_next->setOpacity(255);
        page_prev->runAction(scalePulse(0.9, 0.2f));
        page_strip->runAction(MoveTo::create(0.5f, Vec2(page_strip->getPositionX() + kPageWidth, 0)));
        if (page_no == 0) page_prev->setOpacity(150);
        layer_opacity();
        return true;
    }
    return false;
}

bool PagedLists::inCurrentList(Vec2 p) const {
    const ScrollView* list = lists[current];
    if (!list) return false;
    // p is in the layer's space; the side bar's own space is reached through world space, which
    // differs from the layer's while the scene is squeezed under the banner.
    const Vec2 q = side_bar->convertToNodeSpace(side_bar->getParent()->convertToWorldSpace(p));
    const Vec2 o = list->getPosition();
    const Size v = list->getViewSize();
    return Rect(o.x, o.y, v.width, v.height).containsPoint(q);
}

// The reverse of the shift in shownEntries(): at offset -950, a point at y 450 in the list is at
// 1400 in the content. The current list is not checked for null here, unlike in inCurrentList().
Vec2 PagedLists::contentPoint(Vec2 p) const {
    const ScrollView* list = lists[current];
    return list->convertToNodeSpace(side_bar->getParent()->convertToWorldSpace(p)) - list->getContentOffset();
}

int PagedLists::buttonAt(Vec2 p) const {
    for (int i = 0; i < kButtons; ++i) {
        if (i == current || !buttons[i]) continue;
        // Buttons of different pages share the same two positions in page space (buttons 0, 2, 4
        // and 6 all sit at x 234), so the opacity test is what picks the one on the page shown.
        if (buttons[i]->getBoundingBox().containsPoint(p) && buttons[i]->getOpacity() == 255) return i;
    }
    return -1;
}

// Expects an index that buttonAt() returned, not -1 and not the current one: the current list
// would be told to scale out and in at once.
void PagedLists::choose(int i) {
    const float s = designScale();
    buttons[current]->stopAllActions();
    buttons[i]->runAction(scalePulseForever(1.1, 0.3f));
    // Has to run before current changes, or the new list would be scaled out instead of the old
    // one.
    lists[current]->runAction(ScaleTo::create(0.5f, 0.0f));
    current = i;
    lists[i]->setContentOffset(topOffset(i), false);
    lists[i]->runAction(Sequence::create({DelayTime::create(0.2f), ScaleTo::create(0.5f, s)}));
}

// Clears every button first, so those of the page just left stop answering. Page 1, for example,
// then gives 255 to buttons 2 and 3.
void PagedLists::layer_opacity() {
    for (Sprite* b : buttons)
        if (b) b->setOpacity(254);
    for (int i = 2 * page_no; i <= 2 * page_no + 1; ++i)
        if (i >= 0 && i < kButtons && buttons[i]) buttons[i]->setOpacity(255);
}

// HostOverlay: layout, input and the life of each dialog.
//
// Sections: SolidRect; GateQuestion; building; banner and spinner; dialogs; input; helpers.
#include "HostOverlay.h"

#include <algorithm>
#include <cstdio>

#include "core/Language.h"
#include "engine/core/Actions.h"
#include "engine/core/Audio.h"
#include "engine/core/DrawList.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Events.h"
#include "engine/core/ImageCache.h"
#include "engine/core/Random.h"
#include "engine/core/Stage.h"
#include "TextLine.h"

using engine::Node;
using engine::Sprite;
using engine::Vec2;

namespace {

// Design-space layout (768 x 1024, origin bottom left).
constexpr Vec2 kCentre{384, 512};
constexpr Vec2 kCardAt{384, 560};          // the 520 x 360 card of the small dialogs
constexpr Vec2 kGateCardAt{384, 512};      // the 680 x 620 card of the gate
constexpr Vec2 kSpinnerAt{384, 512};
constexpr Vec2 kThumbAt{240, 548};         // the "Saved" card's picture
constexpr float kPopIn = 0.12f;            // a dialog grows from 85 % to full size
// The dim layer lies over the banner and the spinner and under the panels, so an open dialog
// darkens both of them along with the scene.
constexpr int kZBanner = 0, kZSpinner = 1, kZDim = 10, kZPanel = 11;
// The game's own button tap. It goes through the effects like the game's, so the sound switch
// silences it the same way.
constexpr const char* kTapSound = "tap button.mp3";

std::string keyImage(int d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "host_key_%d.png", d);
    return buf;
}

std::string wordImage(int d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "host_word_%d.png", d);
    return buf;
}

}  // namespace

// ---------------------------------------------------------------- SolidRect

SolidRect* SolidRect::create(engine::Size size, engine::Color4B color) {
    SolidRect* r = engine::makeAutoreleased<SolidRect>();
    if (!r) return nullptr;
    r->setContentSize(size);
    r->fill = color;
    return r;
}

// A rectangle without area adds no command. The clip comes from the context, so the fill is cut
// off where its surroundings are.
void SolidRect::draw(engine::DrawList& list, const engine::AffineTransform& world, const engine::DrawContext& ctx) {
    const engine::Size s = getContentSize();
    if (s.width <= 0 || s.height <= 0) return;
    engine::DrawCommand c;
    c.image = nullptr;
    c.transform = world;
    c.source = engine::Rect(0, 0, s.width, s.height);
    c.color = fill;
    c.clipped = ctx.clipped;
    c.clip = ctx.clip;
    c.globalZ = getGlobalZOrder();
    list.add(c);
}

// ---------------------------------------------------------------- GateQuestion

void GateQuestion::start(engine::Random& random) {
    // Only a new gate resets the count of failures. ask() leaves it alone, so wrong keys add up
    // over the questions of one gate.
    failures_ = 0;
    ask(random);
}

void GateQuestion::ask(engine::Random& random) {
    // Each digit is drawn on its own, so the same key may be needed twice in a row.
    for (int& d : digits_) d = random.intInRange(0, 9);
    entered_ = 0;
}

// Checks one key against the next expected digit. With the digits 4 7 2, pressing 4 gives Next;
// pressing 2 after it is wrong, so new digits are drawn and the count of entered ones goes back to
// 0.
GateQuestion::Result GateQuestion::press(int digit, engine::Random& random) {
    // A question already answered stays passed; without this check the next line would read past
    // the last digit.
    if (entered_ >= kDigits) return Result::Passed;
    if (digit == digits_[entered_]) {
        ++entered_;
        return entered_ == kDigits ? Result::Passed : Result::Next;
    }
    // A wrong key ends this try: random tapping never gets to build on earlier lucky taps.
    ++failures_;
    // Giving up draws no new question: the old digits stay until start() is called for the next
    // gate.
    if (failures_ >= kTries) return Result::GaveUp;
    ask(random);
    return Result::Wrong;
}

// The expected digits in the order they must be tapped: 4, 0 and 7 give "407".
std::string GateQuestion::answer() const {
    std::string s;
    for (int d : digits_) s += static_cast<char>('0' + d);
    return s;
}

// ---------------------------------------------------------------- building

HostOverlay* HostOverlay::create(Callbacks callbacks, bool bannerAllowed, const std::string& language) {
    return engine::makeAutoreleasedWith<HostOverlay>(&HostOverlay::initWith, std::move(callbacks), bannerAllowed,
                                                     language);
}

// The members are set before init() because building the panels calls words(), which needs the
// language to choose the image files.
bool HostOverlay::initWith(Callbacks callbacks, bool bannerAllowed, const std::string& language) {
    cb_ = std::move(callbacks);
    bannerAllowed_ = bannerAllowed;
    language_ = language;
    return init();
}

bool HostOverlay::init() {
    if (!Node::init()) return false;
    setName("host_overlay");
    setContentSize({768, 1024});
    setAnchorPoint({0, 0});
    setPosition(0, 0);

    banner_ = Sprite::create("host_banner.png");
    banner_->setName("host_banner");
    banner_->setAnchorPoint({0, 0});
    banner_->setPosition(0, 0);
    banner_->setVisible(false);
    addChild(banner_, kZBanner);

    // The spinner turns on a round white backing, so it reads over any scene.
    spinnerBack_ = Sprite::create("host_spinner_back.png");
    spinnerBack_->setName("host_spinner_back");
    spinnerBack_->setPosition(kSpinnerAt);
    spinnerBack_->setVisible(false);
    addChild(spinnerBack_, kZSpinner);
    spinner_ = Sprite::create("host_spinner.png");
    spinner_->setName("host_spinner");
    spinner_->setPosition(kSpinnerAt);
    spinner_->setScale(1.25f);
    spinner_->setVisible(false);
    addChild(spinner_, kZSpinner);

    // An alpha of 120 out of 255 covers a little under half, so the scene stays visible behind the
    // dialog.
    dim_ = SolidRect::create({768, 1024}, engine::Color4B{40, 10, 30, 120});
    dim_->setName("host_dim");
    dim_->setVisible(false);
    addChild(dim_, kZDim);

    // The root is as large as the design space and anchored at its middle, so the pop-in grows
    // from the centre of the screen. At full size its lower left corner is at 384 - 384 = 0 and
    // 512 - 512 = 0, so children are placed in plain design coordinates. The card is kept apart
    // for hit tests and for the gate's shake.
    auto makePanel = [this](Panel& p, const char* name, const char* cardImage, Vec2 cardAt) {
        p.root = Node::create();
        p.root->setName(name);
        p.root->setContentSize({768, 1024});
        p.root->setAnchorPoint({0.5f, 0.5f});
        p.root->setPosition(kCentre);
        p.root->setVisible(false);
        addChild(p.root, kZPanel);
        p.card = addSprite(p.root, cardImage, cardAt);
        p.card->setName(std::string(name) + "_card");
    };

    // Exit: "Leave the salon?" with yes and no.
    makePanel(exit_, "host_exit", "host_dialog.png", kCardAt);
    addWords(exit_.root, "host_text_leave.png", {384, 612});
    addButton(Dialog::Exit, exit_.root, "yes", "host_yes.png", {290, 480}, 1.0f, [this] { closeWith(cb_.exitYes); });
    // "No" runs no callback: the dialog closes and the game goes on as before.
    addButton(Dialog::Exit, exit_.root, "no", "host_no.png", {478, 480}, 1.0f, [this] { close(); });

    // Rating prompt: rate, later, no thanks.
    makePanel(rating_, "host_rating", "host_dialog.png", kCardAt);
    addWords(rating_.root, "host_text_rating.png", {384, 622});
    addButton(Dialog::Rating, rating_.root, "rate", "host_star.png", {234, 518}, 1.1f, [this] { closeWith(cb_.rate); });
    addButton(Dialog::Rating, rating_.root, "later", "host_later.png", {384, 518}, 1.0f,
              [this] { closeWith(cb_.later); });
    addButton(Dialog::Rating, rating_.root, "nothanks", "host_no.png", {534, 518}, 1.0f,
              [this] { closeWith(cb_.noThanks); });
    addWords(rating_.root, "host_text_rate.png", {234, 436});
    addWords(rating_.root, "host_text_later.png", {384, 436});
    addWords(rating_.root, "host_text_nothanks.png", {534, 436});

    // The share sheet's card: the saved picture small, in a white frame like a photo, and beside it
    // "Saved", a folder and the folder's name; or "Could not save".
    makePanel(saved_, "host_saved", "host_dialog.png", kCardAt);
    // The 12 extra units leave a white border of 6 on each side of the picture. openSaved() sets
    // the size again for each picture.
    thumbnailFrame_ = SolidRect::create({kThumbWidth + 12, kThumbHeight + 12}, engine::Color4B{255, 255, 255, 255});
    thumbnailFrame_->setName("host_thumbnail_frame");
    thumbnailFrame_->setAnchorPoint({0.5f, 0.5f});
    thumbnailFrame_->setPosition(kThumbAt);
    saved_.root->addChild(thumbnailFrame_);
    thumbnail_ = Sprite::create();
    thumbnail_->setName("host_thumbnail");
    thumbnail_->setPosition(kThumbAt);
    saved_.root->addChild(thumbnail_);
    addWords(saved_.root, "host_text_saved.png", {490, 628})->setScale(0.9f);
    addSprite(saved_.root, "host_folder.png", {490, 552})->setName("host_folder");
    folderLine_ = TextLine::create(26, engine::Color3B{122, 36, 80});
    folderLine_->setName("host_folder_name");
    folderLine_->setPosition(490, 494);
    saved_.root->addChild(folderLine_);
    makePanel(failed_, "host_failed", "host_dialog.png", kCardAt);
    addWords(failed_.root, "host_text_failed.png", {384, 540});

    // The grown-ups' gate.
    makePanel(gatePanel_, "host_gate", "host_gate_card.png", kGateCardAt);
    addWords(gatePanel_.root, "host_text_grownups.png", {384, 764});
    addWords(gatePanel_.root, "host_text_tapnumbers.png", {384, 680});
    addButton(Dialog::Gate, gatePanel_.root, "close", "host_no.png", {668, 766}, 0.6f,
              [this] { closeGateUnanswered(); });
    // Three digits put the words at x = 214, 384 and 554 and the slots at 324, 384 and 444. The
    // image for 0 only holds the place until refreshGate() sets the real one. Naming by index
    // replaces the name addWords() gives, which would be the same for each word.
    for (int i = 0; i < GateQuestion::kDigits; ++i) {
        gateWords_.push_back(addWords(gatePanel_.root, wordImage(0), {214.0f + 170.0f * i, 620}));
        gateWords_.back()->setName("host_gate_word_" + std::to_string(i));
        gateSlots_.push_back(addSprite(gatePanel_.root, "host_gate_slot.png", {324.0f + 60.0f * i, 555}));
    }
    // Keypad: 1 2 3 4 5 over 6 7 8 9 0.
    for (int k = 0; k < 10; ++k) {
        // k = 0 to 8 gives the keys 1 to 9 and k = 9 gives 0. The key 0 is in column 9 % 5 = 4 of
        // the lower row, at x = 604, y = 345.
        const int digit = (k + 1) % 10;
        const Vec2 at{164.0f + 110.0f * (k % 5), k < 5 ? 455.0f : 345.0f};
        char name[8];
        std::snprintf(name, sizeof name, "key%d", digit);
        addButton(Dialog::Gate, gatePanel_.root, name, keyImage(digit), at, 1.0f, [this, digit] { pressKey(digit); });
    }

    // Input: asked before the running scene.
    auto* touch = engine::EventListenerTouchOneByOne::create();
    touch->setSwallowTouches(true);
    touch->onTouchBegan = [this](engine::Touch* t, engine::Event*) {
        const Vec2 p = t->getLocation();
        if (dialog_ != Dialog::None) {
            // Only the first finger can press something. Further fingers are swallowed too, but
            // their ids are not kept, so lifting them does nothing. The button is remembered by
            // name, and the press counts when the same finger is lifted.
            if (touchId_ < 0) {
                touchId_ = t->getId();
                Button* b = buttonAt(p);
                pressed_ = b ? b->name : "";
                pressOutside_ = !b && !insideCard(p);
            }
            return true;   // every touch stops here while a dialog is open
        }
        // The id of a touch on the banner is not recorded, so its release runs no action; the
        // touch is merely kept from the scene.
        if (bannerShown()) {
            const Vec2 local = banner_->getParent()->convertToNodeSpace(p);
            if (banner_->getBoundingBox().containsPoint(local)) return true;   // the band is the host's
        }
        return false;
    };
    touch->onTouchEnded = [this](engine::Touch* t, engine::Event*) {
        if (t->getId() != touchId_) return;
        touchId_ = -1;
        if (dialog_ == Dialog::None) return;
        const Vec2 p = t->getLocation();
        Button* b = buttonAt(p);
        // The finger must be lifted on the button it went down on: going down on "yes" and up on
        // "no" does neither, and sliding off a button is a way to change one's mind.
        if (b && !pressed_.empty() && b->name == pressed_) {
            pressed_.clear();
            auto action = b->action;   // the action may rebuild what b points into
            engine::audio().playEffect(kTapSound);
            // Closing by a tap outside needs both ends of the touch outside the card, so a drag
            // that starts on the card and ends beside it leaves the dialog open.
            action();
        } else if (!b && pressOutside_ && !insideCard(p)) {
            pressed_.clear();
            engine::audio().playEffect(kTapSound);
            dismiss();
        }
        pressed_.clear();
    };
    // A cancelled touch is forgotten without any action, and the next finger can press again.
    touch->onTouchCancelled = [this](engine::Touch* t, engine::Event*) {
        if (t->getId() == touchId_) {
            touchId_ = -1;
            pressed_.clear();
        }
    };
    engine::stage().dispatcher().addEventListenerWithSceneGraphPriority(touch, this);

    auto* keys = engine::EventListenerKeyboard::create();
    // The press is held back as well as the release, so the scene does not see half of a keystroke
    // while a dialog is open.
    keys->onKeyPressed = [this](engine::KeyCode, engine::Event* e) {
        if (dialog_ != Dialog::None) e->stopPropagation();
    };
    keys->onKeyReleased = [this](engine::KeyCode k, engine::Event* e) {
        if (dialog_ != Dialog::None) {
            // The event is stopped before dismiss(), which may close the dialog; otherwise the
            // same Back key could go on to the scene.
            e->stopPropagation();
            if (k == engine::KeyCode::Back) dismiss();
            return;
        }
        // The overlay does not switch the banner itself: the callback decides and comes back
        // through setBannerShown().
        if (k == engine::KeyCode::B && bannerAllowed_ && cb_.bannerKey) cb_.bannerKey();
    };
    engine::stage().dispatcher().addEventListenerWithSceneGraphPriority(keys, this);
    return true;
}

// ---------------------------------------------------------------- banner and spinner

void HostOverlay::setBannerShown(bool on) { banner_->setVisible(on); }

// The sprite's visibility is the only record of whether the banner is shown; there is no second
// flag to keep in step.
bool HostOverlay::bannerShown() const { return banner_->isVisible(); }

void HostOverlay::showSpinner() {
    spinnerBack_->setVisible(true);
    spinner_->setVisible(true);
    // A second call while the spinner turns starts it afresh. Without stopping the old action two
    // rotations would add up, and it would turn twice a second instead of once.
    spinner_->stopAllActions();
    spinner_->setRotation(0);
    spinner_->runAction(engine::RepeatForever::create(engine::RotateBy::create(1.0f, 360.0f)));
    // A share that never comes (the capture failed) must not leave the spinner turning for good.
    unschedule("spinnerTimeout");
    scheduleOnce([this] { hideSpinner(); }, kSpinnerTimeout, "spinnerTimeout");
}

// Ends the rotation and the timeout together with the picture, so nothing goes on running for a
// hidden spinner.
void HostOverlay::hideSpinner() {
    unschedule("spinnerTimeout");
    spinner_->stopAllActions();
    spinner_->setVisible(false);
    spinnerBack_->setVisible(false);
}

bool HostOverlay::spinnerShown() const { return spinner_->isVisible(); }

// ---------------------------------------------------------------- dialogs

void HostOverlay::openExit() {
    // A second request is dropped whether the dialog is open or still waiting, so pressing exit
    // repeatedly does not line up several prompts.
    if (dialog_ == Dialog::Exit) return;
    for (const auto& w : waiting_)
        if (w.first == Dialog::Exit) return;
    show(Dialog::Exit, nullptr);
}

void HostOverlay::openRating() {
    if (dialog_ == Dialog::Rating) return;
    for (const auto& w : waiting_)
        if (w.first == Dialog::Rating) return;
    // The callback runs when the prompt really appears. If another dialog is open, the listener
    // hears nothing until that one has closed.
    show(Dialog::Rating, [this] {
        if (cb_.ratingShown) cb_.ratingShown();
    });
}

void HostOverlay::openSaved(const std::string& picture, bool saved, const std::string& folder) {
    // Unlike exit and rating, repeated requests are not dropped: each share gets its own card and
    // its own shareClosed call. The lambda holds copies of the texts because it may run much
    // later, when the card's turn comes.
    show(saved ? Dialog::Saved : Dialog::Failed, [this, picture, saved, folder] {
        if (saved) {
            thumbnail_->setTexture(picture);
            const engine::Size s = thumbnail_->getContentSize();
            float scale = 1.0f;
            // The smaller ratio makes the picture fit both ways: if the width allows 0.2 and the
            // height 0.25, 0.2 is used. A picture without a size keeps scale 1, which avoids a
            // division by zero, and its frame is hidden below.
            if (s.width > 0 && s.height > 0) scale = std::min(kThumbWidth / s.width, kThumbHeight / s.height);
            thumbnail_->setScale(scale);
            // The frame hugs the picture, whatever its shape.
            thumbnailFrame_->setContentSize({s.width * scale + 12, s.height * scale + 12});
            thumbnailFrame_->setVisible(s.width > 0 && s.height > 0);
            folderLine_->setText(folder, kFolderLineWidth);
        }
        // The time starts when the card appears, not when it is queued, so a card that had to wait
        // is shown just as long.
        scheduleOnce([this] { finishSavedCard(); }, kSavedSeconds, "savedCard");
    });
}

void HostOverlay::openGate(std::function<void()> then, std::function<void()> otherwise) {
    // Without a `then` there is nothing to guard: no gate opens, and `otherwise` is not run.
    if (!then) return;
    if (dialog_ == Dialog::Gate) {
        // The latest address wins; one gate is enough. The one it replaces was not answered.
        std::function<void()> replaced = std::move(gateOtherwise_);
        // The question on screen, its entered digits and its failures carry on for the new pair.
        // The replaced callback runs last, when the new pair is in place, so it may itself call
        // openGate().
        gateThen_ = std::move(then);
        gateOtherwise_ = std::move(otherwise);
        if (replaced) replaced();
        return;
    }
    // The callbacks travel in the lambda until the gate is shown. Stored in the members at once,
    // they would be wiped by the close() of the dialog the gate is waiting for.
    show(Dialog::Gate, [this, then = std::move(then), otherwise = std::move(otherwise)]() mutable {
        gateThen_ = std::move(then);
        gateOtherwise_ = std::move(otherwise);
        gate_.start(engine::rng());
        refreshGate();
    });
}

// Shows one dialog at a time; a request made meanwhile waits its turn in order of arrival.
// `prepare` fills in the content and runs only when the dialog comes up, at once or later from
// close().
void HostOverlay::show(Dialog d, std::function<void()> prepare) {
    if (dialog_ != Dialog::None) {
        waiting_.emplace_back(d, std::move(prepare));
        return;
    }
    dialog_ = d;
    // A finger already down when the dialog appears is forgotten, so lifting it cannot press a
    // button that has just come up under it.
    touchId_ = -1;
    pressed_.clear();
    Panel& p = panel(d);
    p.root->stopAllActions();
    p.root->setScale(0.85f);
    p.root->setVisible(true);
    p.root->runAction(engine::ScaleTo::create(kPopIn, 1.0f));
    dim_->setVisible(true);
    // Runs last, with the panel visible and dialog_ set, so a callback started here finds the
    // dialog open.
    if (prepare) prepare();
}

// Hides the open dialog and shows the next waiting one. The gate's callbacks are dropped without
// being run, so a caller that wants one of them to run must move it out first, as pressKey() and
// closeGateUnanswered() do.
void HostOverlay::close() {
    if (dialog_ == Dialog::None) return;
    Panel& p = panel(dialog_);
    p.root->stopAllActions();
    p.root->setScale(1.0f);
    p.root->setVisible(false);
    dim_->setVisible(false);
    // Must come before show() below, which would put the next dialog back in the queue while
    // another still counts as open.
    dialog_ = Dialog::None;
    gateThen_ = nullptr;
    gateOtherwise_ = nullptr;
    touchId_ = -1;
    pressed_.clear();
    if (!waiting_.empty()) {
        // Taken out of the queue before it is shown, because its `prepare` may lead to further
        // requests that change the queue.
        auto next = std::move(waiting_.front());
        waiting_.pop_front();
        show(next.first, std::move(next.second));
    }
}

// The answer runs after the dialog is gone, so it can open another: "rate" leads to the gate,
// which would otherwise be queued behind the rating prompt. Taking it by value keeps it alive
// while close() clears the members.
void HostOverlay::closeWith(std::function<void()> answer) {
    close();
    if (answer) answer();
}

// What a tap outside the card and the Back key do: each dialog ends with its cautious answer, and
// for exit that is "no".
void HostOverlay::dismiss() {
    switch (dialog_) {
        case Dialog::Exit: close(); break;
        case Dialog::Rating: closeWith(cb_.later); break;   // closing the prompt counts as "later"
        case Dialog::Gate: closeGateUnanswered(); break;
        case Dialog::Saved:
        case Dialog::Failed: finishSavedCard(); break;
        case Dialog::None: break;
    }
}

// Ends a saved or failed card, on its timer or by hand. The timer and the picture are cleared
// before close(), because close() may show the next waiting card at once; clearing afterwards
// would take away that card's own timer and picture.
void HostOverlay::finishSavedCard() {
    unschedule("savedCard");
    // Each picture is shown on one card only: its image (a 3 MB texture in the window) goes with it.
    const std::string shown = thumbnail_->getFile();
    thumbnail_->setTexture("");
    if (!shown.empty()) engine::images().release(shown);
    if (dialog_ == Dialog::Saved || dialog_ == Dialog::Failed) close();
    // Runs for a failed share too, so the game hears the end of each one. If another dialog was
    // waiting, it is already on screen by now.
    if (cb_.shareClosed) cb_.shareClosed();
}

void HostOverlay::pressKey(int digit) {
    switch (gate_.press(digit, engine::rng())) {
        case GateQuestion::Result::Next: refreshGate(); break;
        case GateQuestion::Result::Wrong: {
            refreshGate();
            // A small shake says "try again" without words.
            Node* card = gatePanel_.card;
            card->stopAllActions();
            // Repeated wrong keys can cut a shake short. Starting again from the fixed place keeps
            // the card from drifting; a full shake ends where it began, as -14 + 28 - 14 = 0.
            card->setPosition(kGateCardAt);
            card->runAction(engine::Sequence::create(
                {engine::MoveBy::create(0.05f, {-14, 0}), engine::MoveBy::create(0.1f, {28, 0}),
                 engine::MoveBy::create(0.05f, {-14, 0})}));
            break;
        }
        case GateQuestion::Result::Passed: {
            // Moved out first, since close() empties gateThen_. The callback for an unanswered
            // gate is dropped there without being run.
            std::function<void()> then = std::move(gateThen_);
            closeWith(std::move(then));
            break;
        }
        // Too many wrong keys count the same as closing the gate.
        case GateQuestion::Result::GaveUp: closeGateUnanswered(); break;
    }
}

void HostOverlay::closeGateUnanswered() {
    if (dialog_ != Dialog::Gate) return;
    std::function<void()> otherwise = std::move(gateOtherwise_);
    closeWith(std::move(otherwise));
}

// Brings the words and the slots in line with gate_; needed after each change to it. With two
// digits entered, slots 0 and 1 are filled and slot 2 is empty.
void HostOverlay::refreshGate() {
    for (int i = 0; i < GateQuestion::kDigits; ++i) {
        gateWords_[i]->setTexture(words(wordImage(gate_.digits()[i])));
        gateSlots_[i]->setTexture(i < gate_.entered() ? "host_gate_fill.png" : "host_gate_slot.png");
    }
}

const char* HostOverlay::dialogName(Dialog d) {
    switch (d) {
        case Dialog::Exit: return "exit";
        case Dialog::Gate: return "gate";
        case Dialog::Rating: return "rating";
        case Dialog::Saved: return "saved";
        case Dialog::Failed: return "failed";
        case Dialog::None: break;
    }
    return "";
}

// ---------------------------------------------------------------- helpers

std::string HostOverlay::words(const std::string& file) const {
    // Words drawn for the dialogs' language are used when the assets have them; a missing image
    // falls back to the plain file, so a partly translated set still shows every text.
    const std::string localised = language::localisedFile(language_, file);
    if (localised == file || !engine::images().resolve(localised).empty()) return localised;
    return file;
}

Sprite* HostOverlay::addWords(Node* parent, const std::string& file, Vec2 at) {
    Sprite* s = addSprite(parent, words(file), at);
    // Cuts off the four characters of ".png", so the file name must end in an extension of that
    // length.
    s->setName(file.substr(0, file.size() - 4));   // "host_text_leave", whatever the language
    return s;
}

Sprite* HostOverlay::addSprite(Node* parent, const std::string& file, Vec2 at, float scale) {
    Sprite* s = Sprite::create(file);
    s->setPosition(at);
    s->setScale(scale);
    parent->addChild(s);
    return s;
}

// The button is found again by its dialog and name, so a name may occur only once within a dialog.
// The list keeps a plain pointer to the sprite, which stays in the tree under its parent.
void HostOverlay::addButton(Dialog d, Node* parent, const std::string& name, const std::string& file, Vec2 at,
                            float scale, std::function<void()> action) {
    Sprite* s = addSprite(parent, file, at, scale);
    s->setName("host_button_" + name);
    buttons_.push_back(Button{name, s, d, std::move(action)});
}

HostOverlay::Panel& HostOverlay::panel(Dialog d) {
    switch (d) {
        case Dialog::Exit: return exit_;
        case Dialog::Gate: return gatePanel_;
        case Dialog::Rating: return rating_;
        case Dialog::Saved: return saved_;
        case Dialog::Failed: return failed_;
        case Dialog::None: break;
    }
    // Only there to return something for None; close() and insideCard() leave before asking for
    // it.
    return exit_;
}

HostOverlay::Button* HostOverlay::buttonAt(Vec2 world) {
    for (Button& b : buttons_) {
        if (b.dialog != dialog_ || !b.sprite->isVisible()) continue;
        // A bounding box is in the parent's coordinates, so the point is converted there first.
        // This also makes the hit area follow the panel while it grows during the pop-in.
        const Vec2 local = b.sprite->getParent()->convertToNodeSpace(world);
        if (b.sprite->getBoundingBox().containsPoint(local)) return &b;
    }
    return nullptr;
}

bool HostOverlay::insideCard(Vec2 world) const {
    if (dialog_ == Dialog::None) return false;
    const Panel& p = panel(dialog_);
    const Vec2 local = p.root->convertToNodeSpace(world);
    // The card's box is read at the moment of the touch, so it moves along with a shake.
    return p.card->getBoundingBox().containsPoint(local);
}

// The reverse of buttonAt(): the position in world coordinates of a button of the open dialog.
// {-1, -1}, a point outside the design space, means there is no such button at present.
Vec2 HostOverlay::buttonCentre(const std::string& name) const {
    for (const Button& b : buttons_) {
        if (b.name != name || b.dialog != dialog_ || !b.sprite->isVisible()) continue;
        return b.sprite->getParent()->convertToWorldSpace(b.sprite->getPosition());
    }
    return {-1, -1};
}

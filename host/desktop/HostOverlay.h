// HostOverlay.h - the desktop host's pictures above the game: banner strip, spinner, and the dialogs
// (exit, rating prompt, "Saved" card, grown-ups' gate), drawn with engine nodes.
//
// Input: one swallowing one-by-one touch listener and one keyboard listener on the overlay, which
// the stage asks before the running scene. While a dialog is open every touch and key stops here;
// with no dialog open only a touch on the banner strip is taken (and does nothing). A button fires
// when a touch that began on it ends on it. A touch that begins and ends outside the dialog's card,
// or the back key, closes the dialog: "no" for the exit dialog, "later" for the rating prompt, give up
// for the gate, dismiss for the "Saved" card. A button that fires and a touch that closes a dialog
// give the game's soft tap (the back key does not, as in the game).
//
// One dialog is open at a time; a dialog asked for while another is open waits for it to close.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "engine/core/Sprite.h"

namespace engine {
class Random;
}
class TextLine;

// A plain filled rectangle of its content size (the dim behind a dialog).
class SolidRect : public engine::Node {
public:
    static SolidRect* create(engine::Size size, engine::Color4B color);
    void draw(engine::DrawList& list, const engine::AffineTransform& world, const engine::DrawContext& ctx) override;
    engine::Color4B fill;
};

// The grown-ups' gate: three digits written as words ("seven two five"), to be tapped on a keypad of
// numerals. A child who cannot read number words passes by random tapping once in 1000 tries; a
// wrong key ends the try at once with a new question, and the third wrong try closes the gate.
class GateQuestion {
public:
    static constexpr int kDigits = 3;
    static constexpr int kTries = 3;
    enum class Result { Next, Passed, Wrong, GaveUp };

    void start(engine::Random& random);           // a new gate: fresh question, no failed tries
    Result press(int digit, engine::Random& random);
    const std::array<int, kDigits>& digits() const { return digits_; }
    int entered() const { return entered_; }
    int failures() const { return failures_; }
    std::string answer() const;                   // "725"

private:
    void ask(engine::Random& random);
    std::array<int, kDigits> digits_{};
    int entered_ = 0;
    int failures_ = 0;
};

class HostOverlay : public engine::Node {
public:
    enum class Dialog { None, Exit, Gate, Rating, Saved, Failed };

    struct Callbacks {
        std::function<void()> exitYes;            // the exit dialog's "yes"
        std::function<void()> rate, later, noThanks;
        std::function<void()> ratingShown;        // the rating prompt came on screen
        std::function<void()> shareClosed;        // the "Saved" / "Could not save" card went
        std::function<void()> bannerKey;          // B was pressed (the host toggles its banner)
    };

    // `language`: the code of the words on the dialogs and cards (language::chooseLanguage); a
    // picture the asset folder does not have in it shows in English.
    static HostOverlay* create(Callbacks callbacks, bool bannerAllowed, const std::string& language = "en");
    bool init() override;

    // ---- banner (the house strip in the bottom band)
    void setBannerShown(bool on);
    bool bannerShown() const;

    // ---- spinner (takes no input; it gives up by itself after kSpinnerTimeout if no share follows)
    void showSpinner();
    void hideSpinner();
    bool spinnerShown() const;
    static constexpr float kSpinnerTimeout = 10.0f;

    // ---- dialogs
    void openExit();
    void openRating();
    // The share sheet's card: a small picture of what was saved, "Saved", a folder and the folder's
    // name as a parent reads it (`folder`, e.g. "Bilder › Veltroma"); or "Could not save".
    void openSaved(const std::string& picture, bool saved, const std::string& folder = "");
    static constexpr float kThumbWidth = 150, kThumbHeight = 200;
    static constexpr float kFolderLineWidth = 250;
    static constexpr float kSavedSeconds = 2.0f;
    // The gate in front of `then` (called once the right digits were tapped; never otherwise).
    // `otherwise` is called when the gate ends without that: three wrong tries, its close button, a
    // touch outside, the back key, or a later gate that takes its place.
    void openGate(std::function<void()> then, std::function<void()> otherwise = nullptr);

    const std::string& language() const { return language_; }
    Dialog dialog() const { return dialog_; }
    static const char* dialogName(Dialog d);
    const GateQuestion& gate() const { return gate_; }
    std::size_t waitingDialogs() const { return waiting_.size(); }

    // The design-space centre of a button of the open dialog, for tests: "yes", "no", "rate", "later",
    // "nothanks", "close", "key0" .. "key9". (-1, -1) when that button is not shown.
    engine::Vec2 buttonCentre(const std::string& name) const;

private:
    bool initWith(Callbacks callbacks, bool bannerAllowed, const std::string& language);
    struct Button {
        std::string name;
        engine::Sprite* sprite = nullptr;   // owned by the tree
        Dialog dialog = Dialog::None;
        std::function<void()> action;
    };
    struct Panel {
        engine::Node* root = nullptr;   // shown while the dialog is open
        engine::Node* card = nullptr;   // touches outside it close the dialog
    };

    void show(Dialog d, std::function<void()> prepare);
    void close();                                   // hides the open dialog, opens the next waiting one
    void closeWith(std::function<void()> answer);   // close, then the answer
    void dismiss();                                 // what "outside" and the back key do
    void finishSavedCard();
    void pressKey(int digit);
    void closeGateUnanswered();                     // the gate ends without the right digits
    void refreshGate();

    std::string words(const std::string& file) const;   // a picture of words, in the language
    engine::Sprite* addWords(engine::Node* parent, const std::string& file, engine::Vec2 at);
    engine::Sprite* addSprite(engine::Node* parent, const std::string& file, engine::Vec2 at, float scale = 1.0f);
    void addButton(Dialog d, engine::Node* parent, const std::string& name, const std::string& file, engine::Vec2 at,
                   float scale, std::function<void()> action);
    Panel& panel(Dialog d);
    const Panel& panel(Dialog d) const { return const_cast<HostOverlay*>(this)->panel(d); }
    Button* buttonAt(engine::Vec2 world);
    bool insideCard(engine::Vec2 world) const;

    Callbacks cb_;
    bool bannerAllowed_ = false;
    std::string language_ = "en";
    engine::Sprite* banner_ = nullptr;
    engine::Sprite* spinner_ = nullptr;
    engine::Sprite* spinnerBack_ = nullptr;
    SolidRect* dim_ = nullptr;
    Panel exit_, gatePanel_, rating_, saved_, failed_;
    engine::Sprite* thumbnail_ = nullptr;
    SolidRect* thumbnailFrame_ = nullptr;
    TextLine* folderLine_ = nullptr;
    std::vector<engine::Sprite*> gateWords_;
    std::vector<engine::Sprite*> gateSlots_;
    std::vector<Button> buttons_;
    Dialog dialog_ = Dialog::None;
    std::deque<std::pair<Dialog, std::function<void()>>> waiting_;
    std::function<void()> gateThen_, gateOtherwise_;
    GateQuestion gate_;
    std::string pressed_;   // the button a touch is holding ("" none)
    bool pressOutside_ = false;
    int touchId_ = -1;
};

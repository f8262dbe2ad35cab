// The image-button menu: which touches it takes and swallows, the pressed look, when callbacks fire.
#include "WidgetTest.h"

#include "engine/widgets/Menu.h"

namespace {

using namespace engine;
using widgets_test::StageTest;

// Two overlapping 100 x 100 buttons: "low" at (200, 300) and "high" at (250, 300), drawn above it;
// the scene's own listener records what reaches it.
class MenuTest : public StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        image("btn.png", 100, 100);
        image("btn_down.png", 100, 100);
        listenOnScene();
        low = MenuItemImage::create("btn.png", "btn_down.png", [this](MenuItemImage* i) { fired.push_back("low"); });
        high = MenuItemImage::create("btn.png", "btn_down.png", [this](MenuItemImage* i) { fired.push_back("high"); });
        low->setPosition(200, 300);
        high->setPosition(250, 300);
        menu = Menu::create({low, high});
        holder = Node::create();
        holder->addChild(menu);
        scene->addChild(holder);
        step();
    }

public:
    Node* holder = nullptr;
    Menu* menu = nullptr;
    MenuItemImage* low = nullptr;
    MenuItemImage* high = nullptr;
    std::vector<std::string> fired;
};

TEST_F(MenuTest, ATapOnAnItemFiresItAndTheSceneNeverSeesTheTouch) {
    tap({180, 300});
    EXPECT_EQ(fired, std::vector<std::string>{"low"});
    EXPECT_TRUE(sceneSaw.empty());
}

TEST_F(MenuTest, WhereItemsOverlapTheTopmostOneIsHit) {
    tap({225, 300});
    EXPECT_EQ(fired, std::vector<std::string>{"high"});
    menu->reorderChild(low, 5);
    tap({225, 300});
    EXPECT_EQ(fired, (std::vector<std::string>{"high", "low"}));
}

TEST_F(MenuTest, ATouchBesideTheItemsGoesOnToTheScene) {
    tap({600, 600});
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(sceneSaw, (std::vector<std::string>{"began@600,600", "ended@600,600"}));
}

TEST_F(MenuTest, HiddenOrDisabledButtonsTakeNoTouch) {
    struct Case {
        const char* name;
        std::function<void(MenuTest&)> apply;
    };
    const Case cases[] = {
        {"item hidden", [](MenuTest& t) { t.low->setVisible(false); }},
        {"item disabled", [](MenuTest& t) { t.low->setEnabled(false); }},
        {"menu disabled", [](MenuTest& t) { t.menu->setEnabled(false); }},
        {"menu hidden", [](MenuTest& t) { t.menu->setVisible(false); }},
        {"the menu's parent hidden", [](MenuTest& t) { t.holder->setVisible(false); }},
        {"menu scaled to nothing", [](MenuTest& t) { t.menu->setScale(0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.apply(*this);
        fired.clear();
        sceneSaw.clear();
        tap({180, 300});
        EXPECT_TRUE(fired.empty());
        EXPECT_EQ(sceneSaw.size(), 2u);   // not swallowed either
        // Back to normal.
        low->setVisible(true);
        low->setEnabled(true);
        menu->setEnabled(true);
        menu->setVisible(true);
        menu->setScale(1);
        holder->setVisible(true);
    }
    tap({180, 300});
    EXPECT_EQ(fired, std::vector<std::string>{"low"});
}

TEST_F(MenuTest, AHiddenButtonOnTopLetsTheOneBelowBeHit) {
    high->setVisible(false);
    tap({225, 300});
    EXPECT_EQ(fired, std::vector<std::string>{"low"});
}

TEST_F(MenuTest, TheItemShowsItsPressedImageWhileHeld) {
    touch(TouchPhase::Began, {180, 300});
    EXPECT_EQ(low->getFile(), "btn_down.png");
    EXPECT_TRUE(low->isSelected());
    EXPECT_TRUE(fired.empty());   // fires at the end, not at the start
    touch(TouchPhase::Moved, {600, 600});
    EXPECT_EQ(low->getFile(), "btn.png");   // off the item: its normal look
    touch(TouchPhase::Moved, {190, 310});
    EXPECT_EQ(low->getFile(), "btn_down.png");
    touch(TouchPhase::Ended, {190, 310});
    EXPECT_EQ(low->getFile(), "btn.png");
    EXPECT_FALSE(low->isSelected());
    EXPECT_EQ(fired, std::vector<std::string>{"low"});
}

TEST_F(MenuTest, AButtonWithOneImageKeepsIt) {
    low->setNormalImage("btn.png");   // both looks
    touch(TouchPhase::Began, {180, 300});
    EXPECT_EQ(low->getFile(), "btn.png");
    EXPECT_TRUE(low->isSelected());
    touch(TouchPhase::Ended, {180, 300});
}

TEST_F(MenuTest, NothingFiresWhenTheTouchEndsElsewhereOrIsCancelled) {
    touch(TouchPhase::Began, {180, 300});
    touch(TouchPhase::Ended, {600, 600});
    touch(TouchPhase::Began, {180, 300});
    touch(TouchPhase::Ended, {280, 300});   // on the other item
    touch(TouchPhase::Began, {180, 300});
    touch(TouchPhase::Cancelled, {180, 300});
    EXPECT_TRUE(fired.empty());
    EXPECT_FALSE(low->isSelected());
    EXPECT_EQ(low->getFile(), "btn.png");
    EXPECT_TRUE(sceneSaw.empty());   // every one of these touches belonged to the menu
}

// A touch id that begins again while a button holds it (its end was lost, or a host reuses ids)
// cancels the old press first, so the menu is not left held for ever.
TEST_F(MenuTest, AnIdThatBeginsAgainWhileHeldCancelsTheOldPress) {
    touch(TouchPhase::Began, {180, 300});
    touch(TouchPhase::Began, {600, 600});   // the same id, elsewhere, without an end between
    EXPECT_FALSE(low->isSelected());
    EXPECT_EQ(low->getFile(), "btn.png");
    touch(TouchPhase::Ended, {600, 600});
    tap({180, 300});
    EXPECT_EQ(fired, std::vector<std::string>{"low"});
}

TEST_F(MenuTest, AnItemDisabledWhileHeldDoesNotFire) {
    touch(TouchPhase::Began, {180, 300});
    low->setEnabled(false);
    touch(TouchPhase::Ended, {180, 300});
    EXPECT_TRUE(fired.empty());
    EXPECT_FALSE(low->isSelected());
}

TEST_F(MenuTest, ItemsAreHitInTheMenusSpaceWhereverItsParentIs) {
    // The settings panel's arrangement: the panel at (-320, 450), its menu at the panel's origin, a
    // button at (384, 512) in the panel's space, so (64, 962) on the screen.
    holder->setPosition(-320, 450);
    low->setPosition(384, 512);
    tap({64, 962});
    EXPECT_EQ(fired, std::vector<std::string>{"low"});
    tap({384, 512});
    EXPECT_EQ(fired.size(), 1u);
}

TEST_F(MenuTest, ACallbackMayRemoveTheMenu) {
    low->setCallback([this](MenuItemImage* item) {
        fired.push_back(std::to_string(item->getTag()));
        holder->removeFromParent();
    });
    low->setTag(102);
    tap({180, 300});
    step(2);
    EXPECT_EQ(fired, std::vector<std::string>{"102"});
}

TEST_F(MenuTest, OneTouchAtATimeHoldsAnItem) {
    touch(TouchPhase::Began, {180, 300}, 0);
    touch(TouchPhase::Began, {280, 300}, 1);   // a second finger on the other item
    EXPECT_FALSE(high->isSelected());
    touch(TouchPhase::Ended, {280, 300}, 1);
    touch(TouchPhase::Ended, {180, 300}, 0);
    EXPECT_EQ(fired, std::vector<std::string>{"low"});
}

TEST_F(MenuTest, TheMenuIsAFullScreenLayerAtTheOrigin) {
    EXPECT_EQ(menu->getPosition(), Vec2(0, 0));
    EXPECT_EQ(menu->getAnchorPoint(), Vec2(0, 0));
    EXPECT_EQ(menu->getContentSize(), Size(768, 1024));
    EXPECT_EQ(low->getParent(), menu);
}

}  // namespace

// The vertical scroll view: geometry and offsets, clipping, dragging with inertia and bounce, and
// the touches the scene still receives.
#include "WidgetTest.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/Sprite.h"
#include "engine/core/TreeDump.h"
#include "engine/widgets/ScrollView.h"

namespace {

using namespace engine;
using widgets_test::StageTest;

// A colour list like the painting step's: a 130 x 550 view over 20 swatches of 100 x 80, 50 apart
// (content height 20 * 130 = 2600), inside a side bar at (500, 200), showing its top end.
class ScrollTest : public StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        image("swatch.png", 100, 80);
        listenOnScene();
        bar = Node::create();
        bar->setPosition(500, 200);
        scene->addChild(bar);
        list = ScrollView::create({130, 550});
        float y = 0;
        for (int j = 0; j < 20; ++j) {
            Sprite* s = Sprite::create("swatch.png");
            s->setPosition(50, 40 + y);
            list->getContainer()->addChild(s);
            y += 80 + 50;
        }
        list->setContentSize({400, y});
        list->setPosition(10, 20);   // view rectangle on screen: x 510..640, y 220..770
        bar->addChild(list);
        list->setContentOffset(top());
        step();
    }
    Vec2 top() const { return {0, -(2600.0f - 550.0f)}; }
    float offsetY() const { return list->getContentOffset().y; }
    void drag(Vec2 from, float dy, int steps) {
        touch(TouchPhase::Began, from);
        for (int i = 1; i <= steps; ++i) touch(TouchPhase::Moved, {from.x, from.y + dy * i / steps});
    }

public:
    Node* bar = nullptr;
    ScrollView* list = nullptr;
};

TEST_F(ScrollTest, GeometryAndOffsets) {
    EXPECT_EQ(list->getViewSize(), Size(130, 550));
    EXPECT_EQ(list->getContentSize(), Size(130, 550));   // the node's own size is the view
    EXPECT_EQ(list->getContentSizeOfContent(), Size(400, 2600));
    EXPECT_EQ(list->minContainerOffset(), Vec2(0, -2050));
    EXPECT_EQ(list->getContentOffset(), top());
    EXPECT_EQ(list->getBoundingBox(), Rect(10, 20, 130, 550));

    nlohmann::json j = dumpTree(list);
    EXPECT_EQ(j["offset"], nlohmann::json({0.0, -2050.0}));
    EXPECT_EQ(j["view"], nlohmann::json({130.0, 550.0}));
    EXPECT_EQ(j["content"], nlohmann::json({400.0, 2600.0}));

    // Content shorter than the view cannot scroll.
    ScrollView* small = ScrollView::create({100, 500});
    small->setContentSize({100, 200});
    EXPECT_EQ(small->minContainerOffset(), Vec2(0, 0));
}

TEST_F(ScrollTest, AnAnimatedOffsetGlidesThereInAboutASixthOfASecond) {
    list->setContentOffset({0, -1000}, true);
    step();
    float first = offsetY();
    EXPECT_GT(first, -2050);
    EXPECT_LT(first, -1000);
    seconds(0.2);
    EXPECT_EQ(offsetY(), -1000);
    EXPECT_FALSE(list->isMoving());
    list->setContentOffset(top());   // without animation: at once
    EXPECT_EQ(list->getContentOffset(), top());
}

TEST_F(ScrollTest, ContentIsClippedToTheViewRectangleOnScreen) {
    step();
    int drawn = 0;
    for (const DrawCommand& c : engine::stage().drawList().commands()) {
        if (!c.image || c.image->file != "swatch.png") continue;
        ++drawn;
        EXPECT_TRUE(c.clipped);
        EXPECT_EQ(c.clip, Rect(510, 220, 130, 550));
    }
    EXPECT_EQ(drawn, 20);

    // Scaled and nested in another clip: the two rectangles intersect.
    bar->setScale(2);   // the view now covers x 520..780, y 240..1340 of the bar's parent
    ScrollView* outer = ScrollView::create({1100, 800});
    scene->addChild(outer);
    bar->removeFromParent();
    RefPtr<Node> keep(bar);
    outer->getContainer()->addChild(bar);
    step();
    for (const DrawCommand& c : engine::stage().drawList().commands()) {
        if (!c.image || c.image->file != "swatch.png") continue;
        EXPECT_EQ(c.clip, Rect(520, 240, 260, 560));
    }
}

TEST_F(ScrollTest, DraggingMovesTheContentAndTheSceneStillSeesTheTouch) {
    drag({575, 300}, 200, 4);   // a finger moving up pulls the content up
    EXPECT_TRUE(list->isDragging());
    EXPECT_NEAR(offsetY(), -2050 + 200, 1e-3);
    touch(TouchPhase::Ended, {575, 500});
    EXPECT_FALSE(list->isDragging());
    ASSERT_GE(sceneSaw.size(), 2u);
    EXPECT_EQ(sceneSaw.front(), "began@575,300");
    EXPECT_EQ(sceneSaw.back(), "ended@575,500");
}

TEST_F(ScrollTest, ATapInsideTheViewMovesNothing) {
    tap({575, 300});
    seconds(0.5);
    EXPECT_EQ(list->getContentOffset(), top());
    EXPECT_EQ(sceneSaw, (std::vector<std::string>{"began@575,300", "ended@575,300"}));
}

TEST_F(ScrollTest, AFlingGlidesOnAndComesToRest) {
    drag({575, 300}, 150, 3);
    float released = offsetY();
    touch(TouchPhase::Ended, {575, 450});
    seconds(0.3);
    EXPECT_GT(offsetY(), released + 20);   // it went on after the finger left
    seconds(3);
    EXPECT_FALSE(list->isMoving());
    float rest = offsetY();
    seconds(1);
    EXPECT_EQ(offsetY(), rest);
    EXPECT_LE(rest, 0);
    EXPECT_GE(rest, -2050);
}

TEST_F(ScrollTest, AFingerThatRestedBeforeReleaseDoesNotFling) {
    drag({575, 300}, 150, 3);
    seconds(0.5);   // held still
    float held = offsetY();
    touch(TouchPhase::Ended, {575, 450});
    seconds(1);
    EXPECT_EQ(offsetY(), held);
}

TEST_F(ScrollTest, PastEitherEndTheContentBouncesBack) {
    // At the top end already: pulling down goes beyond it, with resistance.
    drag({575, 600}, -200, 4);
    EXPECT_LT(offsetY(), -2050);
    EXPECT_GT(offsetY(), -2050 - 200);   // the rubber band gives only part of the drag
    touch(TouchPhase::Ended, {575, 400});
    seconds(2);
    EXPECT_EQ(offsetY(), -2050);

    // And the bottom end: push the content up past offset 0.
    list->setContentOffset({0, -100});
    drag({575, 250}, 400, 8);
    EXPECT_GT(offsetY(), 0);
    touch(TouchPhase::Ended, {575, 650});
    seconds(3);
    EXPECT_EQ(offsetY(), 0);
}

TEST_F(ScrollTest, OnlyTouchesThatBeginInsideTheViewDrag) {
    struct Case { const char* name; Vec2 start; std::function<void(ScrollTest&)> setup; };
    const Case cases[] = {
        {"outside", {400, 300}, [](ScrollTest&) {}},
        {"scaled to nothing", {575, 300}, [](ScrollTest& t) { t.list->setScale(0); }},
        {"hidden", {575, 300}, [](ScrollTest& t) { t.list->setVisible(false); }},
        {"its parent hidden", {575, 300}, [](ScrollTest& t) { t.bar->setVisible(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.setup(*this);
        drag(c.start, 200, 4);
        EXPECT_FALSE(list->isDragging());
        EXPECT_EQ(list->getContentOffset(), top());
        touch(TouchPhase::Ended, {c.start.x, c.start.y + 200});
        list->setScale(1);
        list->setVisible(true);
        bar->setVisible(true);
    }
}

TEST_F(ScrollTest, TheInsideTestUsesTheWholeWorldTransform) {
    EXPECT_TRUE(list->isTouchInside({510, 220}));    // corners count
    EXPECT_TRUE(list->isTouchInside({640, 770}));
    EXPECT_FALSE(list->isTouchInside({641, 500}));
    bar->setScale(0.5f);   // view now x 505..570, y 210..485
    EXPECT_TRUE(list->isTouchInside({560, 480}));
    EXPECT_FALSE(list->isTouchInside({600, 500}));
}

TEST_F(ScrollTest, TheBoxOfAnEntryIsFoundFromATouchAndTheOffset) {
    // How the game finds the tapped entry: the point in the list's space minus the content offset.
    Vec2 p = list->convertToNodeSpace({560, 700});   // near the top of the view
    Vec2 inContent = p - list->getContentOffset();
    int hit = -1;
    const auto& kids = list->getContainer()->getChildren();
    for (std::size_t j = 0; j < kids.size(); ++j) {
        if (kids[j]->getBoundingBox().containsPoint(inContent)) hit = static_cast<int>(j);
    }
    EXPECT_EQ(hit, 19);   // the top swatch shows at the top of the view
}

}  // namespace

// Prints microseconds per frame for the widget core, drawn headless at 960 x 640 with a fixed frame
// time: 1,000 widgets in three levels of linear layouts (a frame without change, a frame after one
// size change that every layout follows, a frame through a stencil and a scissor clipping layout,
// a touch search through the whole tree), 1,000 nine-slice sprites resized every frame, 1,000
// buttons pressed and released plus 1,000 sliders set every frame, and the formatting of a rich
// text of 200 elements wrapped into lines (microseconds per format). The
// CPU figures visit the scene with a 1 x 1 viewport, which keeps fill out of them but not the GL
// driver's work on the calls. The scrolling containers: a list of 1,000 items with one insertion
// before each frame (the refresh is linear in the items), drag frames over a scroll view of 1,000
// children (the drag moves only the inner container) and a page view of 100 pages turning.
// UI editor animations: an export of 500 animated widgets, the time to play its animation and the
// per-frame cost of its tracks and of its completion check.
#include "BenchTiming.h"
#include "HeadlessDirector.h"
#include "SceneFrames.h"
#include "lark.h"

#include <GLES2/gl2.h>

#include <rapidjson/document.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace lark;
using namespace lark::ui;

namespace {

using namespace bench;

constexpr int kWidth = 960;
constexpr int kHeight = 640;
constexpr int kFrames = 200;
constexpr int kFanOut = 10;

// A layout of the parent's full size (followed as a percentage) placing its children in a line.
Layout* line(LayoutType type)
{
    Layout* layout = Layout::create();
    layout->setSizeType(SIZE_PERCENT);
    layout->setSizePercent(LKPoint(1, 1));
    layout->setLayoutType(type);
    return layout;
}

// 10 rows of 10 columns of 10 touchable leaves: 1,000 widgets under 111 layouts.
Layout* widgetTree(int* leaves)
{
    Layout* root = Layout::create();
    root->setSize(LKSize(kWidth, kHeight));
    root->setLayoutType(LAYOUT_LINEAR_VERTICAL);
    for (int r = 0; r < kFanOut; ++r) {
        Layout* row = line(LAYOUT_LINEAR_HORIZONTAL);
        row->setSizePercent(LKPoint(1, 0.1f));
        for (int c = 0; c < kFanOut; ++c) {
            Layout* column = line(LAYOUT_LINEAR_VERTICAL);
            column->setSizePercent(LKPoint(0.1f, 1));
            for (int i = 0; i < kFanOut; ++i) {
                Widget* leaf = Widget::create();
                leaf->ignoreContentAdaptWithSize(false);
                leaf->setSizeType(SIZE_PERCENT);
                leaf->setSizePercent(LKPoint(0.8f, 0.08f));
                leaf->setTouchEnabled(true);
                column->addChild(leaf);
                ++*leaves;
            }
            row->addChild(column);
        }
        root->addChild(row);
    }
    return root;
}

// Frame and CPU figures of the running scene, calling the step before each frame.
void report(LKDirector* director, LKScene* scene, const char* name, const std::function<void(int)>& step)
{
    const FrameFigures figures = measureFrames(director, scene, kFrames, kWidth, kHeight, step);
    printf("%-52s frame %9.1f us   cpu %9.1f us\n", name, figures.frameMicroseconds, figures.cpuMicroseconds);
}

void widgets(LKDirector* director)
{
    LKPoolManager::sharedPoolManager()->push();
    LKScene* scene = LKScene::create();
    TouchGroup* group = TouchGroup::create();
    int leaves = 0;
    Layout* root = widgetTree(&leaves);
    group->addWidget(root);
    scene->addChild(group);
    runScene(director, scene);
    printf("%d widgets under %u layouts of %u, %u\n", leaves, 1 + root->getChildrenCount() * (1 + kFanOut),
        root->getChildrenCount(),
        static_cast<Widget*>(root->getChildren()->objectAtIndex(0))->getChildrenCount());

    report(director, scene, "1000 widgets, nothing changed", [](int) {});
    report(director, scene, "1000 widgets, root size changed every frame",
        [root](int f) { root->setSize(LKSize(kWidth - (f % 2) * 10.0f, kHeight)); });
    root->setClippingEnabled(true);
    report(director, scene, "1000 widgets through a stencil clipping layout", [](int) {});
    root->setClippingType(LAYOUT_CLIPPING_SCISSOR);
    report(director, scene, "1000 widgets through a scissor clipping layout", [](int) {});
    root->setClippingEnabled(false);

    // The first leaf is searched last: children are tried from the top of the drawing order.
    LKTouch* touch = new LKTouch();
    LKEvent* event = new LKEvent();
    auto* row = static_cast<Widget*>(root->getChildren()->objectAtIndex(0));
    auto* column = static_cast<Widget*>(row->getChildren()->objectAtIndex(0));
    const LKPoint first = static_cast<Widget*>(column->getChildren()->objectAtIndex(0))->getWorldPosition();
    touch->setTouchInfo(1, first.x, kHeight - first.y);
    int taken = 0;
    const double searchSeconds = measure([&] {
        for (int f = 0; f < kFrames; ++f) {
            taken += group->lkTouchBegan(touch, event) ? 1 : 0;
            group->lkTouchEnded(touch, event);
        }
    });
    printf("%-52s %9.1f us (%d of %d taken)\n", "touch search through 1000 widgets",
        searchSeconds * 1e6 / kFrames, taken, kFrames);
    touch->release();
    event->release();
    LKPoolManager::sharedPoolManager()->pop();
}

void nineSlices(LKDirector* director)
{
    LKPoolManager::sharedPoolManager()->push();
    // A 30 x 30 source of opaque white.
    static unsigned char pixels[30 * 30 * 4];
    for (unsigned char& p : pixels)
        p = 255;
    LKTexture2D* texture = new LKTexture2D();
    texture->initWithData(pixels, sizeof(pixels), kLKTexture2DPixelFormat_RGBA8888, 30, 30, LKSize(30, 30));
    texture->autorelease();
    LKSpriteFrame* frame = LKSpriteFrame::createWithTexture(texture, LKRect(0, 0, 30, 30));

    LKScene* scene = LKScene::create();
    extension::LKScale9Sprite* sprites[1000];
    for (int i = 0; i < 1000; ++i) {
        sprites[i] = extension::LKScale9Sprite::createWithSpriteFrame(frame, LKRect(10, 10, 10, 10));
        sprites[i]->setPosition(
            LKPoint(static_cast<float>((i % 40) * 24 + 12), static_cast<float>((i / 40) * 25 + 12)));
        scene->addChild(sprites[i]);
    }
    runScene(director, scene);
    // The cut and the placing of the parts alone; the frames below add the batch nodes' uploads.
    const double resizeSeconds = measure([&sprites] {
        for (int f = 0; f < kFrames; ++f) {
            for (int i = 0; i < 1000; ++i)
                sprites[i]->setPreferredSize(LKSize(20.0f + (f + i) % 8, 20.0f + (f + 2 * i) % 8));
        }
    });
    printf("%-52s cpu %9.1f us\n", "1000 nine-slice sprites resized, without drawing",
        resizeSeconds * 1e6 / kFrames);
    report(director, scene, "1000 nine-slice sprites, nothing changed", [](int) {});
    report(director, scene, "1000 nine-slice sprites resized every frame", [&sprites](int f) {
        for (int i = 0; i < 1000; ++i)
            sprites[i]->setPreferredSize(LKSize(20.0f + (f + i) % 8, 20.0f + (f + 2 * i) % 8));
    });
    LKPoolManager::sharedPoolManager()->pop();
}

// A solid white image under the name, as if loaded from a file.
void solidImage(const char* name, int width, int height)
{
    std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4, 255);
    LKImage* image = new LKImage();
    if (image->initWithImageData(rgba.data(), static_cast<int>(rgba.size()), kFmtRawData, width, height, 8))
        LKTextureCache::sharedTextureCache()->addUIImage(image, name);
    image->release();
}

void leafWidgets(LKDirector* director)
{
    LKPoolManager::sharedPoolManager()->push();
    solidImage("bench_button.png", 20, 12);
    solidImage("bench_bar.png", 40, 6);
    LKScene* scene = LKScene::create();
    TouchGroup* group = TouchGroup::create();
    Layout* root = Layout::create();
    root->setSize(LKSize(kWidth, kHeight));
    group->addWidget(root);
    scene->addChild(group);
    std::vector<Button*> buttons;
    std::vector<Slider*> sliders;
    for (int i = 0; i < 1000; ++i) {
        Button* button = Button::create();
        button->loadTextures("bench_button.png", "bench_button.png", "bench_button.png");
        button->setPressedActionEnabled(true);
        button->setPosition(LKPoint(static_cast<float>((i % 40) * 24 + 12), static_cast<float>((i / 40) * 12 + 6)));
        root->addChild(button);
        buttons.push_back(button);
        Slider* slider = Slider::create();
        slider->loadBarTexture("bench_bar.png");
        slider->loadProgressBarTexture("bench_bar.png");
        slider->loadSlidBallTextures("bench_button.png", "bench_button.png", "bench_button.png");
        slider->setPosition(LKPoint(static_cast<float>((i % 20) * 48 + 24), static_cast<float>((i / 20) * 6 + 320)));
        root->addChild(slider);
        sliders.push_back(slider);
    }
    runScene(director, scene);
    LKTouch* touch = new LKTouch();
    LKEvent* event = new LKEvent();
    auto pressAll = [&](int f) {
        for (Button* button : buttons) {
            const LKPoint at = button->getWorldPosition();
            touch->setTouchInfo(1, at.x, kHeight - at.y);
            if (button->onTouchBegan(touch, event))
                button->onTouchEnded(touch, event);
        }
        for (size_t i = 0; i < sliders.size(); ++i)
            sliders[i]->setPercent(static_cast<int>((f + i) % 101));
    };
    const double stepSeconds = measureThreadCpu([&] {
        for (int f = 0; f < kFrames; ++f)
            pressAll(f);
    });
    printf("%-52s cpu %9.1f us\n", "1000 buttons pressed, 1000 sliders set, without drawing",
        stepSeconds * 1e6 / kFrames);
    report(director, scene, "1000 buttons pressed and 1000 sliders set per frame", pressAll);
    touch->release();
    event->release();
    LKPoolManager::sharedPoolManager()->pop();
}

void richText()
{
    LKPoolManager::sharedPoolManager()->push();
    solidImage("bench_icon.png", 16, 16);
    RichText* text = RichText::create();
    text->retain();
    text->ignoreContentAdaptWithSize(false);
    text->setSize(LKSize(400, 2000));
    for (int i = 0; i < 200; ++i) {
        const lkColor3B colour = { static_cast<GLubyte>(i), 128, 255 };
        if (i % 10 == 9)
            text->pushBackElement(RichElementImage::create(i, colour, 255, "bench_icon.png"));
        else
            text->pushBackElement(RichElementText::create(i, colour, 255, "words that wrap ", "Helvetica", 14));
    }
    RichElement* extra = RichElementText::create(0, lkWHITE, 255, "x", "Helvetica", 14);
    constexpr int kFormats = 20;
    unsigned int lines = 0;
    const double seconds = measureThreadCpu([&] {
        for (int f = 0; f < kFormats; ++f) {
            // An element change makes the next formatting run.
            text->pushBackElement(extra);
            text->removeElement(extra);
            text->formatText();
        }
    });
    LKObject* child = nullptr;
    float lowest = 2000;
    LKARRAY_FOREACH(text->getElementRenderersContainer()->getChildren(), child)
    {
        lowest = std::min(lowest, static_cast<LKNode*>(child)->getPosition().y);
        ++lines;
    }
    printf("%-52s cpu %9.1f us (%u renderers down to y %.0f)\n", "rich text of 200 elements formatted, wrapped",
        seconds * 1e6 / kFormats, lines, lowest);
    text->release();
}

// A widget of the size, drawn as nothing: the figures are the containers' own.
Widget* plain(float width, float height)
{
    Widget* widget = Widget::create();
    widget->ignoreContentAdaptWithSize(false);
    widget->setSize(LKSize(width, height));
    return widget;
}

void scrollingViews(LKDirector* director)
{
    LKPoolManager::sharedPoolManager()->push();
    LKScene* scene = LKScene::create();
    TouchGroup* group = TouchGroup::create();
    scene->addChild(group);

    ListView* list = ListView::create();
    list->setSize(LKSize(300, 600));
    list->setItemsMargin(2);
    for (int i = 0; i < 1000; ++i)
        list->pushBackCustomItem(plain(280, 20));
    group->addWidget(list);
    runScene(director, scene);
    report(director, scene, "list of 1000 items, nothing changed", [](int) {});
    report(director, scene, "list of 1000 items, one inserted at the top",
        [list](int) { list->insertCustomItem(plain(280, 20), 0); });
    printf("  (%u items after the insertions)\n", list->getItems()->count());
    group->removeWidget(list);

    ScrollView* view = ScrollView::create();
    view->setSize(LKSize(300, 600));
    view->setInnerContainerSize(LKSize(300, 21000));
    for (int i = 0; i < 1000; ++i) {
        Widget* child = plain(280, 20);
        child->setPosition(LKPoint(150, 21.0f * static_cast<float>(i) + 10.0f));
        view->addChild(child);
    }
    group->addWidget(view);
    director->drawScene();
    director->drawScene();
    view->handlePressLogic(LKPoint(150, 300));
    // Up and down by 3 points, so the content stays clear of its ends.
    auto dragStep = [view](int f) { view->handleMoveLogic(LKPoint(150, (f % 2) ? 300.0f : 303.0f)); };
    const double moveSeconds = measure([&dragStep] {
        for (int f = 0; f < kFrames; ++f)
            dragStep(f);
    });
    printf(
        "%-52s cpu %9.1f us\n", "drag step over 1000 children, without drawing", moveSeconds * 1e6 / kFrames);
    report(director, scene, "scroll view of 1000 children, dragged", dragStep);
    view->handleReleaseLogic(LKPoint(150, 300));
    group->removeWidget(view);

    PageView* pager = PageView::create();
    pager->setSize(LKSize(kWidth, kHeight));
    for (int i = 0; i < 100; ++i) {
        Layout* page = Layout::create();
        page->addChild(plain(100, 100));
        pager->addPage(page);
    }
    group->addWidget(pager);
    director->drawScene();
    director->drawScene();
    int turns = 0;
    report(director, scene, "page view of 100 pages, turning", [pager, &turns](int) {
        if (!pager->isAutoScrolling()) {
            pager->scrollToPage((pager->getCurPageIndex() + 1) % 100);
            ++turns;
        }
        pager->update(1.0f / 60.0f);
    });
    printf("  (%d turns started)\n", turns);
    LKPoolManager::sharedPoolManager()->pop();
}

// An export's "animation" for widgets with action tags 1 to count: each moves over frames 0, 10 and
// 30 and turns over frames 0 and 20.
std::string animationExport(int count)
{
    std::string json
        = R"({"animation": {"actionlist": [{"name": "bench", "unittime": 0.05, "actionnodelist": [)";
    for (int tag = 1; tag <= count; ++tag) {
        const std::string x = std::to_string(tag % 40 * 20);
        json += (tag > 1 ? "," : "") + std::string(R"({"ActionTag": )") + std::to_string(tag)
            + R"(, "actionframelist": [{"frameid": 0, "tweenType": 4, "positionx": )" + x
            + R"(, "positiony": 0, "rotation": 0}, {"frameid": 10, "tweenType": 6, "positionx": )" + x
            + R"(, "positiony": 300}, {"frameid": 20, "rotation": 180}, {"frameid": 30, "positionx": 0, "positiony": 0}]})";
    }
    return json + "]}]}}";
}

void animations()
{
    constexpr int kAnimated = 500;
    LKPoolManager::sharedPoolManager()->push();
    LKScene* scene = LKScene::create();
    scene->retain();
    scene->onEnter();
    Layout* root = Layout::create();
    root->setSize(LKSize(kWidth, kHeight));
    for (int tag = 1; tag <= kAnimated; ++tag) {
        Widget* widget = Widget::create();
        widget->setActionTag(tag);
        root->addChild(widget);
    }
    scene->addChild(root);

    const std::string json = animationExport(kAnimated);
    rapidjson::Document document;
    extension::parseStudioJson(document, json.data(), json.size());
    extension::ActionManager* manager = extension::ActionManager::shareManager();
    const double loadSeconds
        = measureThreadCpu([&] { manager->initWithDictionary("bench.json", document["animation"], root); });
    extension::ActionObject* animation = manager->getActionByName("bench.json", "bench");

    constexpr int kPlays = 20;
    const double playSeconds = measureThreadCpu([&] {
        for (int i = 0; i < kPlays; ++i)
            animation->play();
    });
    LKPoolManager::sharedPoolManager()->getCurAutoreleasePool()->clear();

    // Frames within the 1.5 s the tracks last: the director's action manager steps 500 sequences of
    // spawns and the completion check walks 500 nodes.
    LKScheduler* scheduler = LKDirector::sharedDirector()->getScheduler();
    animation->play();
    scheduler->update(1.0f / 60);
    constexpr int kTrackFrames = 60;
    const double frameSeconds = measureThreadCpu([&] {
        for (int i = 0; i < kTrackFrames; ++i)
            scheduler->update(1.0f / 60);
    });

    constexpr int kChecks = 2000;
    const double checkSeconds = measureThreadCpu([&] {
        for (int i = 0; i < kChecks; ++i)
            animation->simulationActionUpdate(1.0f / 60);
    });
    animation->stop();

    printf("%-52s cpu %9.1f us\n", "500 animated widgets: animation read from JSON", loadSeconds * 1e6);
    printf("%-52s cpu %9.1f us\n", "500 animated widgets: play", playSeconds * 1e6 / kPlays);
    printf("%-52s cpu %9.1f us\n", "500 animated widgets: frame of tracks and check",
        frameSeconds * 1e6 / kTrackFrames);
    printf(
        "%-52s cpu %9.1f us\n", "500 animated widgets: completion check alone", checkSeconds * 1e6 / kChecks);

    extension::ActionManager::purge();
    scene->onExit();
    scene->cleanup();
    scene->release();
    LKPoolManager::sharedPoolManager()->pop();
}

} // namespace

// With no arguments every section runs; otherwise only the sections named (e.g. `ui animations`).
int main(int argc, char** argv)
{
    setvbuf(stdout, nullptr, _IOLBF, 0);
    // Depth with stencil, as the host's view has: stencil clipping needs it.
    HeadlessDirector headless(kWidth, kHeight, 0x88F0);
    LKDirector* director = headless.director();
    if (!director)
        return 1;
    const std::pair<const char*, std::function<void()>> sections[] = {
        { "widgets", [&] { widgets(director); } },
        { "nineslices", [&] { nineSlices(director); } },
        { "leafwidgets", [&] { leafWidgets(director); } },
        { "richtext", [] { richText(); } },
        { "scrolling", [&] { scrollingViews(director); } },
        { "animations", [] { animations(); } },
    };
    for (const auto& [name, run] : sections) {
        bool wanted = argc < 2;
        for (int i = 1; i < argc && !wanted; ++i)
            wanted = std::strcmp(argv[i], name) == 0;
        if (wanted)
            run();
    }
    return 0;
}

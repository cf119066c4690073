// Reading documents: file names, animation managers on roots, outlets and callbacks, nested
// documents and the documents that must be refused.
#include "BuilderFixture.h"

#include "base/LKArray.h"
#include "base/LKInteger.h"
#include "base/LKString.h"
#include "base/LKWeakRef.h"
#include "builder/LKBAnimationManager.h"
#include "builder/LKBProtocols.h"
#include "builder/LKBSequence.h"
#include "nodes/LKMenuItem.h"
#include "scene/LKLayer.h"

#include <map>

using namespace lark;
using namespace lark::extension;
using namespace lark::testing;

namespace {

// An owner that takes outlets whose names start with "take", resolves "onTap" and "onDone".
class ReadOwner : public LKLayer, public LKBMemberVariableAssigner, public LKBSelectorResolver {
public:
    // The owner comes back autoreleased, so it lives only while the current pool holds it or
    // someone retains it.
    static ReadOwner* create()
    {
        ReadOwner* owner = new ReadOwner();
        owner->init();
        owner->autorelease();
        return owner;
    }
    bool assignMemberVariable(LKObject*, const char* name, LKNode* node) override
    {
        // rfind with position 0 tests for the "take" prefix; returning false lets the reader hand
        // the outlet on, which the fallback test relies on.
        if (std::string(name).rfind("take", 0) != 0)
            return false;
        // Pointers are stored without a retain; a repeated name overwrites the earlier node.
        outlets[name] = node;
        return true;
    }
    // Only "onTap" resolves; any other name yields null, which the menu test activates without a
    // crash or a count.
    SEL_MenuHandler resolveMenuItemSelector(LKObject*, const char* name) override
    {
        return std::string(name) == "onTap" ? menu_selector(ReadOwner::onTap) : nullptr;
    }
    SEL_CallFuncN resolveCallFuncSelector(LKObject*, const char* name) override
    {
        return std::string(name) == "onDone" ? callfuncN_selector(ReadOwner::onDone) : nullptr;
    }
    // No control selector ever resolves here.
    SEL_LKControlHandler resolveControlSelector(LKObject*, const char*) override { return nullptr; }
    void onTap(LKObject*) { ++taps; }
    void onDone(LKNode*) { ++dones; }

    std::map<std::string, LKNode*> outlets;
    int taps = 0;
    int dones = 0;
};

// The fallback assigner of a reader.
class FallbackAssigner : public LKBMemberVariableAssigner {
public:
    // Every outlet is accepted, and its name is recorded in arrival order so tests can compare the
    // sequence.
    bool assignMemberVariable(LKObject*, const char* name, LKNode*) override
    {
        names.push_back(name);
        return true;
    }
    std::vector<std::string> names;
};

class ReaderTest : public BuilderFixture {};

// Yields null for a null or empty array, so a missing listing fails the comparison instead of
// crashing.
LKObject* firstOf(LKArray* array)
{
    return array && array->count() > 0 ? array->objectAtIndex(0) : nullptr;
}

// Duration defaults to one second; autoplay matches on the id, not on the name.
LKBSequenceSpec sequenceOf(const std::string& name, int id, float duration = 1)
{
    LKBSequenceSpec sequence;
    sequence.name = name;
    sequence.id = id;
    sequence.duration = duration;
    return sequence;
}

// A name with or without the suffix finds the saved file; an empty name, a missing file and a null
// name each give null.
TEST_F(ReaderTest, FileNamesGetTheirSuffix)
{
    save("doc.lkbi", documentOf(nodeOf("LKNode", {prop(kTInteger, "tag", lkb::integer(5))})));
    struct Case {
        std::string name;
        bool found;
    } cases[] = {{folder / "doc", true}, {folder / "doc.lkbi", true}, {"", false}, {folder / "missing", false}};
    for (const Case& c : cases) {
        LKNode* root = newReader()->readNodeGraphFromFile(c.name.c_str());
        EXPECT_EQ(root != nullptr, c.found) << c.name;
        if (root) {
            EXPECT_EQ(root->getTag(), 5);
        }
    }
    EXPECT_EQ(newReader()->readNodeGraphFromFile(nullptr), nullptr);
}

TEST_F(ReaderTest, RootsCarryTheirManagersAndNestedDocumentsAutoplay)
{
    LKBDocumentSpec inner = documentOf(nodeOf("LKNode"));
    inner.sequences = {sequenceOf("spin", 0, 5)};
    inner.autoPlay = 0;
    inner.jsControlled = true;
    save("inner.lkbi", inner);

    // The nested reference names "inner.lkb" while the saved file is "inner.lkbi", so the reader
    // maps the reference onto the saved suffix under the root path set below.
    LKBDocumentSpec outer = documentOf(nodeOf("LKNode", {},
        {nodeOf("LKBFile", {prop(kTLKBFile, "lkbFile", lkb::text("inner.lkb"))})}));
    outer.sequences = {sequenceOf("intro", 0, 5)};
    outer.autoPlay = 0;
    outer.jsControlled = true;
    LKBReader* reader = newReader();
    reader->setLKBRootPath((folder.path() + "/").c_str());
    LKNode* root = show(read(reader, LKBDocumentWriter::write(outer)));
    ASSERT_NE(root, nullptr);
    // The reader's manager is stored as the root's user object.
    auto* manager = dynamic_cast<LKBAnimationManager*>(root->getUserObject());
    ASSERT_EQ(manager, reader->getAnimationManager());
    // Script-controlled: the root does not autoplay, its nested document does.
    EXPECT_EQ(manager->getRunningSequenceName(), nullptr);
    LKNode* nested = childOf(root);
    ASSERT_NE(nested, nullptr);
    auto* nestedManager = dynamic_cast<LKBAnimationManager*>(nested->getUserObject());
    ASSERT_NE(nestedManager, nullptr);
    // The nested document gets a manager of its own, distinct from the root's, and it runs "spin"
    // although both documents share autoPlay 0 and script control.
    EXPECT_NE(nestedManager, manager);
    ASSERT_NE(nestedManager->getRunningSequenceName(), nullptr);
    EXPECT_STREQ(nestedManager->getRunningSequenceName(), "spin");
    ASSERT_NE(reader->getNodesWithAnimationManagers(), nullptr);
    // Both the root and the nested node are listed, one manager each, in the parallel script
    // lists.
    EXPECT_EQ(reader->getNodesWithAnimationManagers()->count(), 2u);
    EXPECT_EQ(reader->getAnimationManagersForNodes()->count(), 2u);
}

TEST_F(ReaderTest, PlainDocumentsAutoplayTheirRoot)
{
    LKBDocumentSpec document = documentOf(nodeOf("LKNode"));
    document.sequences = {sequenceOf("idle", 3)};
    // autoPlay 3 matches the id of "idle", so reading starts that sequence on the root.
    document.autoPlay = 3;
    LKBReader* reader = newReader();
    LKNode* root = read(reader, LKBDocumentWriter::write(document));
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(reader->getAnimationManager()->getRunningSequenceName(), "idle");
    // No jsControlled read: no script lists.
    EXPECT_EQ(reader->getNodesWithAnimationManagers(), nullptr);
}

TEST_F(ReaderTest, OutletsReachTheOwnerOrTheFallbackAssigner)
{
    LKBNodeSpec taken = nodeOf("LKNode");
    // memberTarget 2 sends the outlet to the owner, 1 sends it to the document root.
    taken.memberTarget = 2;
    taken.memberName = "takeHero";
    LKBNodeSpec refused = nodeOf("LKNode");
    refused.memberTarget = 2;
    refused.memberName = "other";
    LKBNodeSpec toRoot = nodeOf("LKNode");
    toRoot.memberTarget = 1;
    toRoot.memberName = "takeRoot";
    FallbackAssigner fallback;
    ReadOwner* owner = ReadOwner::create();
    // The fallback assigner is given to the reader, and the owner is passed to the read.
    LKNode* root = read(newReader(&fallback), LKBDocumentWriter::write(documentOf(nodeOf("LKNode", {}, {taken, refused, toRoot}))), owner);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(owner->outlets.count("takeHero"), 1u);
    // "takeHero" reached the owner as the first child, "other" was refused by the owner, and
    // "takeRoot" went to the root.
    EXPECT_EQ(owner->outlets["takeHero"], root->getChildren()->objectAtIndex(0));
    // The root is no assigner: the fallback hears its outlet, and the owner's refusals.
    EXPECT_EQ(fallback.names, (std::vector<std::string> {"other", "takeRoot"}));
}

TEST_F(ReaderTest, ScriptControlledDocumentsListTheirOutletsAndCallbacks)
{
    LKBNodeSpec item = nodeOf("LKMenuItemImage", {prop(kTBlock, "block", lkb::block("onTap", 2))});
    item.memberTarget = 2;
    item.memberName = "button";
    LKBNodeSpec docItem = nodeOf("LKMenuItemImage", {prop(kTBlock, "block", lkb::block("onRoot", 1))});
    docItem.memberTarget = 1;
    docItem.memberName = "rootButton";
    LKBDocumentSpec document = documentOf(nodeOf("LKNode", {}, {item, docItem}));
    // Under script control the owner is never asked: outlets and callbacks become name lists
    // instead, on the reader for target 2 and on the animation manager for target 1.
    document.jsControlled = true;
    document.root.controllerName = "MenuController";
    LKBReader* reader = newReader();
    ReadOwner* owner = ReadOwner::create();
    ASSERT_NE(read(reader, LKBDocumentWriter::write(document), owner), nullptr);
    EXPECT_TRUE(owner->outlets.empty());
    ASSERT_EQ(reader->getOwnerOutletNames()->count(), 1u);
    EXPECT_STREQ(static_cast<LKString*>(reader->getOwnerOutletNames()->objectAtIndex(0))->getCString(), "button");
    ASSERT_EQ(reader->getOwnerCallbackNames()->count(), 1u);
    EXPECT_STREQ(static_cast<LKString*>(reader->getOwnerCallbackNames()->objectAtIndex(0))->getCString(), "onTap");
    // The control event recorded beside "onTap" is 1.
    EXPECT_EQ(static_cast<LKInteger*>(reader->getOwnerCallbackControlEvents()->objectAtIndex(0))->getValue(), 1);
    LKBAnimationManager* manager = reader->getAnimationManager();
    // The controller name set on the root spec reaches the manager.
    EXPECT_EQ(manager->getDocumentControllerName(), "MenuController");
    ASSERT_EQ(manager->getDocumentOutletNames()->count(), 1u);
    EXPECT_STREQ(static_cast<LKString*>(manager->getDocumentOutletNames()->objectAtIndex(0))->getCString(), "rootButton");
    ASSERT_EQ(manager->getDocumentCallbackNames()->count(), 1u);
    EXPECT_EQ(manager->getDocumentCallbackNodes()->count(), 1u);
}

TEST_F(ReaderTest, ScriptControlledRootsListedByTheirOwnDocumentAreReleased)
{
    // The root owns its manager (its user object); listing the root must not make the manager own
    // it back, or neither is ever released.
    auto scripted = [](LKBNodeSpec root, const char* outlet) {
        if (outlet) {
            root.memberTarget = 1;
            root.memberName = outlet;
        }
        // The lambda takes the spec by value, so moving it into the document leaves the caller's
        // spec untouched.
        LKBDocumentSpec document = documentOf(std::move(root));
        document.jsControlled = true;
        return document;
    };
    LKBNodeSpec child = nodeOf("LKNode");
    child.memberTarget = 1;
    child.memberName = "child";
    // The nested file lists its own root as outlet "title", which the last case checks through the
    // nested manager.
    save("inner.lkbi", scripted(nodeOf("LKLabelTTF"), "title"));

    const struct {
        const char* name;
        LKBDocumentSpec document;
        unsigned int outlets, callbacks;
        bool nested;
    } cases[] = {
        {"root outlet", scripted(nodeOf("LKLabelTTF", {prop(kTText, "string", lkb::text("title"))}), "title"), 1, 0,
            false},
        {"root callback",
            scripted(nodeOf("LKMenuItemImage", {prop(kTBlock, "block", lkb::block("onRoot", 1))}), nullptr), 0, 1, false},
        {"root and child outlets", scripted(nodeOf("LKNode", {}, {child}), "root"), 2, 0, false},
        {"nested document listing its root",
            scripted(nodeOf("LKNode", {}, {nodeOf("LKBFile", {prop(kTLKBFile, "lkbFile", lkb::text("inner"))})}), "root"),
            1, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LKWeakRef<LKNode> root;
        LKWeakRef<LKNode> nestedRoot;
        LKWeakRef<LKBAnimationManager> manager;
        // A pool of its own is pushed per case so that everything autoreleased during the read is
        // released at the pop below.
        LKPoolManager::sharedPoolManager()->push();
        // The reader is created with new, not through newReader, so this case alone decides when
        // it is released.
        auto* reader = new LKBReader(library);
        reader->setLKBRootPath((folder.path() + "/").c_str());
        // The read passes a null owner and the fixture's screen size.
        root.reset(reader->readNodeGraphFromData(dataOf(LKBDocumentWriter::write(c.document)), nullptr,
            LKSize(kWidth, kHeight)));
        manager.reset(reader->getAnimationManager());
        if (root.get()) {
            // Listed while alive, the root first.
            LKArray* outlets = manager.get()->getDocumentOutletNodes();
            LKArray* callbacks = manager.get()->getDocumentCallbackNodes();
            EXPECT_EQ(outlets->count(), c.outlets);
            EXPECT_EQ(callbacks->count(), c.callbacks);
            // The root must be listed first; in the callback case the outlet list is empty, so the
            // callback list is checked instead.
            EXPECT_EQ(firstOf(c.outlets ? outlets : callbacks), root.get());
            if (c.nested) {
                nestedRoot.reset(childOf(root.get()));
                LKObject* nestedManager = nestedRoot.get() ? nestedRoot.get()->getUserObject() : nullptr;
                auto* listing = dynamic_cast<LKBAnimationManager*>(nestedManager);
                EXPECT_NE(listing, nullptr);
                if (listing) {
                    EXPECT_EQ(listing->getDocumentOutletNodes()->count(), 1u);
                    EXPECT_EQ(firstOf(listing->getDocumentOutletNodes()), nestedRoot.get());
                }
            }
        } else {
            ADD_FAILURE() << "no root";
        }
        // The reader goes first and the pool second; afterwards every weak reference must be
        // empty, proving that no listing kept a root or manager alive.
        reader->release();
        LKPoolManager::sharedPoolManager()->pop();
        EXPECT_EQ(root.get(), nullptr);
        EXPECT_EQ(nestedRoot.get(), nullptr);
        EXPECT_EQ(manager.get(), nullptr);
    }
}

TEST_F(ReaderTest, MenuCallbacksResolveThroughTheOwner)
{
    ReadOwner* owner = ReadOwner::create();
    LKNode* root = read(documentOf(nodeOf("LKNode", {},
        {nodeOf("LKMenuItemImage", {prop(kTBlock, "block", lkb::block("onTap", 2))}),
            nodeOf("LKMenuItemImage", {prop(kTBlock, "block", lkb::block("unknown", 2))})})), owner);
    ASSERT_NE(root, nullptr);
    // Activating both items must call onTap exactly once, and the unresolved "unknown" item must
    // call nothing.
    static_cast<LKMenuItem*>(root->getChildren()->objectAtIndex(0))->activate();
    static_cast<LKMenuItem*>(root->getChildren()->objectAtIndex(1))->activate();
    EXPECT_EQ(owner->taps, 1);
}

TEST_F(ReaderTest, CallbackChannelsExistOnlyWithKeyframes)
{
    LKBDocumentSpec document = documentOf(nodeOf("LKNode"));
    document.sequences = {sequenceOf("plain", 0), sequenceOf("called", 1)};
    // Only the second sequence gets a callback at 0.5 s with target 2 and a sound at 0.25 s.
    document.sequences[1].callbacks = {{0.5f, "onDone", 2}};
    document.sequences[1].sounds = {{0.25f, "pop.wav", 1, 0, 1}};
    LKBReader* reader = newReader();
    ASSERT_NE(read(reader, LKBDocumentWriter::write(document)), nullptr);
    LKBAnimationManager* manager = reader->getAnimationManager();
    // A sequence without callback or sound keyframes has null channels, not empty ones.
    EXPECT_EQ(manager->getSequence(0)->getCallbackChannel(), nullptr);
    EXPECT_EQ(manager->getSequence(0)->getSoundChannel(), nullptr);
    LKBSequenceProperty* channel = manager->getSequence(1)->getCallbackChannel();
    ASSERT_NE(channel, nullptr);
    auto* keyframe = static_cast<LKBKeyframe*>(channel->getKeyframes()->objectAtIndex(0));
    // The keyframe value is an array of the selector name followed by the target as the string
    // "2".
    auto* value = static_cast<LKArray*>(keyframe->getValue());
    EXPECT_STREQ(static_cast<LKString*>(value->objectAtIndex(0))->getCString(), "onDone");
    EXPECT_STREQ(static_cast<LKString*>(value->objectAtIndex(1))->getCString(), "2");
    ASSERT_NE(manager->getSequence(1)->getSoundChannel(), nullptr);
}

TEST_F(ReaderTest, NestedExtraPropertiesApplyOnlyWhenDeclared)
{
    LKBPropertySpec declared = prop(kTPoint, "anchorPoint", lkb::point(0, 0));
    declared.extra = true;
    // The nested root declares only anchorPoint as an extra property.
    save("part.lkbi", documentOf(nodeOf("LKNode", {declared})));

    auto outerWith = [&](const std::string& name) {
        LKBPropertySpec extra = prop(kTPoint, name, lkb::point(1, 1));
        extra.extra = true;
        LKBPropertySpec skew = prop(kTFloatXY, "skew", lkb::floats({30, 30}));
        skew.extra = true;
        return documentOf(nodeOf("LKNode", {},
            {nodeOf("LKBFile", {prop(kTLKBFile, "lkbFile", lkb::text("part")), extra, skew})}));
    };
    LKBReader* reader = newReader();
    reader->setLKBRootPath((folder.path() + "/").c_str());
    LKNode* nested = childOf(read(reader, LKBDocumentWriter::write(outerWith("anchorPoint"))));
    ASSERT_NE(nested, nullptr);
    // Only the property the nested root declared is applied from the file node.
    EXPECT_FLOAT_EQ(nested->getAnchorPoint().x, 1);
    EXPECT_FLOAT_EQ(nested->getSkewX(), 0); // "skew" was not declared by the nested root
    // The nested root still gets its own animation manager.
    EXPECT_NE(dynamic_cast<LKBAnimationManager*>(nested->getUserObject()), nullptr);
}

TEST_F(ReaderTest, DocumentsThatIncludeThemselvesAreRefused)
{
    auto including = [](const std::string& name) {
        return documentOf(nodeOf("LKNode", {}, {nodeOf("LKBFile", {prop(kTLKBFile, "lkbFile", lkb::text(name))})}));
    };
    // "self" includes itself directly, while "a" and "b" include each other, so both direct and
    // indirect loops are covered.
    save("self.lkbi", including("self"));
    save("a.lkbi", including("b"));
    save("b.lkbi", including("a"));
    for (const char* name : {"self", "a"}) {
        LKBReader* reader = newReader();
        reader->setLKBRootPath((folder.path() + "/").c_str());
        ::testing::internal::CaptureStdout();
        LKNode* root = reader->readNodeGraphFromFile((folder / name).c_str());
        // Stdout is captured so the refusal message can be checked; each read must return null and
        // log "includes itself".
        const std::string log = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(root, nullptr) << name;
        EXPECT_NE(log.find("includes itself"), std::string::npos) << log;
    }
}

} // namespace

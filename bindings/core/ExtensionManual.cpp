// Hand-written functions of the scroll and table views: the adapters that play a view's delegate
// and data source by calling the Lua handlers stored on the view, and the functions that install
// them, the table view's create and the cell's constructor.

#include "BindSupport.h"

#include "base/LKArray.h"
#include "base/LKDictionary.h"
#include "base/LKDouble.h"
#include "controls/LKScrollView.h"
#include "controls/LKTableView.h"
#include "script/LKLuaEngine.h"
#include "script/lbind.h"
#include "script/lbindfix.h"

#include <lua.h>

#include <cmath>
#include <string>

namespace lark {

using extension::LKScrollView;
using extension::LKTableView;
using extension::LKTableViewCell;

namespace {

constexpr const char* kDataSourceKey = "TableViewDataSource";
constexpr const char* kDelegateKey = "TableViewDelegate";

int tableEvent(LKTableView* view, int type, void* data, LKArray* results)
{
    int handler = view->getScriptHandler(type);
    LKLuaEngine* engine = LKLuaEngine::defaultEngine();
    if (!handler || !engine)
        return 0;
    return engine->executeTableViewEvent(handler, type, view, data, results);
}

// A Lua number result as a finite value, or nothing.
bool numberAt(LKArray* results, unsigned int index, double& value)
{
    auto* number = dynamic_cast<LKDouble*>(results->objectAtIndex(index));
    if (!number)
        return false;
    value = number->getValue();
    return true;
}

} // namespace

class LUA_TableViewDelegate : public LKObject, public extension::LKTableViewDelegate {
public:
    static LUA_TableViewDelegate* create()
    {
        auto* made = new LUA_TableViewDelegate();
        made->autorelease();
        return made;
    }

    void scrollViewDidScroll(LKScrollView* view) override { viewEvent(view, extension::kTableViewScroll); }
    void scrollViewDidZoom(LKScrollView* view) override { viewEvent(view, extension::kTableViewZoom); }
    void tableCellTouched(LKTableView* table, LKTableViewCell* cell) override
    {
        cellEvent(table, cell, extension::kTableCellTouched);
    }
    void tableCellHighlight(LKTableView* table, LKTableViewCell* cell) override
    {
        cellEvent(table, cell, extension::kTableCellHighLight);
    }
    void tableCellUnhighlight(LKTableView* table, LKTableViewCell* cell) override
    {
        cellEvent(table, cell, extension::kTableCellUnhighLight);
    }
    void tableCellWillRecycle(LKTableView* table, LKTableViewCell* cell) override
    {
        cellEvent(table, cell, extension::kTableCellWillRecycle);
    }

private:
    static void viewEvent(LKScrollView* view, int type)
    {
        // The scroll view it serves is the table view.
        if (auto* table = dynamic_cast<LKTableView*>(view))
            tableEvent(table, type, nullptr, nullptr);
    }
    static void cellEvent(LKTableView* table, LKTableViewCell* cell, int type)
    {
        if (table && cell)
            tableEvent(table, type, cell, nullptr);
    }
};

class LUA_TableViewDataSource : public LKObject, public extension::LKTableViewDataSource {
public:
    static LUA_TableViewDataSource* create()
    {
        auto* made = new LUA_TableViewDataSource();
        made->autorelease();
        return made;
    }

    LKSize tableCellSizeForIndex(LKTableView* table, unsigned int idx) override
    {
        if (!table)
            return LKSize(0, 0);
        LKArray* results = LKArray::createWithCapacity(2);
        tableEvent(table, extension::kTableCellSizeForIndex, &idx, results);
        // The last Lua result comes first: entry 0 is the width, entry 1 the height.
        double width = 0;
        double height = 0;
        if (results->count() < 2 || !numberAt(results, 0, width) || !numberAt(results, 1, height))
            return LKSize(0, 0);
        return LKSize(static_cast<float>(width), static_cast<float>(height));
    }

    LKTableViewCell* tableCellAtIndex(LKTableView* table, unsigned int idx) override
    {
        if (!table)
            return nullptr;
        LKArray* results = LKArray::createWithCapacity(1);
        tableEvent(table, extension::kTableCellSizeAtIndex, &idx, results);
        return results->count() > 0 ? dynamic_cast<LKTableViewCell*>(results->objectAtIndex(0)) : nullptr;
    }

    unsigned int numberOfCellsInTableView(LKTableView* table) override
    {
        if (!table)
            return 0;
        LKArray* results = LKArray::createWithCapacity(1);
        tableEvent(table, extension::kNumberOfCellsInTableView, nullptr, results);
        double count = 0;
        if (results->count() == 0 || !numberAt(results, 0, count))
            return 0;
        // Negative and not-a-number counts are none; the table refuses counts above its cap.
        if (!(count >= 1))
            return 0;
        if (count >= 4294967295.0)
            return 4294967295u;
        return static_cast<unsigned int>(count);
    }
};

class LuaScrollViewDelegate : public LKObject, public extension::LKScrollViewDelegate {
public:
    static LuaScrollViewDelegate* create()
    {
        auto* made = new LuaScrollViewDelegate();
        made->autorelease();
        return made;
    }

    void scrollViewDidScroll(LKScrollView* view) override { event(view, extension::kScrollViewScroll); }
    void scrollViewDidZoom(LKScrollView* view) override { event(view, extension::kScrollViewZoom); }

private:
    static void event(LKScrollView* view, int type)
    {
        if (!view)
            return;
        int handler = view->getScriptHandler(type);
        LKScriptEngineProtocol* engine = LKScriptEngineManager::sharedManager()->getScriptEngine();
        if (handler && engine)
            engine->executeEvent(handler, "", nullptr, nullptr);
    }
};

namespace {

// Both raise a Lua error and do not come back.
int argumentError(lua_State* L, const char* function, lbind_Error* err)
{
    std::string text = std::string("#ferror in function '") + function + "'.";
    return lbind_error(L, text.c_str(), err);
}

int selfError(lua_State* L, const char* function)
{
    std::string text = std::string("invalid 'self' in function '") + function + "'";
    return lbind_error(L, text.c_str(), nullptr);
}

template <class T> T* checkedSelf(lua_State* L, const char* cls, const char* function, bool withHandler)
{
    lbind_Error err;
    bool ok = lbind_isusertype(L, 1, cls, 0, &err) != 0;
    int next = 2;
    if (ok && withHandler) {
        ok = !lbind_isvaluenil(L, 2, &err) && lbindfix_isfunction(L, 2, "LUA_FUNCTION", 0, &err)
            && lbind_isnumber(L, 3, 0, &err);
        next = 4;
    }
    if (!ok || !lbind_isnoobj(L, next, &err)) {
        argumentError(L, function, &err);
        return nullptr;
    }
    T* self = dynamic_cast<T*>(static_cast<LKObject*>(lbind_tousertype(L, 1, nullptr)));
    if (!self)
        selfError(L, function);
    return self;
}

// The table view's adapter dictionary; a user object of another kind is refused.
LKDictionary* adapterDictionary(lua_State* L, LKTableView* view, const char* function)
{
    LKObject* user = view->getUserObject();
    if (!user) {
        LKDictionary* dictionary = LKDictionary::create();
        view->setUserObject(dictionary);
        return dictionary;
    }
    auto* dictionary = dynamic_cast<LKDictionary*>(user);
    if (!dictionary) {
        std::string text
            = std::string("the table view's user object is not its adapter dictionary in function '")
            + function + "'";
        lbind_error(L, text.c_str(), nullptr);
    }
    return dictionary;
}

int scrollViewSetDelegate(lua_State* L)
{
    checkedSelf<LKScrollView>(L, "LKScrollView", "setDelegate", false);
    return 0;
}

int tableViewSetDelegate(lua_State* L)
{
    checkedSelf<LKTableView>(L, "LKTableView", "setDelegate", false);
    return 0;
}

int scrollViewRegisterScriptHandler(lua_State* L)
{
    auto* view = checkedSelf<LKScrollView>(L, "LKScrollView", "registerScriptHandler", true);
    return lbind_catchexcept(L, [&]() -> int {
        if (!view->getDelegate()) {
            LuaScrollViewDelegate* adapter = LuaScrollViewDelegate::create();
            view->setUserObject(adapter);
            view->setDelegate(adapter);
        }
        int handler = lbindfix_ref_function(L, 2, 0);
        view->registerScriptHandler(handler, bindgen::tonum<int>(lua_tonumber(L, 3)));
        return 0;
    });
}

int tableViewRegisterScriptHandler(lua_State* L)
{
    auto* view = checkedSelf<LKTableView>(L, "LKTableView", "registerScriptHandler", true);
    LKDictionary* adapters = adapterDictionary(L, view, "registerScriptHandler");
    return lbind_catchexcept(L, [&]() -> int {
        if (!view->getDelegate()) {
            LUA_TableViewDelegate* adapter = LUA_TableViewDelegate::create();
            adapters->setObject(adapter, kDelegateKey);
            view->setDelegate(adapter);
        }
        int handler = lbindfix_ref_function(L, 2, 0);
        view->registerScriptHandler(handler, bindgen::tonum<int>(lua_tonumber(L, 3)));
        return 0;
    });
}

int tableViewSetDataSource(lua_State* L)
{
    auto* view = checkedSelf<LKTableView>(L, "LKTableView", "setDataSource", false);
    LKDictionary* adapters = adapterDictionary(L, view, "setDataSource");
    LUA_TableViewDataSource* source = LUA_TableViewDataSource::create();
    adapters->setObject(source, kDataSourceKey);
    view->setDataSource(source);
    return 0;
}

int tableViewCreate(lua_State* L)
{
    lbind_Error err;
    const bool withContainer = lbind_isusertable(L, 1, "LKTableView", 0, &err)
        && !lbind_isvaluenil(L, 2, &err) && lbind_isliveusertype(L, 2, "LKSize", 0, &err)
        && lbind_isliveusertype(L, 3, "LKNode", 0, &err) && lbind_isnoobj(L, 4, &err);
    lbind_Error sizeErr;
    const bool sizeOnly = !withContainer && lbind_isusertable(L, 1, "LKTableView", 0, &sizeErr)
        && !lbind_isvaluenil(L, 2, &sizeErr) && lbind_isliveusertype(L, 2, "LKSize", 0, &sizeErr)
        && lbind_isnoobj(L, 3, &sizeErr);
    // With a third argument only the first form can fit, and its record says what is wrong (a
    // container that is gone, say).
    if (!withContainer && !sizeOnly)
        return argumentError(L, "create", lua_gettop(L) >= 3 ? &err : &sizeErr);
    // Both checks refuse a size that is gone.
    auto* size = static_cast<LKSize*>(lbind_tousertype(L, 2, nullptr));
    LKNode* container = withContainer ? bindgen::native<LKNode>(lbind_tousertype(L, 3, nullptr)) : nullptr;
    return lbind_catchexcept(L, [&]() -> int {
        LUA_TableViewDataSource* source = new LUA_TableViewDataSource();
        LKTableView* view = LKTableView::create(source, *size, container);
        if (!view) {
            source->release();
            return 0;
        }
        view->reloadData();
        LKDictionary* adapters = new LKDictionary();
        adapters->setObject(source, kDataSourceKey);
        view->setUserObject(adapters);
        adapters->release();
        source->release();
        bindgen::pushobject(L, view, "LKTableView");
        return 1;
    });
}

int tableViewCellNew(lua_State* L)
{
    lbind_Error err;
    if (!lbind_isusertable(L, 1, "LKTableViewCell", 0, &err) || !lbind_isnoobj(L, 2, &err))
        return argumentError(L, "new", &err);
    return lbind_catchexcept(L, [&]() -> int {
        LKTableViewCell* cell = LKTableViewCell::create();
        bindgen::pushobject(L, cell, "LKTableViewCell");
        return 1;
    });
}

/* lbind
class LKScrollView
    setDelegate()  # does nothing: registerScriptHandler installs the delegate
    registerScriptHandler(function handler, number event)  # handler("") (an empty string, not the
        # view) when the view scrolls, for kScrollViewScroll, or zooms, for kScrollViewZoom; the
        # answer is ignored, and a second handler of an event replaces the first
class LKTableView
    static create(LKSize size, LKNode container) -> LKTableView
    static create(LKSize size) -> LKTableView  # its cells come from the handlers
    setDelegate()  # does nothing: registerScriptHandler installs the delegate
    setDataSource()  # answers through the handlers of kNumberOfCellsInTableView, kTableCellSizeForIndex
        # and kTableCellSizeAtIndex
    registerScriptHandler(function handler, number event)  # handler(view) for kTableViewScroll and
        # kTableViewZoom; handler(view, cell) for the kTableCell... events;
        # kTableCellSizeForIndex: handler(view, index) returns height, width; kTableCellSizeAtIndex:
        # returns the cell; kNumberOfCellsInTableView: handler(view) returns the count
class LKTableViewCell
    new() -> LKTableViewCell  # autoreleased, as create's objects are
values LKScrollView:registerScriptHandler(event) LKScrollView.*
values LKTableView:registerScriptHandler(event) LKTableView.*
*/

// In the order of registration.
const bindgen::ManualFunction kViewManualFunctions[] = {
    { "LKScrollView", "setDelegate", scrollViewSetDelegate },
    { "LKScrollView", "registerScriptHandler", scrollViewRegisterScriptHandler },
    { "LKTableView", "setDelegate", tableViewSetDelegate },
    { "LKTableView", "setDataSource", tableViewSetDataSource },
    { "LKTableView", "create", tableViewCreate },
    { "LKTableView", "registerScriptHandler", tableViewRegisterScriptHandler },
    { "LKTableViewCell", "new", tableViewCellNew },
};

} // namespace

int register_all_lark_extension_manual(lua_State* L)
{
    bindgen::addManualFunctions(L, kViewManualFunctions, sizeof(kViewManualFunctions) / sizeof(kViewManualFunctions[0]));
    return 0;
}

} // namespace lark

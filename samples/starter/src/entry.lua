-- A menu entry of the second scene: a titled item at (x, y) of the parent that fades over to the scene
-- the maker builds.

local entry = {}

function entry.add(parent, title, x, y, makeScene)
    local item = LKMenuItemFont:create(title)
    item:addNodeEventListener(MENU_ITEM_CLICKED_EVENT, function()
        LKDirector:sharedDirector():replaceScene(LKTransitionFade:create(0.2, makeScene()))
    end)
    local menu = LKMenu:createWithItem(item)
    menu:setPosition(x, y)
    parent:addChild(menu)
    return menu
end

return entry

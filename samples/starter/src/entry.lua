-- The menu entries of the second scene: titled items that fade over to the scene their maker builds,
-- in one bar along the top of the screen.

local entry = {}

-- An item of the bar; a tap fades over to the scene makeScene builds.
function entry.item(title, makeScene)
    local item = LKMenuItemFont:create(title)
    item:setFontSizeObj(24)
    item:addNodeEventListener(MENU_ITEM_CLICKED_EVENT, function()
        LKDirector:sharedDirector():replaceScene(LKTransitionFade:create(0.2, makeScene()))
    end)
    return item
end

-- The items side by side, centred at (x, y) of the parent.
function entry.addBar(parent, items, x, y)
    local menu = LKMenu:create()
    for _, item in ipairs(items) do
        menu:addChild(item)
    end
    menu:alignItemsHorizontallyWithPadding(16)
    menu:setPosition(x, y)
    parent:addChild(menu)
    return menu
end

return entry

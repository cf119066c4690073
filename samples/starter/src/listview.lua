-- A scrolling list for the second scene: a list view of coloured rows under its own touch group.
-- Pressing and releasing a row logs "starter: list item <index> pressed" and "... released, content
-- at <y>"; reaching an end or bouncing logs "starter: list event <event>".

local listview = {}

local colours = {
    lkc3(200, 160, 40), lkc3(60, 140, 220), lkc3(220, 80, 80), lkc3(140, 200, 90),
    lkc3(180, 90, 200), lkc3(90, 200, 200), lkc3(230, 230, 230), lkc3(240, 140, 40),
}

local function row(index, colour)
    local r = Layout:create()
    r:setName("row" .. index)
    r:setSize(LKSize(80, 30))
    r:setBackGroundColorType(LAYOUT_COLOR_SOLID)
    r:setBackGroundColor(colour)
    r:setTouchEnabled(true)
    return r
end

-- Adds the list to the scene with its bottom left corner at (x, y); returns the list view.
function listview.addTo(scene, x, y)
    local list = ListView:create()
    list:setSize(LKSize(90, 130))
    list:setPosition(lkp(x, y))
    list:setItemsMargin(6)
    list:setBounceEnabled(true)
    for i, colour in ipairs(colours) do
        list:pushBackCustomItem(row(i - 1, colour))
    end
    list:addEventListenerListView(function(sender, event)
        local index = sender:getCurSelectedIndex()
        if event == LISTVIEW_ONSELECTEDITEM_START then
            print(string.format("starter: list item %d pressed", index))
        else
            local y = sender:getInnerContainer():getBottomInParent()
            print(string.format("starter: list item %d released, content at %d", index, math.floor(y + 0.5)))
        end
    end)
    list:addEventListenerScrollView(function(sender, event)
        if event ~= SCROLLVIEW_EVENT_SCROLLING then
            print(string.format("starter: list event %d", event))
        end
    end)
    local group = TouchGroup:create()
    group:addWidget(list)
    scene:addChild(group)
    print("starter: list view")
    return list
end

return listview

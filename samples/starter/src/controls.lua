-- The controls screen of the starter game: a push button, a slider and a table view of twenty
-- rows. The second scene reaches it through a "Controls" item; a tap on the button, a move of the
-- slider or a tap on a row logs "starter: control ...".

local controls = {}

-- A plain sprite of one size, for the slider's parts.
local function bar(width, height, colour)
    local layer = LKLayerColor:create(colour, width, height)
    local texture = LKRenderTexture:create(width, height)
    if not texture then
        return LKSprite:create()
    end
    texture:begin()
    layer:visit()
    texture:endToLua()
    return LKSprite:createWithTexture(texture:getSprite():getTexture())
end

local function rowsTable(size)
    local rows = 20
    local table = LKTableView:create(LKSize(size.width / 2 - 20, size.height - 80))
    table:setVerticalFillOrder(kLKTableViewFillTopDown)
    table:registerScriptHandler(function() return rows end, LKTableView.kNumberOfCellsInTableView)
    table:registerScriptHandler(function() return 28, size.width / 2 - 20 end, LKTableView.kTableCellSizeForIndex)
    table:registerScriptHandler(function(view, index)
        local cell = view:dequeueCell()
        if not cell then
            cell = LKTableViewCell:new()
            local label = LKLabelTTF:create("", "Arial", 18)
            label:setAnchorPoint(lkp(0, 0.5))
            label:setPosition(8, 14)
            label:setTag(1)
            cell:addChild(label)
        end
        cell:getChildByTag(1):setString("Row " .. (index + 1))
        return cell
    end, LKTableView.kTableCellSizeAtIndex)
    table:registerScriptHandler(function(view, cell)
        print("starter: control row " .. cell:getIdx())
    end, LKTableView.kTableCellTouched)
    table:reloadData()
    return table
end

function controls.scene()
    local director = LKDirector:sharedDirector()
    local size = director:getWinSize()
    local scene = LKScene:create()
    scene:addChild(LKLayerColor:create(lkc4(30, 30, 40, 255)))

    local button = LKControlButton:create("Press", "Arial", 24)
    button:setPosition(size.width / 4, size.height - 80)
    button:addHandleOfControlEvent(function(name, sender)
        print("starter: control button")
    end, LKControlEventTouchUpInside)
    scene:addChild(button)

    -- The slider fills the left half but for a margin, at most 200 points; its position is its
    -- track's left end.
    local length = math.min(200, size.width / 2 - 40)
    local slider = LKControlSlider:create(bar(length, 12, lkc4(90, 90, 110, 255)),
        bar(length, 12, lkc4(200, 160, 40, 255)), bar(20, 28, lkc4(240, 240, 240, 255)))
    slider:setPosition(size.width / 4 - length / 2, size.height / 2)
    slider:addHandleOfControlEvent(function(name, sender)
        print(string.format("starter: control slider %.2f", sender:getValue()))
    end, LKControlEventValueChanged)
    scene:addChild(slider)

    local rows = rowsTable(size)
    rows:setPosition(size.width / 2 + 10, 40)
    scene:addChild(rows)

    scene:addNodeEventListener(NODE_EVENT, function(event)
        if event.name == "enter" then
            print("starter: controls")
        end
    end)
    return scene
end

-- The "Controls" item of the second scene's menu bar.
function controls.entry()
    return require("logo_starter.entry").item("Controls", controls.scene)
end

return controls

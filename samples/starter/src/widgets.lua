-- A widget panel for the second scene: a touch group over a clipping layout whose background is the
-- logo stretched by nine-slice, holding two buttons in a vertical line. A touch on a button logs
-- "starter: widget <name> <event>".

local widgets = {}

local function button(name, colour)
    local b = Layout:create()
    b:setName(name)
    b:setSize(LKSize(120, 36))
    b:setBackGroundColorType(LAYOUT_COLOR_SOLID)
    b:setBackGroundColor(colour)
    b:setTouchEnabled(true)
    b:addTouchEventListener(function(sender, event)
        print(string.format("starter: widget %s %d", sender:getName(), event))
    end)
    return b
end

-- Adds the panel to the scene with its bottom left corner at (x, y); returns the touch group.
function widgets.addTo(scene, x, y)
    local panel = Layout:create()
    panel:setSize(LKSize(140, 100))
    panel:setPosition(lkp(x, y))
    panel:setBackGroundImageScale9Enabled(true)
    panel:setBackGroundImage("logo.png")
    panel:setBackGroundImageCapInsets(LKRect(16, 16, 32, 32))
    panel:setClippingEnabled(true)
    panel:setLayoutType(LAYOUT_LINEAR_VERTICAL)
    for _, b in ipairs({ button("play", lkc3(200, 160, 40)), button("quit", lkc3(60, 140, 220)) }) do
        panel:addChild(b)
        local parameter = b:getLayoutParameter(LAYOUT_PARAMETER_LINEAR)
        parameter:setGravity(LINEAR_GRAVITY_CENTER_HORIZONTAL)
        parameter:setMargin({ top = 8 })
    end
    local group = TouchGroup:create()
    group:addWidget(panel)
    scene:addChild(group)
    print("starter: widgets")
    return group
end

return widgets

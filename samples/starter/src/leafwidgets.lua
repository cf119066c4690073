-- Leaf widgets for the second scene: a button, a check box and a slider in a touch group, each
-- logging its events ("starter: button <event>", "starter: check box <event>", "starter: slider
-- <percent>").

local leafwidgets = {}

-- Adds the widgets to the scene, their column's left edge at x, the button's centre at y; returns the
-- touch group.
function leafwidgets.addTo(scene, x, y)
    local group = TouchGroup:create()

    local button = Button:create()
    button:loadTextures("widget_button.png", "", "")
    button:ignoreContentAdaptWithSize(false)
    button:setSize(LKSize(96, 30))
    button:setPosition(lkp(x + 48, y))
    button:setTitleText("Press")
    button:addTouchEventListener(function(sender, event)
        print(string.format("starter: button %d", event))
    end)
    group:addWidget(button)

    local box = CheckBox:create()
    box:loadTextures("widget_box.png", "widget_box.png", "widget_cross.png", "widget_box.png", "widget_cross.png")
    box:setPosition(lkp(x + 10, y - 40))
    box:addEventListenerCheckBox(function(sender, event)
        print(string.format("starter: check box %d", event))
    end)
    group:addWidget(box)

    local slider = Slider:create()
    slider:loadBarTexture("widget_bar.png")
    slider:loadProgressBarTexture("widget_progress.png")
    slider:loadSlidBallTextures("widget_thumb.png", "widget_thumb.png", "")
    slider:setPercent(20)
    slider:setPosition(lkp(x + 60, y - 80))
    slider:addEventListenerSlider(function(sender, event)
        print(string.format("starter: slider %d", sender:getPercent()))
    end)
    group:addWidget(slider)

    scene:addChild(group)
    print("starter: leaf widgets")
    return group
end

return leafwidgets

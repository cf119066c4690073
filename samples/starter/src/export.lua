-- A panel read from a UI editor export (res/export_panel.json) for the second scene; its button logs
-- "starter: export button <event>". Its title pulses with the export's looping "pulse" animation.

local export = {}

-- Adds the panel with its lower left corner at (x, y); returns its touch group, or nil when the export
-- cannot be read.
function export.addTo(scene, x, y)
    local root = GUIReader:shareReader():widgetFromJsonFile("export_panel.json")
    if not root then
        print("starter: export not read")
        return nil
    end
    root:setPosition(lkp(x, y))
    local button = UIHelper:seekWidgetByName(root, "exportButton")
    if button then
        button:addTouchEventListener(function(sender, event)
            print(string.format("starter: export button %d", event))
        end)
    end
    ActionManager:shareManager():playActionByName("export_panel.json", "pulse")
    local group = TouchGroup:create()
    group:addWidget(root)
    scene:addChild(group)
    print("starter: export panel")
    return group
end

return export

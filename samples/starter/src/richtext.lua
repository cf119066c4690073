-- A rich text box for the second scene: runs in several colours that wrap within a fixed width, and
-- a locked height that a finger drags through.

local richtext = {}

local CONTENT = table.concat({
    "$LockWidth$=240",
    "$LockHeight$=72",
    "$RowSpace$=4",
    "$Text$=<prop ffffd040-18>Lark<prop ffffffff-16> rich text/n"
        .. "<prop ff60c0ff-16>blue, <prop ffff6060-16>red<prop ffffffff-16> and <prop ff80ff80-16>green/n"
        .. "<prop ffffffff-14>Drag this box to scroll;/nits rows wrap at 240 points./n"
        .. "<prop ffc0c0c0-14--0-1>centred",
}, "^")

-- Adds the box to the scene with its bottom left corner at (x, y); returns it.
function richtext.addTo(scene, x, y)
    local box = RichBox:create()
    box:initWithString(CONTENT)
    box:setPosition(x, y)
    scene:addChild(box)
    print("starter: rich text")
    return box
end

return richtext

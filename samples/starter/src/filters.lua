-- Filtered logos for the starter game: one drawn in grey every frame through its filter, one whose
-- hue is turned and which is blurred once when its filters are set.

local filters = {}

-- Adds the two either side of (x, y), each the given distance from it.
function filters.addTo(scene, x, y, distance)
    local grey = LKFilteredSpriteWithOne:create("logo.png")
    if grey then
        grey:setFilter(LKGrayFilter:create())
        grey:setScale(0.4)
        grey:setPosition(x - distance, y)
        scene:addChild(grey)
    end
    local turned = LKFilteredSpriteWithMulti:create("logo.png")
    if turned then
        local chain = LKArray:create()
        chain:addObject(LKHueFilter:create(120))
        chain:addObject(LKHBlurFilter:create(0.02))
        turned:setFilters(chain)
        turned:setScale(0.4)
        turned:setPosition(x + distance, y)
        scene:addChild(turned)
    end
    print("starter: filtered logos")
end

return filters

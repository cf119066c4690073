-- Filtered logos for the starter game: one drawn in grey every frame through its filter, one whose
-- hue is turned and which is blurred once when its filters are set.

local filters = {}

function filters.addTo(scene, size)
    local grey = LKFilteredSpriteWithOne:create("logo.png")
    if grey then
        grey:setFilter(LKGrayFilter:create())
        grey:setScale(0.4)
        grey:setPosition(size.width / 2 - 120, size.height / 2)
        scene:addChild(grey)
    end
    local turned = LKFilteredSpriteWithMulti:create("logo.png")
    if turned then
        local chain = LKArray:create()
        chain:addObject(LKHueFilter:create(120))
        chain:addObject(LKHBlurFilter:create(0.02))
        turned:setFilters(chain)
        turned:setScale(0.4)
        turned:setPosition(size.width / 2 + 120, size.height / 2)
        scene:addChild(turned)
    end
    print("starter: filtered logos")
end

return filters

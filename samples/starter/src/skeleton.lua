-- A waving skeleton for the starter game: a red body and a green arm from res/walker.

local skeleton = {}

function skeleton.addTo(parent, x, y)
    local manager = LKDBManager:getInstance()
    manager:loadDataByDir("walker", "walker", "walker")
    local node = LKBoneKit:createByName("walker", "", "walker")
    if not node then
        print("starter: no skeleton")
        return nil
    end
    node:setPosition(x, y)
    node:registerScriptHandler(function(event)
        print("starter: skeleton " .. event:getType() .. " " .. event:getMovementID())
    end, "start")
    node:gotoAndPlay("wave")
    parent:addChild(node)
    return node
end

return skeleton

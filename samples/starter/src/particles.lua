-- Particle effects of the starter game: sparks circling the logo, read from a description of ours
-- whose image is embedded in it (res/sparks.plist), and the ready-made fire under the second
-- scene's badge.

local particles = {}

function particles.addSparks(parent, x, y)
    local sparks = LKParticleSystemQuad:create("sparks.plist")
    if not sparks then
        print("starter: no sparks")
        return nil
    end
    sparks:setPosition(x, y)
    parent:addChild(sparks)
    return sparks
end

function particles.addFire(parent, x, y)
    local fire = LKParticleFire:create()
    fire:setPosition(x, y)
    fire:setPosVar(lkp(30, 6))
    parent:addChild(fire)
    return fire
end

return particles

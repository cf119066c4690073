#pragma once
// Particle tests run on the scene renderer's headless director (a 64 x 64 window): systems are
// stepped by hand with fixed frame times, or drawn through the director for pixel probes. Files go
// into a bundle folder whose search path is "res/".

#include "BundleSceneTest.h"
#include "EncodedData.h"

#include "base/LKDictionary.h"
#include "base/LKFileUtils.h"
#include "base/LKString.h"
#include "nodes/LKParticleSystemQuad.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace lark::testing {

// A quad system that records what its base hands over, and shows what it keeps to itself.
class RecordingParticles : public LKParticleSystemQuad {
public:
    static RecordingParticles* create(unsigned int totalParticles)
    {
        return createWith<RecordingParticles>(
            [totalParticles](RecordingParticles* s) { return s->initWithTotalParticles(totalParticles); });
    }

    void updateQuadWithParticle(sLKParticle* particle, const LKPoint& position) override
    {
        positions.push_back(position);
        LKParticleSystemQuad::updateQuadWithParticle(particle, position);
    }

    void postStep() override
    {
        ++postSteps;
        LKParticleSystemQuad::postStep();
    }

    const lkV3F_C4B_T2F_Quad* quads() const { return m_pQuads; }
    bool wideIndices() const { return m_pWideIndices != nullptr; }
    unsigned int vertexBuffer() const { return m_pBuffersVBO[0]; }
    unsigned int allocated() const { return m_uAllocatedParticles; }
    float emitCounter() const { return m_fEmitCounter; }
    float elapsed() const { return m_fElapsed; }
    std::vector<unsigned int> lastIndices() const
    {
        const unsigned int n = m_uAllocatedParticles;
        std::vector<unsigned int> out;
        for (unsigned int i = 6 * n - 6; n && i < 6 * n; ++i)
            out.push_back(m_pWideIndices ? m_pWideIndices[i] : m_pIndices[i]);
        return out;
    }

    std::vector<LKPoint> positions;
    int postSteps = 0;
};

// Every variance 0, gravity mode, long lives, one particle a tenth of a second: what the system
// does then depends on no random draw.
inline void makeSteady(LKParticleSystem* system)
{
    system->setLife(10);
    system->setLifeVar(0);
    system->setEmissionRate(10);
    system->setDuration(kLKParticleDurationInfinity);
    system->setStartSize(8);
    system->setEndSize(kLKParticleStartSizeEqualToEndSize);
    system->setStartColor({ 1, 1, 1, 1 });
    system->setEndColor({ 1, 1, 1, 1 });
    system->setAngle(0);
    system->setSpeed(0);
}

// Long-lived squares of the size in the colour at the node position, as many at once as the pool holds.
inline RecordingParticles* steadySquares(unsigned int total, lkColor4F colour, LKPoint position, float size)
{
    RecordingParticles* system = RecordingParticles::create(total);
    if (!system)
        return nullptr;
    makeSteady(system);
    system->setEmissionRate(1000);
    system->setStartSize(size);
    system->setStartColor(colour);
    system->setEndColor(colour);
    system->setPosition(position);
    return system;
}

inline void stepFrames(LKParticleSystem* system, int frames, float dt)
{
    for (int i = 0; i < frames; ++i)
        system->update(dt);
}

// An XML property list of one dictionary; values are written as strings, as the reader reads them.
inline std::string descriptionXml(const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::string body;
    for (const auto& entry : entries)
        body += "<key>" + entry.first + "</key><string>" + entry.second + "</string>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + body + "</dict></plist>\n";
}

// A dictionary as the property-list reader makes it: every value a string.
inline LKDictionary* dictionaryOf(const std::vector<std::pair<std::string, std::string>>& entries)
{
    LKDictionary* dictionary = LKDictionary::create();
    for (const auto& entry : entries)
        dictionary->setObject(LKString::create(entry.second), entry.first);
    return dictionary;
}

class ParticleTest : public BundleSceneTest { };

} // namespace lark::testing

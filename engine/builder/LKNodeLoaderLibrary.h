#pragma once
// Maps the class names a scene-builder document uses to the loaders that build those nodes.

#include "base/LKObject.h"

#include <string>
#include <utility>
#include <vector>

namespace lark::extension {

class LKNodeLoader;

class LKNodeLoaderLibrary : public LKObject {
public:
    ~LKNodeLoaderLibrary() override;
    static LKNodeLoaderLibrary* newDefaultLKNodeLoaderLibrary();
    // Made on first use with the default loaders; never destroyed.
    static LKNodeLoaderLibrary* sharedLKNodeLoaderLibrary();

    void registerDefaultLKNodeLoaders();
    // The first registration of a name stays in force.
    void registerLKNodeLoader(const char* className, LKNodeLoader* loader);
    LKNodeLoader* getLKNodeLoader(const char* className) const;
    void purge(bool releaseNodeLoaders);
    const std::vector<std::pair<std::string, LKNodeLoader*>>& getLoaders() const { return m_loaders; }

private:
    std::vector<std::pair<std::string, LKNodeLoader*>> m_loaders;
};

} // namespace lark::extension

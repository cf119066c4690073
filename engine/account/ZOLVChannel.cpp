/*
 * Gives the optional channel operations a default of refusing, and keeps the class-name registry
 * of channel factories. The defaults return -1, or do nothing for setAutoRotation, so a channel
 * overrides only what it offers. registerChannel and named share one mutex-guarded map.
 */
#include "account/ZOLVChannel.h"

#include <map>
#include <mutex>

namespace lark::account {

namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::string, ZOLVChannel::Factory> factories;
};

Registry& registry()
{
    // Allocated once and never freed, so registrations from other static initializers and lookups
    // late in exit still find a live map.
    static Registry* s_registry = new Registry();
    return *s_registry;
}

} // namespace

ZOLVChannel::~ZOLVChannel() = default;

int ZOLVChannel::pause() { return -1; }
int ZOLVChannel::enterUserCenter() { return -1; }
int ZOLVChannel::enterBBS() { return -1; }
int ZOLVChannel::openURL(const std::string&, const std::string&) { return -1; }
int ZOLVChannel::showToolBar(int) { return -1; }
int ZOLVChannel::hideToolBar() { return -1; }
void ZOLVChannel::setAutoRotation(bool) {}

void ZOLVChannel::registerChannel(const std::string& className, Factory defaultChannel)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // Registering a name again replaces its factory.
    r.factories[className] = std::move(defaultChannel);
}

ZOLVChannel* ZOLVChannel::named(const std::string& className)
{
    Factory factory;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        auto it = r.factories.find(className);
        if (it == r.factories.end())
            return nullptr;
        factory = it->second;
    }
    // The factory was copied out under the lock and runs after the lock is released, on every
    // lookup; an empty factory yields null, the same as an unknown name.
    return factory ? factory() : nullptr;
}

} // namespace lark::account

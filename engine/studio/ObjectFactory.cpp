/*
 * Creates objects by registered name through a lazily created shared factory that holds a map from
 * name to creator function. Creating the factory runs registerEditorClasses once. A TInfo built
 * with a name and function registers itself on the shared factory as it is constructed. createGUI
 * and createComponent first translate editor names through fixed alias tables, then go through
 * createObject.
 */
#include "studio/ObjectFactory.h"

#include <cstring>

namespace lark::extension {

namespace {

ObjectFactory* s_factory = nullptr;

// Linear scan where the first match wins; null means the caller uses the name unchanged.
const char* factoryAliasOf(const std::string& name, const char* const (*aliases)[2], size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (name == aliases[i][0])
            return aliases[i][1];
    return nullptr;
}

} // namespace

ObjectFactory::TInfo::TInfo() : _fun(nullptr) {}

ObjectFactory::TInfo::TInfo(const std::string& type, Instance instance) : _class(type), _fun(instance)
{
    // During registerEditorClasses, s_factory is already set, so getInstance returns the factory
    // being filled and builds no second one.
    ObjectFactory::getInstance()->registerType(*this);
}

ObjectFactory::TInfo::TInfo(const TInfo& other) : _class(other._class), _fun(other._fun) {}

ObjectFactory::TInfo& ObjectFactory::TInfo::operator=(const TInfo& other)
{
    _class = other._class;
    _fun = other._fun;
    return *this;
}

ObjectFactory::TInfo::~TInfo()
{
    _class.clear();
    _fun = nullptr;
}

ObjectFactory* ObjectFactory::getInstance()
{
    if (!s_factory) {
        // s_factory is assigned before registration runs, which keeps TInfo constructors called
        // from registration from recursing.
        s_factory = new ObjectFactory();
        registerEditorClasses(*s_factory);
    }
    return s_factory;
}

ObjectFactory::~ObjectFactory()
{
    _typeMap.clear();
}

void ObjectFactory::registerType(const TInfo& info)
{
    // emplace leaves an existing entry in place, so a later registration of the same name is
    // ignored.
    _typeMap.emplace(info._class, info);
}

LKObject* ObjectFactory::createObject(const std::string& name)
{
    const auto it = _typeMap.find(name);
    if (it == _typeMap.end() || !it->second._fun)
        return nullptr;
    return it->second._fun();
}

LKObject* ObjectFactory::createGUI(const std::string& name)
{
    static const char* const kAliases[][2] = {
        { "Panel", "Layout" },
        { "TextArea", "Label" },
        { "TextButton", "Button" },
    };
    const char* alias = factoryAliasOf(name, kAliases, sizeof kAliases / sizeof kAliases[0]);
    return createObject(alias ? std::string(alias) : name);
}

LKObject* ObjectFactory::createComponent(const std::string& name)
{
    static const char* const kAliases[][2] = {
        { "LKSprite", "LKComRender" },
        { "LKTMXTiledMap", "LKComRender" },
        { "LKParticleSystemQuad", "LKComRender" },
        { "LKArmature", "LKComRender" },
        { "GUIComponent", "LKComRender" },
        { "LKComAudio", "LKComAudio" },
        { "LKBackgroundAudio", "LKComAudio" },
        { "LKComController", "LKComController" },
        { "LKComAttribute", "LKComAttribute" },
        { "LKScene", "LKScene" },
    };
    const char* alias = factoryAliasOf(name, kAliases, sizeof kAliases / sizeof kAliases[0]);
    // For example, "LKArmature" creates "LKComRender"; unlisted names such as "LKComRender" itself
    // pass through unchanged.
    return createObject(alias ? std::string(alias) : name);
}

} // namespace lark::extension

#pragma once
// Creates the editors' classes by name: widgets, widget readers and scene components. The classes
// are registered when the factory is first asked for (see EditorClassList.cpp), so a static library
// cannot drop them; the first registration of a name wins.

#include <map>
#include <string>

namespace lark {
class LKObject;
}

namespace lark::extension {

class ObjectFactory {
public:
    typedef LKObject* (*Instance)();

    struct TInfo {
        TInfo();
        // Registers the pair with the factory at once.
        TInfo(const std::string& type, Instance instance);
        TInfo(const TInfo& other);
        TInfo& operator=(const TInfo& other);
        ~TInfo();

        std::string _class;
        Instance _fun;
    };

    static ObjectFactory* getInstance();
    virtual ~ObjectFactory();

    // Keeps an existing entry of the same name unchanged.
    void registerType(const TInfo& info);
    // Null when the name is unknown or its function is null.
    LKObject* createObject(const std::string& name);
    // "Panel", "TextArea" and "TextButton" name Layout, Label and Button.
    LKObject* createGUI(const std::string& name);
    // Maps the scene editor's object kinds to component classes.
    LKObject* createComponent(const std::string& name);

    ObjectFactory(const ObjectFactory&) = delete;
    ObjectFactory& operator=(const ObjectFactory&) = delete;

private:
    ObjectFactory() = default;

    std::map<std::string, TInfo> _typeMap;
};

// Registers every editor class the program has; called once, by the factory's first getInstance.
void registerEditorClasses(ObjectFactory& factory);

} // namespace lark::extension

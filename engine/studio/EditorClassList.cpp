// The editor classes the factory knows. Registering them from the factory itself keeps every class
// in the program: the linker would drop a class whose only reference is a static registration.

#include "studio/ObjectFactory.h"
#include "ui/Layout.h"

namespace lark::extension {

void registerEditorClasses(ObjectFactory& factory)
{
    static const struct {
        const char* name;
        ObjectFactory::Instance create;
    } kClasses[] = {
        { "Layout", &ui::Layout::createInstance },
    };
    for (const auto& entry : kClasses) {
        ObjectFactory::TInfo info;
        info._class = entry.name;
        info._fun = entry.create;
        factory.registerType(info);
    }
}

} // namespace lark::extension

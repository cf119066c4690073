// The editor classes the factory knows. Registering them from the factory itself keeps every class
// in the program: the linker would drop a class whose only reference is a static registration.

#include "studio/LKComAttribute.h"
#include "studio/LKComAudio.h"
#include "studio/LKComController.h"
#include "studio/LKComRender.h"
#include "studio/ObjectFactory.h"
#include "ui/Button.h"
#include "ui/ButtonReader.h"
#include "ui/CheckBox.h"
#include "ui/ImageView.h"
#include "ui/ImageViewReader.h"
#include "ui/Label.h"
#include "ui/LabelAtlas.h"
#include "ui/LabelBMFont.h"
#include "ui/LabelReader.h"
#include "ui/Layout.h"
#include "ui/LayoutReader.h"
#include "ui/ListView.h"
#include "ui/LoadingBar.h"
#include "ui/PageView.h"
#include "ui/ScrollView.h"
#include "ui/ScrollViewReader.h"
#include "ui/Slider.h"
#include "ui/TextField.h"
#include "ui/WidgetReader.h"

namespace lark::extension {

// Hands the factory one TInfo per class in the table below. Widgets come first, then their
// readers, then the components.
void registerEditorClasses(ObjectFactory& factory)
{
    // Static and const, so the table is built once however often registration runs. Each string is
    // the class name paired with that class's createInstance.
    static const struct {
        const char* name;
        ObjectFactory::Instance create;
    } kClasses[] = {
        { "Button", &ui::Button::createInstance },
        { "CheckBox", &ui::CheckBox::createInstance },
        { "ImageView", &ui::ImageView::createInstance },
        { "Label", &ui::Label::createInstance },
        { "LabelAtlas", &ui::LabelAtlas::createInstance },
        { "LabelBMFont", &ui::LabelBMFont::createInstance },
        { "LoadingBar", &ui::LoadingBar::createInstance },
        { "Slider", &ui::Slider::createInstance },
        { "TextField", &ui::TextField::createInstance },
        { "Layout", &ui::Layout::createInstance },
        { "ListView", &ui::ListView::createInstance },
        { "PageView", &ui::PageView::createInstance },
        { "ScrollView", &ui::ScrollView::createInstance },
        { "WidgetReader", &WidgetReader::createInstance },
        { "ButtonReader", &ButtonReader::createInstance },
        { "CheckBoxReader", &CheckBoxReader::createInstance },
        { "ImageViewReader", &ImageViewReader::createInstance },
        { "LabelAtlasReader", &LabelAtlasReader::createInstance },
        { "LabelBMFontReader", &LabelBMFontReader::createInstance },
        { "LabelReader", &LabelReader::createInstance },
        { "LayoutReader", &LayoutReader::createInstance },
        { "ListViewReader", &ListViewReader::createInstance },
        { "LoadingBarReader", &LoadingBarReader::createInstance },
        { "PageViewReader", &PageViewReader::createInstance },
        { "ScrollViewReader", &ScrollViewReader::createInstance },
        { "SliderReader", &SliderReader::createInstance },
        { "TextFieldReader", &TextFieldReader::createInstance },
        { "LKComAttribute", &LKComAttribute::createInstance },
        { "LKComRender", &LKComRender::createInstance },
        { "LKComAudio", &LKComAudio::createInstance },
        { "LKComController", &LKComController::createInstance },
    };
    // A fresh TInfo is filled for each entry and passed to registerType. A second call to this
    // function registers every entry again.
    for (const auto& entry : kClasses) {
        ObjectFactory::TInfo info;
        info._class = entry.name;
        info._fun = entry.create;
        factory.registerType(info);
    }
}

} // namespace lark::extension

// GUI exports: the same bytes read as a JSON export and as a binary one, on a headless GLES2 context
// with a scratch folder that holds a small image (sheet.png) for the exports to name.

#include "TileSheet.h"

#include "base/LKAutoreleasePool.h"
#include "ui/GUIReader.h"
#include "ui/Widget.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

using namespace lark;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string resources = fuzztiles::setUp("gui");
    for (const char* name : { "export.json", "export.csb" })
        std::ofstream(resources + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    // The JSON reader reports unreadable files on standard output.
    static FILE* quiet = freopen("/dev/null", "w", stdout);
    (void)quiet;
    LKPoolManager::sharedPoolManager()->push();
    extension::GUIReader* reader = extension::GUIReader::shareReader();
    if (ui::Widget* root = reader->widgetFromJsonFile("export.json"))
        root->getChildrenCount();
    if (ui::Widget* root = reader->widgetFromBinaryFile("export.csb"))
        root->getChildrenCount();
    LKPoolManager::sharedPoolManager()->pop();
    extension::GUIReader::purge();
    return 0;
}

/*
 * Fills a ComponentEntry from whichever source a component's serialize receives. JSON input is
 * read through DictionaryHelper by member name. Binary input is read from the member records by
 * fixed position: 1 holds the class name (taken only when that record is named "classname"), 2 the
 * name, the caller's position the file data, 5 the loop and 6 the action. Text is copied into the
 * entry's strings, so the entry does not point into the source once read returns.
 */
#include "studio/ComponentSerialData.h"

#include "studio/DictionaryHelper.h"
#include "studio/StudioLoader.h"
#include "studio/StudioNumbers.h"

#include <rapidjson/document.h>

namespace lark::extension {

namespace {

// getStringValue_json is not a const member, hence the cast. On a missing or non-string member
// this returns false and leaves out unchanged. An empty JSON string still counts as present,
// unlike in entryMember.
bool entryText(const DictionaryHelper* h, const rapidjson::Value& json, const char* key, std::string& out)
{
    const char* text = const_cast<DictionaryHelper*>(h)->getStringValue_json(json, key);
    if (!text)
        return false;
    out = text;
    return true;
}

// The value of member `position` of `count` records, or null when past them.
const char* entryMemberValue(StudioLoader* loader, const stExpStudioNode* members, int count, int position)
{
    return position < count ? members[position].GetValue(loader) : nullptr;
}

// Empty text counts as absent here, so a container's blank member leaves its "has" flag false and
// out untouched.
bool entryMember(StudioLoader* loader, const stExpStudioNode* members, int count, int position, std::string& out)
{
    const char* text = entryMemberValue(loader, members, count, position);
    if (!text || !*text)
        return false;
    out = text;
    return true;
}

} // namespace

bool ComponentEntry::read(const ComponentSerialData* data, int fileDataPosition)
{
    // On this early false the entry keeps all its defaults.
    if (!data || (!data->_rData && !data->_containerNode))
        return false;
    // When both sources are set, JSON is the one read.
    if (data->_rData) {
        const rapidjson::Value& json = *data->_rData;
        DictionaryHelper* h = DictionaryHelper::shareHelper();
        hasClassName = entryText(h, json, "classname", className);
        hasName = entryText(h, json, "name", name);
        const rapidjson::Value& fileData = h->getSubDictionary_json(json, "fileData");
        hasFileData = fileData.IsObject();
        if (hasFileData) {
            hasPath = entryText(h, fileData, "path", path);
            hasPlist = entryText(h, fileData, "plistFile", plist);
            resourceType = h->getIntValue_json(fileData, "resourceType", -1);
        }
        loop = h->getIntValue_json(json, "loop", 0);
        hasAction = entryText(h, json, "selectedactionname", action);
        return true;
    }
    // Marked binary before the loader check, so even a false return from here reports binary
    // input.
    binary = true;
    StudioLoader* loader = data->_containerLoader;
    const stExpStudioNode* members = data->_containerNode;
    const int count = data->_memberCount;
    if (!loader)
        return false;
    // Some containers lack the class name member, so position 1 is read only when its record
    // carries that name.
    if (count > 1 && std::string(members[1].GetName(loader)) == "classname")
        hasClassName = entryMember(loader, members, count, 1, className);
    hasName = entryMember(loader, members, count, 2, name);
    if (fileDataPosition < count) {
        const stExpStudioNode& fileData = members[fileDataPosition];
        const int fields = fileData.GetChildCount();
        const stExpStudioNode* items = fileData.GetChildArray(loader);
        hasFileData = items != nullptr && fields > 0;
        if (hasFileData) {
            // A container keeps a path member even when it is empty (an audio entry without file).
            if ((hasPath = fields > 0))
                path = items[0].GetValue(loader);
            if ((hasPlist = fields > 1))
                plist = items[1].GetValue(loader);
            // Three cases: with fewer than three fields the -1 default stays; an empty third field
            // gives -1; any other text is parsed.
            if (const char* type = entryMemberValue(loader, items, fields, 2))
                resourceType = *type ? studioTextToInt(type) : -1;
        }
    }
    // With fewer than six records, loop keeps the 0 default.
    if (const char* text = entryMemberValue(loader, members, count, 5))
        loop = studioTextToInt(text);
    hasAction = entryMember(loader, members, count, 6, action);
    return true;
}

} // namespace lark::extension

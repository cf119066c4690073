#pragma once
// Property-list data to engine containers and back.

#include <string>

namespace lark {

class LKArray;
class LKDictionary;

// A new dictionary (reference count 1) from property-list bytes, or null.
LKDictionary* lkCreateDictionaryFromPlistData(const unsigned char* data, unsigned long size);
// A new array (reference count 1) from property-list bytes; empty, never null, when they hold none.
LKArray* lkCreateArrayFromPlistData(const unsigned char* data, unsigned long size);
// Writes the dictionary as a property list to the path; false when it could not be written.
bool lkWriteDictionaryToPlistFile(LKDictionary* dict, const std::string& path);

} // namespace lark

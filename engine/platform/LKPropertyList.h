#pragma once
// Property-list files as engine containers: dictionaries and arrays of LKString (numbers and booleans
// become their decimal text), read from XML or binary property lists and written as XML.

#include <string>

namespace lark {
class LKArray;
class LKDictionary;
} // namespace lark

// A new dictionary owned by the caller, or null when the bytes are no property list or its top level
// is not a dictionary. Dates and data are left out.
lark::LKDictionary* lkCreateDictionaryFromPlistData(const unsigned char* data, unsigned long size);

// Why the bytes give no dictionary: "it is not a property list", "it is truncated" (they begin as one and
// stop before its end) or "its top level is not a dictionary"; empty when they give one.
std::string lkPlistDictionaryProblem(const unsigned char* data, unsigned long size);

// Why the dictionary property list at the full path cannot be read: what keeps the file from being
// read (LKLoadFailureLog::resourceProblem, such as "no such file"), else what lkPlistDictionaryProblem
// finds in its bytes; empty when it reads.
std::string lkPlistDictionaryFileProblem(const std::string& fullPath);

// A new array owned by the caller; empty when the bytes are no property list or its top level is not
// an array. Never null.
lark::LKArray* lkCreateArrayFromPlistData(const unsigned char* data, unsigned long size);

// Writes the dictionary as an XML property list: strings, dictionaries and arrays (up to their first
// null entry); other objects are left out. The file is written beside the path under another name and
// renamed into place, so the path holds either the old or the whole new file. False when the
// dictionary is null, nests too deep (or holds itself) or the file cannot be written.
bool lkWriteDictionaryToPlistFile(lark::LKDictionary* dict, const std::string& path);

namespace lark {
using ::lkCreateArrayFromPlistData;
using ::lkCreateDictionaryFromPlistData;
using ::lkPlistDictionaryFileProblem;
using ::lkPlistDictionaryProblem;
using ::lkWriteDictionaryToPlistFile;
} // namespace lark

#pragma once
// The platform's keyed archives, as far as the account layer needs them: a property list with
// "$top" and "$objects" whose objects refer to each other by UIDs ({"CF$UID": n}, as the property
// list readers give them). Dictionaries ("NS.keys"/"NS.objects"), arrays ("NS.objects"), strings
// ("NS.string" or plain), numbers and booleans decode; anything else is refused. The archive is
// untrusted: UIDs must be in range, an object may not contain itself, nesting and the decoded size
// are bounded.

#include <string>

namespace lark {
class PlistValue;
}

namespace lark::account {

class KeyedArchive {
public:
    // Deepest nesting of decoded containers, and most decoded values in all.
    static constexpr int kMaxDepth = 64;
    static constexpr size_t kMaxValues = 100000;

    // The object under the key of "$top", decoded into a plain property-list tree. False with the
    // reason in error when the archive is not a keyed archive or the key is not there.
    static bool decodeTop(const PlistValue& archive, const std::string& key, PlistValue& out, std::string& error);

    // A keyed archive of a dictionary of strings under the top key "root".
    static PlistValue archiveStringDictionary(const PlistValue& dictionary);
};

} // namespace lark::account

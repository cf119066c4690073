#pragma once
// What stands in for the keychain and the device-identifier provider shared between applications:
// small files in $XDG_DATA_HOME/lark/ (else ~/.local/share/lark/), a folder that all the user's Lark
// applications share, kept 0700 with its files 0600 (looser ones are tightened when read or
// written). Values are written atomically; they are never logged.

#include <optional>
#include <string>

namespace lark::account {

class IdentityStore {
public:
    // The shared folder, ending in "/"; an empty path restores the default.
    static std::string folder();
    static void setFolder(const std::string& path);

    // The contents of the named file, or nothing when it is missing or unreadable.
    static std::optional<std::string> read(const std::string& name);
    // False when the folder or the file cannot be written.
    static bool write(const std::string& name, const std::string& contents);

    // A random version-4 UUID in upper-case text (OpenSSL's RAND_bytes); empty when no randomness.
    static std::string makeUUID();

    // The identifier shared between applications: made once and kept in the file "OpenUDID".
    static std::string openUDID();

    // The keychain's generic-password items: one file per service, holding a keyed archive of a
    // dictionary of strings; the value under the entry, or nothing.
    static std::optional<std::string> readKeychainItem(const std::string& service, const std::string& entry);
    static bool writeKeychainItem(const std::string& service, const std::string& entry, const std::string& value);
};

} // namespace lark::account

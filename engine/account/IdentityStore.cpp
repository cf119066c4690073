/*
 * Keeps small account files in a per-user folder: read and write go through the folder set by
 * setFolder or the XDG default, keep the folder and files to their owner, and write replaces a
 * file atomically. openUDID keeps one random identifier in the file OpenUDID, and the keychain
 * functions store strings in a keyed-archive plist whose file name comes from the service. One
 * mutex guards the folder path; another serializes openUDID.
 */
#include "account/IdentityStore.h"

#include "account/KeyedArchive.h"
#include "platform/AtomicFile.h"
#include "platform/LKSystemLog.h"
#include "platform/PlistValue.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lark::account {

namespace {

std::mutex s_folderMutex;
std::string s_folder;

std::string defaultFolder()
{
    // A relative XDG_DATA_HOME is ignored; without HOME the folder is "./.local/share/lark/".
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/')
        return std::string(data) + "/lark/";
    const char* home = std::getenv("HOME");
    return std::string(home && home[0] ? home : ".") + "/.local/share/lark/";
}

// Takes what others may do with the folder away; false when it is not a folder.
bool keepToOwner(const std::string& folder)
{
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    const bool isFolder = fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
    // Clears the group and other bits, for example 0755 becomes 0700.
    if (isFolder && (info.st_mode & 077) != 0)
        fchmod(fd, info.st_mode & 0700);
    close(fd);
    return isFolder;
}

// Makes the folder (and its parents) and keeps it to its owner.
bool prepareFolder(const std::string& folder)
{
    std::string path;
    // Makes each prefix ending in a slash in turn, so "/a/b/" makes "/a/" then "/a/b/"; mkdir
    // failures are ignored and keepToOwner decides the result.
    for (size_t i = 0; i < folder.size(); ++i) {
        path += folder[i];
        if (folder[i] == '/' && path.size() > 1)
            mkdir(path.c_str(), 0700);
    }
    return keepToOwner(folder);
}

// Guards the folder tree of this process; other processes only ever rename whole files in.
std::string lockedFolder()
{
    // The caller must hold s_folderMutex.
    return s_folder.empty() ? defaultFolder() : s_folder;
}

std::string keychainFileName(const std::string& service)
{
    // The service is a reverse-domain name; anything else cannot become a path.
    std::string name = "keychain-";
    // Any other character becomes an underscore, so "a.b c/d" gives "keychain-a.b_c_d.plist".
    for (char c : service)
        name += (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_') ? c : '_';
    return name + ".plist";
}

} // namespace

std::string IdentityStore::folder()
{
    std::lock_guard<std::mutex> lock(s_folderMutex);
    return lockedFolder();
}

void IdentityStore::setFolder(const std::string& path)
{
    std::lock_guard<std::mutex> lock(s_folderMutex);
    // A trailing slash is added so file names can be appended directly; an empty path returns to
    // the default folder.
    s_folder = path.empty() || path.back() == '/' ? path : path + "/";
}

std::optional<std::string> IdentityStore::read(const std::string& name)
{
    // Opening the store tightens a folder made looser since, not only writing to it.
    const std::string dir = folder();
    keepToOwner(dir);
    std::string path = dir + name;
    // O_NOFOLLOW refuses a symbolic link in place of the file.
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info;
    // Only regular files of at most 65536 bytes are read.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > 65536) {
        close(fd);
        return std::nullopt;
    }
    // Keeps only the owner bits, for example 0644 becomes 0600.
    if ((info.st_mode & 077) != 0)
        fchmod(fd, info.st_mode & 0600);
    std::string contents(static_cast<size_t>(info.st_size), '\0');
    size_t done = 0;
    // Reads until the size seen by fstat, retrying on EINTR; an early end of file shortens the
    // result.
    while (done < contents.size()) {
        ssize_t n = ::read(fd, &contents[done], contents.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    close(fd);
    contents.resize(done);
    return contents;
}

bool IdentityStore::write(const std::string& name, const std::string& contents)
{
    std::string dir = folder();
    if (!prepareFolder(dir))
        return false;
    // The mask makes the new file owner-only from its creation; the previous mask is restored
    // right after.
    mode_t old = umask(077);
    bool ok = writeFileAtomically(dir + name, contents.data(), contents.size());
    umask(old);
    if (ok)
        chmod((dir + name).c_str(), 0600);
    return ok;
}

std::string IdentityStore::makeUUID()
{
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        return std::string();
    // Marks the random bytes as a version 4, variant 1 UUID.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    static const char kHex[] = "0123456789ABCDEF";
    std::string text;
    // Sixteen bytes give 32 hex digits plus 4 dashes, 36 characters, the size openUDID accepts.
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        text += kHex[bytes[i] >> 4];
        text += kHex[bytes[i] & 15];
    }
    return text;
}

std::string IdentityStore::openUDID()
{
    static std::mutex s_udidMutex;
    // Serializes the read and create steps so two threads cannot each store a different
    // identifier.
    std::lock_guard<std::mutex> lock(s_udidMutex);
    if (std::optional<std::string> stored = read("OpenUDID")) {
        // A stored value of any other length is replaced by a new identifier.
        if (stored->size() == 36)
            return *stored;
    }
    std::string id = makeUUID();
    // If random bytes fail the empty result is returned and nothing is stored; if the write fails
    // the new id is still returned.
    if (!id.empty() && !write("OpenUDID", id))
        LKSystemLog("the device identifier cannot be stored in %s", folder().c_str());
    return id;
}

std::optional<std::string> IdentityStore::readKeychainItem(const std::string& service, const std::string& entry)
{
    std::optional<std::string> contents = read(keychainFileName(service));
    if (!contents)
        return std::nullopt;
    PlistValue archive;
    PlistValue dictionary;
    std::string error;
    // The file must parse as a plist whose "root" object decodes to a dictionary; the log names
    // the entry, never its value.
    if (!PlistValue::parse(reinterpret_cast<const unsigned char*>(contents->data()), contents->size(), archive)
        || !KeyedArchive::decodeTop(archive, "root", dictionary, error) || !dictionary.isDictionary()) {
        LKSystemLog("Unarchive of %s failed: %s", entry.c_str(), error.empty() ? "not a keyed archive" : error.c_str());
        return std::nullopt;
    }
    const PlistValue* value = dictionary.find(entry);
    if (!value || !value->isString())
        return std::nullopt;
    return value->text();
}

bool IdentityStore::writeKeychainItem(const std::string& service, const std::string& entry, const std::string& value)
{
    // The file is rewritten holding only this entry, replacing any other entry stored for the same
    // service.
    PlistValue dictionary = PlistValue::dictionary();
    dictionary.append(entry, PlistValue::string(value));
    std::string xml;
    if (!KeyedArchive::archiveStringDictionary(dictionary).writeXml(xml))
        return false;
    return write(keychainFileName(service), xml);
}

} // namespace lark::account

/*
 * Turns a relative sound path into a full one by splitting it at its last slash and looking up
 * that folder and name; any failed lookup returns the input.
 */
#include "audio/LSUtilities.h"

#include "base/LKFileUtils.h"

namespace lark {

std::string LSUtilities::fullPathFromRelativePath(const std::string& path)
{
    if (path.empty() || path[0] == '/')
        return path;
    const size_t slash = path.find_last_of('/');
    // For "boom.wav" the folder is empty; for "sfx/hit.wav" the folder is "sfx" and the name
    // "hit.wav".
    const std::string directory = slash == std::string::npos ? std::string() : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty())
        return path;
    const std::string found = LKFileUtils::sharedFileUtils()->getFullPathForDirectoryAndFilename(directory, name);
    return found.empty() ? path : found;
}

} // namespace lark

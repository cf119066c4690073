#pragma once
// Replacing a file whole: readers of the path see either the old contents or all of the new ones,
// even when the process dies mid-write.

#include <cstddef>
#include <string>

namespace lark {

// Writes the bytes to a new file in the path's folder, syncs it and renames it over the path.
// False (and the path untouched) when any step fails.
bool writeFileAtomically(const std::string& path, const char* bytes, size_t size);

// Removes the temporaries that writes of the path by processes now gone left behind when killed
// midway. This process's own count as gone: call it only while none of its writes of the path runs.
void removeStaleTemporaries(const std::string& path);

} // namespace lark

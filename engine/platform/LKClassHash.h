#pragma once
// The hash of a type's run-time name that keys the Lua type table, and the engine version.

#include <typeinfo>

namespace lark {

// For each byte of the mangled name: hash = hash * 16777619 (mod 2^32), then XOR the byte
// upper-cased. An empty name hashes to 0.
unsigned int class_hash_code(const std::type_info& info);

// "Lark 1.0".
const char* larkVersion();

} // namespace lark

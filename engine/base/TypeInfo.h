#pragma once
// A class-level id for the singletons that report their own type.

namespace lark {

// The id of a class: for each byte of its run-time type name, id = id * 16777619 XOR the byte
// upper-cased, in 32-bit unsigned arithmetic starting from 0.
inline unsigned int getHashCodeByString(const char* name)
{
    unsigned int hash = 0;
    if (!name)
        return hash;
    for (const char* p = name; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c >= 'a' && c <= 'z')
            c = static_cast<unsigned char>(c - 'a' + 'A');
        hash = (hash * 16777619u) ^ c;
    }
    return hash;
}

class TypeInfo {
public:
    virtual unsigned int getClassTypeInfo() = 0;

protected:
    ~TypeInfo() = default;
};

} // namespace lark

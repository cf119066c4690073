#pragma once
// Reads skeleton and texture-atlas documents into records. Bad data raises std::invalid_argument
// with the text a script sees ("Nonsupport version!" and the like).

#include <cstddef>

namespace tinyxml2 {
class XMLElement;
}

namespace boneKit {

class SkeletonData;
class TextureAtlasData;

struct ConstValues {
    static const char* const BONE_KIT;
    static const char* const ARMATURE;
    static const char* const SKIN;
    static const char* const BONE;
    static const char* const SLOT;
    static const char* const DISPLAY;
    static const char* const ANIMATION;
    static const char* const TIMELINE;
    static const char* const FRAME;
    static const char* const TRANSFORM;
    static const char* const COLOR_TRANSFORM;
    static const char* const TEXTURE_ATLAS;
    static const char* const SUB_TEXTURE;
    static const float ANGLE_TO_RADIAN;
};

class XMLDataParser {
public:
    // Atlases with more sub-textures than this are refused: each one costs a quad.
    static const size_t kMaxSubTextures = 16384;

    // The caller owns the result.
    static SkeletonData* parseSkeletonData(const tinyxml2::XMLElement* root);
    static TextureAtlasData* parseTextureAtlasData(const tinyxml2::XMLElement* root, float scale);

    // Whole documents from memory: null when the bytes hold no element.
    static SkeletonData* parseSkeletonBuffer(const char* bytes, size_t length);
    // prefix goes before the document's image path (the folder of the atlas file).
    static TextureAtlasData* parseTextureAtlasBuffer(const char* bytes, size_t length, const char* prefix);
};

} // namespace boneKit

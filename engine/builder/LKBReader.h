#pragma once
// Reads a scene-builder document (".lkbi", version 5) into a node graph through the class loaders
// of a loader library, collecting its timelines into one animation manager per document, handing
// outlets and callbacks to an owner or the document's root, and reading nested documents in place.
// Documents are untrusted: every bit and byte is checked against the end of the data, and a
// malformed document fails the whole read (null, nothing kept, a log line).

#include "base/LKGeometry.h"
#include "base/LKObject.h"
#include "scene/LKNode.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace lark {
class LKArray;
class LKDictionary;
} // namespace lark

namespace lark::extension {

class LKBAnimationManager;
class LKBKeyframe;
class LKBMemberVariableAssigner;
class LKBSelectorResolver;
class LKBSequence;
class LKData;
class LKNodeLoaderLibrary;
class LKNodeLoaderListener;

// Stands for a nested document while it is read; holds the document's root.
class LKBFile : public LKNode {
public:
    static LKBFile* create();
    ~LKBFile() override;
    LKNode* getLKBFileNode() const { return m_pLKBFileNode; }
    void setLKBFileNode(LKNode* node);

private:
    LKNode* m_pLKBFileNode = nullptr;
};

class LKBReader : public LKObject {
public:
    // How deep nodes may nest, and documents may nest in documents.
    static constexpr int kMaxNodeDepth = 256;
    static constexpr int kMaxDocumentDepth = 16;

    LKBReader(LKNodeLoaderLibrary* library, LKBMemberVariableAssigner* assigner = nullptr,
        LKBSelectorResolver* resolver = nullptr, LKNodeLoaderListener* listener = nullptr);
    // For a nested document: shares the other reader's library, helpers, root path and sheets.
    explicit LKBReader(LKBReader* other);
    LKBReader();
    ~LKBReader() override;
    bool init();

    static float getResolutionScale();
    static void setResolutionScale(float scale);

    // Each returns the document's root (not retained by the reader) or null.
    LKNode* readNodeGraphFromFile(const char* fileName);
    LKNode* readNodeGraphFromFile(const char* fileName, LKObject* owner);
    LKNode* readNodeGraphFromFile(const char* fileName, LKObject* owner, const LKSize& parentSize);
    LKNode* readNodeGraphFromData(LKData* data, LKObject* owner, const LKSize& parentSize);
    LKNode* readFileWithCleanUp(bool cleanUp, LKDictionary* animationManagers);

    const std::string& getLKBRootPath() const { return m_sLKBRootPath; }
    void setLKBRootPath(const char* rootPath) { m_sLKBRootPath = rootPath ? rootPath : ""; }
    LKObject* getOwner() const { return m_pOwner; }
    LKBAnimationManager* getAnimationManager() const { return m_pAnimationManager; }
    void setAnimationManager(LKBAnimationManager* manager);
    // Root node id -> manager of that (nested) document; the node is the manager's root node.
    LKDictionary* getAnimationManagers() const { return m_pAnimationManagers; }
    void setAnimationManagers(LKDictionary* managers) { m_pAnimationManagers = managers; }
    std::set<std::string>* getAnimatedProperties() const { return m_pAnimatedProps.get(); }
    std::set<std::string>& getLoadedSpriteSheet() { return m_loadedSpriteSheets; }
    LKNodeLoaderLibrary* getNodeLoaderLibrary() const { return m_pNodeLoaderLibrary; }
    LKBMemberVariableAssigner* getLKBMemberVariableAssigner() const { return m_pMemberVariableAssigner; }
    LKBSelectorResolver* getLKBSelectorResolver() const { return m_pSelectorResolver; }
    bool isJSControlled() const { return m_bJSControlled; }

    LKArray* getOwnerCallbackNames();
    LKArray* getOwnerOutletNames();
    LKArray* getOwnerCallbackNodes() const { return m_pOwnerCallbackNodes; }
    LKArray* getOwnerCallbackControlEvents() const { return m_pOwnerCallbackControlEvents; }
    LKArray* getOwnerOutletNodes() const { return m_pOwnerOutletNodes; }
    LKArray* getNodesWithAnimationManagers() const { return m_pNodesWithAnimationManagers; }
    LKArray* getAnimationManagersForNodes() const { return m_pAnimationManagersForNodes; }

    void addOwnerCallbackName(const std::string& name) { m_ownerCallbackNames.push_back(name); }
    void addOwnerCallbackNode(LKNode* node);
    void addOwnerCallbackControlEvents(unsigned int events);
    void addOwnerOutletName(const std::string& name) { m_ownerOutletNames.push_back(name); }
    void addOwnerOutletNode(LKNode* node);
    void addDocumentCallbackName(const std::string& name);
    void addDocumentCallbackNode(LKNode* node);
    void addDocumentCallbackControlEvents(unsigned int events);

    // Primitive readers; past the end of the data they give 0 or "" and fail the read.
    int readInt(bool isSigned);
    unsigned char readByte();
    bool readBool();
    float readFloat();
    // Outside a read: "".
    std::string readUTF8();
    std::string readCachedString();
    // A count of items that each take at least one bit; more than the bits left fails the read.
    unsigned int readCount();
    LKBKeyframe* readKeyframe(int type);
    bool readHeader();
    bool readStringCache();
    bool readSequences();
    bool readCallbackKeyframesForSeq(LKBSequence* sequence);
    bool readSoundKeyframesForSeq(LKBSequence* sequence);
    LKNode* readNodeGraph(LKNode* parent);
    void cleanUpNodeGraph(LKNode* node);
    // Reads the nested document named by a property into a new reader; its root or null.
    LKNode* readNestedDocument(const std::string& fileName, LKNode* parent);

    // Marks the read as failed (logs the reason once); every later read gives nothing.
    void fail(const char* reason);
    bool hasFailed() const { return m_bFailed; }

    static bool endsWith(const std::string& text, const std::string& ending);
    static std::string lastPathComponent(const std::string& path);
    static std::string deletePathExtension(const std::string& path);

private:
    bool readBit();
    bool atEnd(unsigned long bytes = 1) const;
    void alignToByte();
    unsigned long bitsLeft() const;
    void resetAfterFailure();
    LKNode* readFromBytes(unsigned char* bytes, unsigned long size, const std::string& fullPath, LKObject* owner,
        const LKSize& parentSize);

    LKData* m_pData = nullptr;
    unsigned char* m_pBytes = nullptr;
    unsigned long m_nCurrentByte = 0;
    int m_nCurrentBit = 0;
    std::vector<std::string> m_stringCache;
    std::set<std::string> m_loadedSpriteSheets;
    LKObject* m_pOwner = nullptr;
    LKBAnimationManager* m_pAnimationManager = nullptr;
    LKDictionary* m_pAnimationManagers = nullptr;
    std::unique_ptr<std::set<std::string>> m_pAnimatedProps;
    LKNodeLoaderLibrary* m_pNodeLoaderLibrary = nullptr;
    LKNodeLoaderListener* m_pNodeLoaderListener = nullptr;
    LKBMemberVariableAssigner* m_pMemberVariableAssigner = nullptr;
    LKBSelectorResolver* m_pSelectorResolver = nullptr;
    std::vector<std::string> m_ownerOutletNames;
    LKArray* m_pOwnerOutletNodes = nullptr;
    LKArray* m_pNodesWithAnimationManagers = nullptr;
    LKArray* m_pAnimationManagersForNodes = nullptr;
    std::vector<std::string> m_ownerCallbackNames;
    LKArray* m_pOwnerCallbackNodes = nullptr;
    LKArray* m_pOwnerCallbackControlEvents = nullptr;
    std::string m_sLKBRootPath;
    bool m_bJSControlled = false;
    bool m_bFailed = false;
    bool m_bReading = false;
    int m_nNodeDepth = 0;
    // Full paths of the documents being read, outermost first; a nested read refuses any of them.
    std::vector<std::string> m_documentChain;
};

} // namespace lark::extension

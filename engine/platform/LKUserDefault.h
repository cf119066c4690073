#pragma once
// Persistent settings: typed values kept in one property-list file of the documents area
// ("UserDefault.plist"), loaded once and written by flush(). Keys still found in the legacy
// "UserDefault.xml" of the caches folder move over one by one as they are asked for.

#include <string>

namespace lark {

class LKUserDefault {
public:
    ~LKUserDefault();

    // Each getter answers the default (false, 0, 0.0 or the empty string unless given) for a key
    // that is stored nowhere.
    bool getBoolForKey(const char* pKey);
    bool getBoolForKey(const char* pKey, bool defaultValue);
    int getIntegerForKey(const char* pKey);
    int getIntegerForKey(const char* pKey, int defaultValue);
    float getFloatForKey(const char* pKey);
    float getFloatForKey(const char* pKey, float defaultValue);
    double getDoubleForKey(const char* pKey);
    double getDoubleForKey(const char* pKey, double defaultValue);
    std::string getStringForKey(const char* pKey);
    std::string getStringForKey(const char* pKey, const std::string& defaultValue);

    // Setters keep the value in memory; flush() writes it.
    void setBoolForKey(const char* pKey, bool value);
    void setIntegerForKey(const char* pKey, int value);
    void setFloatForKey(const char* pKey, float value);
    void setDoubleForKey(const char* pKey, double value);
    void setStringForKey(const char* pKey, const std::string& value);

    // Writes the settings file now, replacing it whole; a failure is logged.
    void flush();

    static LKUserDefault* sharedUserDefault();
    // Writes what is not yet written and forgets the object: the next sharedUserDefault() reads the
    // settings file afresh.
    static void purgeSharedUserDefault();
    // Writes what the shared object holds and has not written yet, as flush() does; makes no object
    // when there is none. For the run's end.
    static void flushSharedUserDefault();

    // The legacy file, and whether it can be read. Its path is computed once, from the caches folder.
    static const std::string& getXMLFilePath();
    static bool isXMLFileExist();
    static void initXMLFilePath();

    LKUserDefault(const LKUserDefault&) = delete;
    LKUserDefault& operator=(const LKUserDefault&) = delete;

private:
    struct Store;

    LKUserDefault();

    // Moves the key's legacy value, when the file has one, into the settings.
    template <typename Convert> void migrateLegacyValue(const char* pKey, Convert convert);
    void removeLegacyValue(const char* pKey);
    bool writeStore();

    Store* m_pStore;

    static LKUserDefault* m_spUserDefault;
    static std::string m_sFilePath;
    static bool m_sbIsFilePathInitialized;
};

} // namespace lark

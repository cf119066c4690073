#pragma once
// The updater of downloadable resources: compares the text of a version file on a web server with
// the installed version ("current-version-code"); when they differ it downloads one zip package,
// unpacks it into the storage folder on a worker thread and puts that folder first among the
// resource search paths. The scripts' handler hears, one event a frame, the progress in percent
// ("42"), "success", or "errorCreateFile", "errorNetwork", "errorNoNewVersion", "errorUncompress".
//
// A package goes into the storage folder whole or not at all (PackageUnpacker::install); one that
// is refused is deleted, so the next update downloads it again.
//
// One update of a storage folder at a time in a process, from its check until the handler has heard
// its outcome: an update that another manager starts for the same folder meanwhile is refused at
// once with "errorUncompress", before it fetches or writes anything.
//
// Transfers go over https with verified certificates; plain http is refused unless the unsafe
// setting NetSettings::kUpdateAllowsPlainHTTPKey is on. When a public key is configured
// (UpdateSignature), each package also needs its detached signature at the package URL + ".sig".
// The run's end stops the worker and waits for it; from then on the handler hears nothing.

#include "base/LKObject.h"
#include "platform/LKWorkerThread.h"

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <string>

namespace lark {
class LKScheduler;
}

namespace lark::net {
struct TransferSecurity;
}

namespace lark::extension {

class AssetsManager {
public:
    enum ErrorCode {
        kCreateFile = 0,
        kNetwork = 1,
        kNoNewVersion = 2,
        kUncompress = 3,
    };

    // Null texts count as "". A non-empty storage path is completed with "/". What an unpack
    // killed midway left beside an absolute storage folder goes, here and in setStoragePath, unless
    // an update of that folder is unpacking in this process.
    AssetsManager(const char* packageUrl = nullptr, const char* versionFileUrl = nullptr,
        const char* storagePath = nullptr);
    // Stops a running worker (its transfer aborts at the next progress call) and waits for it;
    // queued events are dropped and the handler is given back to the script engine.
    virtual ~AssetsManager();

    // Fetches the version file on the calling thread (at most 10 s; the connect time-out, or 10 s
    // when it is 0). True when its text differs from the installed version. The same text queues
    // "errorNoNewVersion" and puts the storage folder first among the search paths; a failed
    // transfer or a refused URL queues "errorNetwork". False, doing nothing, while a worker runs.
    virtual bool checkUpdate();
    // Nothing while its update runs (until its outcome is handled), without a version file URL, or
    // when the package URL holds no ".zip". An empty or relative storage path queues
    // "errorCreateFile" before any transfer; a storage folder that another manager's update has
    // queues "errorUncompress". Otherwise checks and, when there is a new version, starts the worker.
    virtual void update();

    const char* getPackageUrl() const { return m_packageUrl.c_str(); }
    // A null text changes nothing, here and below.
    void setPackageUrl(const char* packageUrl);
    const char* getVersionFileUrl() const { return m_versionFileUrl.c_str(); }
    void setVersionFileUrl(const char* versionFileUrl);
    const char* getStoragePath() const { return m_storagePath.c_str(); }
    void setStoragePath(const char* storagePath);

    // The installed version ("" when none); deleteVersion forgets it, so the next check finds a
    // new version.
    std::string getVersion();
    void deleteVersion();

    // Gives the previous handler back to the script engine.
    void registerScriptHandler(int handler);
    void unregisterScriptHandler();

    void setConnectionTimeout(unsigned int timeout) { m_connectionTimeout = timeout; }
    unsigned int getConnectionTimeout() const { return m_connectionTimeout; }

    // Makes one folder, 0700 under the process's mask; true when it exists afterwards.
    static bool createDirectory(const char* path);
    // Puts the storage path first among the resource search paths (unless it is first already).
    void setSearchPath();

    class Helper;

    AssetsManager(const AssetsManager&) = delete;
    AssetsManager& operator=(const AssetsManager&) = delete;

private:
    struct WorkerSettings;

    // The claim on the storage folder goes with the worker's outcome.
    void startWorker(std::shared_ptr<void> folderClaim);
    void run(const WorkerSettings& settings);
    bool download(const WorkerSettings& settings);
    bool verifySignature(const WorkerSettings& settings);
    static void putFirstAmongSearchPaths(const std::string& folder);
    bool isStoragePathUsable() const;
    void removeLeftovers() const;
    bool refusesScheme(const std::string& url, const char* what) const;
    void queueError(int code);
    static int onProgress(void* manager, long long dltotal, long long dlnow, long long ultotal, long long ulnow);
    // The signature's transfer reports no progress; it only stops.
    static int onSignatureProgress(void* manager, long long, long long, long long, long long);
    // The run is ending: the worker stops and nothing more reaches the handler.
    void stopForRunEnd();

    std::string m_storagePath;
    std::string m_version;
    std::string m_packageUrl;
    std::string m_versionFileUrl;
    std::string m_downloadedVersion;
    void* m_curl;
    Helper* m_helper;
    LKWorkerThread m_worker;
    std::atomic<bool> m_workerRunning;
    std::atomic<bool> m_stopping;
    // The run's end knows the worker by this; 0 when it does not.
    unsigned long m_runEndToken;
    std::unique_ptr<net::TransferSecurity> m_security;
    // Its update's claim on the storage folder, alive until the outcome is handled.
    std::weak_ptr<void> m_folderClaim;
    unsigned int m_connectionTimeout;
    int m_scriptHandler;
    int m_lastProgress;

    friend class Helper;
};

// Hands the worker's messages to the main thread, one a frame.
class AssetsManager::Helper : public LKObject {
public:
    enum Kind {
        kSucceeded = 0,
        kRecordDownloadedVersion = 1,
        kProgress = 2,
        kError = 3,
        // Unverified packages were dropped: the next update downloads again.
        kForgetDownloadedVersion = 4,
    };

    explicit Helper(AssetsManager* manager);
    ~Helper() override;

    // The version and the storage folder the worker used, for the kinds that need them. The
    // outcome (kSucceeded, kError) takes the held claim along. Nothing is queued once detached.
    void post(Kind kind, int value, const std::string& version = std::string(),
        const std::string& folder = std::string());
    // Holds the folder claim of the worker about to start until its outcome is posted.
    void holdUntilOutcome(std::shared_ptr<void> claim);
    // The worker has ended: a claim still held goes.
    void dropHold();
    void update(float dt) override;
    // The manager is going: nothing more reaches it.
    void detach();

private:
    struct Message {
        Kind kind;
        int value;
        std::string version;
        std::string folder;
        // The update's claim on its folder, released once the outcome is handled or dropped.
        std::shared_ptr<void> claim;
    };

    void sendEvent(const char* event);

    AssetsManager* m_manager;
    // The scheduler it runs on, held until the manager goes, which may be after the director.
    LKScheduler* m_scheduler;
    std::mutex m_mutex;
    std::list<Message> m_messages;
    std::shared_ptr<void> m_claim;
};

} // namespace lark::extension

#include "net/AssetsManager.h"

#include "base/LKFileUtils.h"
#include "net/CappedAppender.h"
#include "net/CurlSetup.h"
#include "net/NetSettings.h"
#include "net/PackageUnpacker.h"
#include "net/UpdateSignature.h"
#include "platform/LKCommon.h"
#include "platform/LKRunEnd.h"
#include "platform/LKUserDefault.h"
#include "scene/LKDirector.h"
#include "scene/LKScheduler.h"
#include "scene/LKScriptSupport.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <curl/curl.h>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace lark::extension {

namespace {

const char* const kCurrentVersionKey = "current-version-code";
const char* const kDownloadedVersionKey = "downloaded-version-code";
const char* const kTemporaryPackage = "lark-update-temp-package.zip";
const char* const kSignatureSuffix = ".sig";
constexpr long kVersionFileSeconds = 10;
// A version text is a short line; a longer one would be held in memory and stored in the settings,
// which every start reads.
constexpr size_t kVersionTextCap = 4096;
// A signature is 88 characters of base64; anything much larger is not one.
constexpr size_t kSignatureCap = 4096;

CURL* easy(void* handle)
{
    return static_cast<CURL*>(handle);
}

size_t writeToFile(char* data, size_t size, size_t count, void* file)
{
    return std::fwrite(data, size, count, static_cast<FILE*>(file)) * size;
}

// Creates or truncates a file of the storage folder for writing, never through a link.
FILE* openForWriting(const std::string& path)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return nullptr;
    FILE* file = fdopen(fd, "wb");
    if (!file)
        close(fd);
    return file;
}

bool writeWholeFile(const std::string& path, const std::string& bytes)
{
    FILE* file = openForWriting(path);
    if (!file)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

bool readWholeFile(const std::string& path, std::string& bytes, size_t cap)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    char buffer[1024];
    size_t got;
    bytes.clear();
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0 && bytes.size() <= cap)
        bytes.append(buffer, got);
    const bool ok = !std::ferror(file) && bytes.size() <= cap;
    std::fclose(file);
    return ok;
}

std::string packageIn(const std::string& folder)
{
    return folder + kTemporaryPackage;
}

std::string signatureIn(const std::string& folder)
{
    return packageIn(folder) + kSignatureSuffix;
}

void removePackageIn(const std::string& folder)
{
    std::remove(packageIn(folder).c_str());
    std::remove(signatureIn(folder).c_str());
}

// The path with links resolved and no trailing "/".
std::string resolved(const std::string& path)
{
    std::error_code failed;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, failed);
    std::string text = failed ? path : canonical.string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

// Whether the folder is the other one or one of its parents; links on both paths resolved.
bool holdsFolder(const std::string& folder, const std::string& other)
{
    const std::string outer = resolved(folder);
    const std::string inner = resolved(other);
    return inner == outer || inner.rfind(outer == "/" ? outer : outer + "/", 0) == 0;
}

std::string withSlash(const char* path)
{
    std::string text = path ? path : "";
    if (!text.empty() && text.back() != '/')
        text += '/';
    return text;
}

// The storage folders (resolved) that an update of this process has: a second update of one would
// download into the package the first one is writing or unpacking.
std::mutex& claimsMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::set<std::string>& claimedFolders()
{
    static std::set<std::string> folders;
    return folders;
}

struct FolderClaim {
    std::string folder;
    ~FolderClaim()
    {
        std::lock_guard<std::mutex> lock(claimsMutex());
        claimedFolders().erase(folder);
    }
};

// The folder for one update until the last copy goes; null while another update has it.
std::shared_ptr<void> claimFolder(const std::string& storagePath)
{
    std::string folder = resolved(storagePath);
    std::lock_guard<std::mutex> lock(claimsMutex());
    if (!claimedFolders().insert(folder).second)
        return nullptr;
    auto claim = std::make_shared<FolderClaim>();
    claim->folder = std::move(folder);
    return claim;
}

LKScriptEngineProtocol* scriptEngine()
{
    return LKScriptEngineManager::sharedManager()->getScriptEngine();
}

} // namespace

// What the worker needs of the manager and the settings, read on the main thread before it starts:
// the scripts may change the manager's own while it runs.
struct AssetsManager::WorkerSettings {
    std::string storagePath;
    std::string version;
    std::string downloadedVersion;
    std::string packageUrl;
    std::string publicKey;
    long lowSpeedLimit;
    long lowSpeedTime;
    net::UnpackLimits limits;
    // The storage folder holds the writable folder (the settings among others): it cannot be
    // swapped for a copy without losing what is written meanwhile, so the package goes in place.
    bool inPlace;
};

AssetsManager::AssetsManager(const char* packageUrl, const char* versionFileUrl, const char* storagePath)
    : m_storagePath(withSlash(storagePath))
    , m_packageUrl(packageUrl ? packageUrl : "")
    , m_versionFileUrl(versionFileUrl ? versionFileUrl : "")
    , m_curl(nullptr)
    , m_helper(new Helper(this))
    , m_workerRunning(false)
    , m_stopping(false)
    , m_runEndToken(0)
    , m_connectionTimeout(0)
    , m_scriptHandler(0)
    , m_lastProgress(-1)
{
    removeLeftovers();
}

AssetsManager::~AssetsManager()
{
    if (m_runEndToken)
        LKRunEnd::remove(m_runEndToken);
    m_stopping = true;
    m_worker.join();
    if (m_curl)
        curl_easy_cleanup(easy(m_curl));
    m_helper->detach();
    m_helper->release();
    unregisterScriptHandler();
}

void AssetsManager::setPackageUrl(const char* packageUrl)
{
    if (packageUrl)
        m_packageUrl = packageUrl;
}

void AssetsManager::setVersionFileUrl(const char* versionFileUrl)
{
    if (versionFileUrl)
        m_versionFileUrl = versionFileUrl;
}

void AssetsManager::setStoragePath(const char* storagePath)
{
    if (!storagePath)
        return;
    m_storagePath = withSlash(storagePath);
    removeLeftovers();
}

void AssetsManager::removeLeftovers() const
{
    // What an unpack killed midway left beside the folder, also when the game never updates again.
    if (isStoragePathUsable())
        net::PackageUnpacker::removeLeftovers(m_storagePath);
}

std::string AssetsManager::getVersion()
{
    return LKUserDefault::sharedUserDefault()->getStringForKey(kCurrentVersionKey);
}

void AssetsManager::deleteVersion()
{
    LKUserDefault::sharedUserDefault()->setStringForKey(kCurrentVersionKey, "");
}

void AssetsManager::registerScriptHandler(int handler)
{
    unregisterScriptHandler();
    m_scriptHandler = handler;
}

void AssetsManager::unregisterScriptHandler()
{
    if (m_scriptHandler) {
        if (LKScriptEngineProtocol* engine = scriptEngine())
            engine->removeScriptHandler(m_scriptHandler);
    }
    m_scriptHandler = 0;
}

bool AssetsManager::createDirectory(const char* path)
{
    if (!path)
        return false;
    if (mkdir(path, 0700) == 0)
        return true;
    struct stat info;
    return errno == EEXIST && stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

void AssetsManager::setSearchPath()
{
    putFirstAmongSearchPaths(m_storagePath);
}

void AssetsManager::putFirstAmongSearchPaths(const std::string& folder)
{
    LKFileUtils* files = LKFileUtils::sharedFileUtils();
    std::vector<std::string> paths = files->getSearchPaths();
    if (!paths.empty() && paths.front() == folder)
        return;
    paths.insert(paths.begin(), folder);
    files->setSearchPaths(paths);
}

bool AssetsManager::isStoragePathUsable() const
{
    return !m_storagePath.empty() && m_storagePath[0] == '/';
}

bool AssetsManager::refusesScheme(const std::string& url, const char* what) const
{
    if (!net::CurlSetup::hasScheme(url, "http") || net::NetSettings::updateAllowsPlainHTTP())
        return false;
    LKLog("update refused: the %s is plain http, not https", what);
    return true;
}

void AssetsManager::queueError(int code)
{
    m_helper->post(Helper::kError, code);
}

bool AssetsManager::checkUpdate()
{
    // The worker owns the transfer and the version while it runs.
    if (m_workerRunning.load(std::memory_order_acquire) || m_versionFileUrl.empty())
        return false;
    if (refusesScheme(m_versionFileUrl, "version file URL")) {
        queueError(kNetwork);
        return false;
    }
    if (m_curl) {
        curl_easy_cleanup(easy(m_curl));
        m_curl = nullptr;
    }
    if (!net::CurlSetup::start() || !(m_curl = curl_easy_init()))
        return false;
    m_security = std::make_unique<net::TransferSecurity>(
        net::TransferSecurity::fromSettings(!net::NetSettings::updateAllowsPlainHTTP()));

    CURL* curl = easy(m_curl);
    m_version.clear();
    net::CappedAppender version(kVersionTextCap);
    net::CurlSetup::applyTo(curl, m_security.get());
    curl_easy_setopt(curl, CURLOPT_URL, m_versionFileUrl.c_str());
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, net::CappedAppender::write);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &version);
    // The main thread waits for this: never longer than 10 s in all.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT,
        m_connectionTimeout ? static_cast<long>(m_connectionTimeout) : kVersionFileSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, kVersionFileSeconds);
    const CURLcode result = curl_easy_perform(curl);
    // Only a text that passed these checks becomes the version, which the settings keep.
    std::string refused;
    if (version.passedCap())
        refused = "it is longer than " + std::to_string(kVersionTextCap) + " bytes";
    else if (version.size() && std::memchr(version.data(), 0, version.size()))
        refused = "it holds a zero byte, which the settings cannot keep";
    else if (result != CURLE_OK)
        refused = curl_easy_strerror(result);
    if (!refused.empty()) {
        LKLog("update: the version file cannot be fetched: %s", refused.c_str());
        queueError(kNetwork);
        curl_easy_cleanup(curl);
        m_curl = nullptr;
        return false;
    }
    m_version = version.text();
    if (m_version == getVersion()) {
        queueError(kNoNewVersion);
        if (isStoragePathUsable())
            setSearchPath();
        curl_easy_cleanup(curl);
        m_curl = nullptr;
        return false;
    }
    return true;
}

void AssetsManager::update()
{
    // Its own update runs until the handler has heard the outcome.
    if (m_workerRunning.load(std::memory_order_acquire) || !m_folderClaim.expired() || m_versionFileUrl.empty()
        || m_packageUrl.find(".zip") == std::string::npos)
        return;
    if (!isStoragePathUsable()) {
        LKLog("update refused: the storage path is not an absolute path: \"%s\"", m_storagePath.c_str());
        queueError(kCreateFile);
        return;
    }
    if (refusesScheme(m_packageUrl, "package URL")) {
        queueError(kNetwork);
        return;
    }
    // Taken before the check, so that nothing of a refused update reaches the network or the folder.
    std::shared_ptr<void> claim = claimFolder(m_storagePath);
    if (!claim) {
        LKLog("update refused: another update is unpacking into the storage folder");
        queueError(kUncompress);
        return;
    }
    m_folderClaim = claim;
    // The default build has no key: say what then guards the packages.
    if (net::UpdateSignature::publicKey().empty())
        LKLog("updates are checked by TLS only; set LARK_UPDATE_PUBLIC_KEY to require signed packages");
    removeLeftovers();
    if (!checkUpdate())
        return;
    m_downloadedVersion = LKUserDefault::sharedUserDefault()->getStringForKey(kDownloadedVersionKey);
    startWorker(std::move(claim));
}

void AssetsManager::startWorker(std::shared_ptr<void> folderClaim)
{
    m_worker.join();
    m_helper->holdUntilOutcome(std::move(folderClaim));
    auto settings = std::make_shared<WorkerSettings>();
    settings->storagePath = m_storagePath;
    settings->version = m_version;
    settings->downloadedVersion = m_downloadedVersion;
    settings->packageUrl = m_packageUrl;
    settings->publicKey = net::UpdateSignature::publicKey();
    settings->lowSpeedLimit = net::NetSettings::updateLowSpeedLimit();
    settings->lowSpeedTime = net::NetSettings::updateLowSpeedTime();
    settings->limits = { net::NetSettings::updateMaxEntryBytes(), net::NetSettings::updateMaxTotalBytes() };
    settings->inPlace = holdsFolder(m_storagePath, LKFileUtils::sharedFileUtils()->getWritablePath());
    m_lastProgress = -1;
    m_workerRunning = true;
    if (!m_worker.start([this, settings] {
            run(*settings);
            m_helper->dropHold();
            m_workerRunning.store(false, std::memory_order_release);
        })) {
        m_workerRunning = false;
        queueError(kNetwork);
        return;
    }
    if (!m_runEndToken) {
        m_runEndToken = LKRunEnd::add({ [this] { stopForRunEnd(); },
            [this](LKRunEnd::Clock::time_point deadline) { return m_worker.joinUntil(deadline); } });
    }
}

void AssetsManager::stopForRunEnd()
{
    m_runEndToken = 0;
    m_stopping = true;
    m_helper->detach();
}

void AssetsManager::run(const WorkerSettings& settings)
{
    // A package recorded as downloaded but gone from the folder is fetched again.
    struct stat info;
    const bool onDisk = ::stat(packageIn(settings.storagePath).c_str(), &info) == 0;
    if (settings.downloadedVersion != settings.version || !onDisk) {
        if (!download(settings))
            return;
        if (!settings.publicKey.empty() && !verifySignature(settings))
            return;
        m_helper->post(Helper::kRecordDownloadedVersion, 0, settings.version, settings.storagePath);
    } else if (m_curl) {
        // The package is on disk already; the check's transfer is not needed.
        curl_easy_cleanup(easy(m_curl));
        m_curl = nullptr;
    }
    // Checked again right before unpacking, also for a package downloaded earlier.
    if (!settings.publicKey.empty() && !verifySignature(settings))
        return;
    using Unpacker = net::PackageUnpacker;
    std::string why;
    const std::string package = packageIn(settings.storagePath);
    const Unpacker::Result result = settings.inPlace
        ? Unpacker::unpack(package, settings.storagePath, settings.limits, &why, &m_stopping)
        : Unpacker::install(package, settings.storagePath, settings.limits, &why, &m_stopping);
    if (result != Unpacker::Result::kDone) {
        LKLog("update: the package cannot be unpacked: %s", why.c_str());
        if (result == Unpacker::Result::kRefused) {
            // It would be refused again: the next update downloads afresh.
            removePackageIn(settings.storagePath);
            m_helper->post(Helper::kForgetDownloadedVersion, 0);
        }
        queueError(kUncompress);
        return;
    }
    m_helper->post(Helper::kSucceeded, 0, settings.version, settings.storagePath);
}

bool AssetsManager::download(const WorkerSettings& settings)
{
    CURL* curl = easy(m_curl);
    m_curl = nullptr;
    FILE* file = openForWriting(packageIn(settings.storagePath));
    if (!file) {
        curl_easy_cleanup(curl);
        queueError(kCreateFile);
        return false;
    }
    curl_easy_setopt(curl, CURLOPT_URL, settings.packageUrl.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeToFile);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, file);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 0L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, settings.lowSpeedLimit);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, settings.lowSpeedTime);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    CURLcode result = curl_easy_perform(curl);
    const bool closed = std::fclose(file) == 0;
    if (result == CURLE_OK && !closed)
        result = CURLE_WRITE_ERROR;
    if (result != CURLE_OK) {
        curl_easy_cleanup(curl);
        LKLog("update: the package cannot be fetched: %s", curl_easy_strerror(result));
        queueError(kNetwork);
        return false;
    }
    if (settings.publicKey.empty()) {
        curl_easy_cleanup(curl);
        return true;
    }

    // The signature comes after the package, over the same connection when it can.
    net::CappedAppender signature(kSignatureCap);
    const std::string signatureUrl = settings.packageUrl + kSignatureSuffix;
    curl_easy_setopt(curl, CURLOPT_URL, signatureUrl.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, net::CappedAppender::write);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &signature);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onSignatureProgress);
    result = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    if (result == CURLE_HTTP_RETURNED_ERROR || result == CURLE_WRITE_ERROR) {
        LKLog("update: the package's signature is missing (%s)", curl_easy_strerror(result));
        removePackageIn(settings.storagePath);
        queueError(kUncompress);
        return false;
    }
    if (result != CURLE_OK) {
        LKLog("update: the package's signature cannot be fetched: %s", curl_easy_strerror(result));
        queueError(kNetwork);
        return false;
    }
    if (!writeWholeFile(signatureIn(settings.storagePath), signature.text())) {
        queueError(kCreateFile);
        return false;
    }
    return true;
}

bool AssetsManager::verifySignature(const WorkerSettings& settings)
{
    std::string signature;
    if (readWholeFile(signatureIn(settings.storagePath), signature, kSignatureCap)
        && net::UpdateSignature::verifyPackage(
            settings.publicKey, settings.version, packageIn(settings.storagePath), signature))
        return true;
    LKLog("update: the package's signature is missing or does not match; the package is dropped");
    removePackageIn(settings.storagePath);
    m_helper->post(Helper::kForgetDownloadedVersion, 0);
    queueError(kUncompress);
    return false;
}

int AssetsManager::onProgress(void* manager, long long dltotal, long long dlnow, long long, long long)
{
    auto* self = static_cast<AssetsManager*>(manager);
    if (self->m_stopping.load() || net::CurlSetup::transfersStopped())
        return 1;
    const int percent = dltotal > 0 ? static_cast<int>(static_cast<double>(dlnow) / static_cast<double>(dltotal) * 100.0) : 0;
    // One event per change: the scripts hear one event a frame.
    if (percent != self->m_lastProgress) {
        self->m_lastProgress = percent;
        self->m_helper->post(Helper::kProgress, percent);
    }
    return 0;
}

int AssetsManager::onSignatureProgress(void* manager, long long, long long, long long, long long)
{
    auto* self = static_cast<AssetsManager*>(manager);
    return self->m_stopping.load() || net::CurlSetup::transfersStopped() ? 1 : 0;
}

AssetsManager::Helper::Helper(AssetsManager* manager)
    : m_manager(manager)
    , m_scheduler(LKDirector::sharedDirector()->getScheduler())
{
    m_scheduler->retain();
    m_scheduler->scheduleUpdateForTarget(this, 0, false);
}

AssetsManager::Helper::~Helper()
{
    if (m_scheduler)
        m_scheduler->release();
}

void AssetsManager::Helper::detach()
{
    // The claims of queued outcomes go outside the mutex. A held claim stays: the worker may still
    // use the folder until it posts its outcome.
    std::list<Message> dropped;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_manager = nullptr;
    dropped.swap(m_messages);
    if (m_scheduler) {
        m_scheduler->unscheduleUpdateForTarget(this);
        m_scheduler->release();
        m_scheduler = nullptr;
    }
}

void AssetsManager::Helper::post(Kind kind, int value, const std::string& version, const std::string& folder)
{
    Message message { kind, value, version, folder, nullptr };
    std::lock_guard<std::mutex> lock(m_mutex);
    if (kind == kSucceeded || kind == kError)
        message.claim = std::move(m_claim);
    // Detached, it would never be handled; its claim goes with it as the lock is let go.
    if (m_manager)
        m_messages.push_back(std::move(message));
}

void AssetsManager::Helper::holdUntilOutcome(std::shared_ptr<void> claim)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_claim = std::move(claim);
}

void AssetsManager::Helper::dropHold()
{
    std::shared_ptr<void> claim;
    std::lock_guard<std::mutex> lock(m_mutex);
    claim.swap(m_claim);
}

void AssetsManager::Helper::sendEvent(const char* event)
{
    const int handler = m_manager->m_scriptHandler;
    LKScriptEngineProtocol* engine = scriptEngine();
    if (handler && engine)
        engine->executeEvent(handler, event);
}

void AssetsManager::Helper::update(float)
{
    Message message;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_messages.empty() || !m_manager)
            return;
        message = std::move(m_messages.front());
        m_messages.pop_front();
    }
    // The handler may delete the manager; the event is the last thing that uses it. The update's
    // folder is free before: the handler may start the next update.
    LKUserDefault* settings = LKUserDefault::sharedUserDefault();
    switch (message.kind) {
    case kSucceeded:
        settings->setStringForKey(kCurrentVersionKey, message.version);
        settings->setStringForKey(kDownloadedVersionKey, "");
        settings->flush();
        // The folder the package went into, whatever the storage path is now.
        putFirstAmongSearchPaths(message.folder);
        removePackageIn(message.folder);
        message.claim.reset();
        sendEvent("success");
        break;
    case kRecordDownloadedVersion:
        settings->setStringForKey(kDownloadedVersionKey, message.version);
        settings->flush();
        break;
    case kForgetDownloadedVersion:
        settings->setStringForKey(kDownloadedVersionKey, "");
        settings->flush();
        break;
    case kProgress: {
        char text[16];
        std::snprintf(text, sizeof text, "%d", message.value);
        sendEvent(text);
        break;
    }
    case kError: {
        static const char* const names[] = { "errorCreateFile", "errorNetwork", "errorNoNewVersion", "errorUncompress" };
        message.claim.reset();
        sendEvent(message.value >= 0 && message.value <= kUncompress ? names[message.value] : "errorUnknown");
        break;
    }
    }
}

} // namespace lark::extension

// The background loader of armature exports: one thread reads and decodes queued files into
// records only it holds; a main-thread pickup registers one finished file per frame.

#include "studio/LKDataReaderHelper.h"

#include "base/LKFileUtils.h"
#include "platform/LKCommon.h"
#include "platform/LKRunEnd.h"
#include "platform/LKWorkerThread.h"
#include "scene/LKDirector.h"
#include "scene/LKScheduler.h"
#include "studio/DictionaryHelper.h"
#include "studio/LKArmatureDataManager.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace lark::extension {

// Chosen from the file extension when a file is queued; it selects the decoder on the loader
// thread and the file open mode.
enum AsyncEncoding { kEncodingXml = 0, kEncodingJson = 1, kEncodingBinary = 2 };

// Built on the main thread and passed from the queue to the loader thread, then to a finished
// record; its target stays retained until its callback runs or it is dropped.
struct AsyncRequest {
    std::string filePath;
    std::string fullPath;
    std::string basePath;
    int encoding = kEncodingXml;
    LKObject* target = nullptr;
    SEL_SCHEDULE selector = nullptr;
    bool autoLoadSheets = false;
    std::string imagePath;
    std::string plistPath;
};

// Keeps each request together with its decoded info, because the info points into the request.
struct FinishedLoad {
    std::unique_ptr<AsyncRequest> request;
    std::unique_ptr<DataInfo> info;
};

struct LKDataReaderHelper::Loader {
    LKWorkerThread thread;
    // Guards requests; resultMutex guards results and both counters, and sleepMutex guards quit
    // and pairs with wake.
    std::mutex requestMutex;
    std::deque<std::unique_ptr<AsyncRequest>> requests;
    std::mutex resultMutex;
    std::deque<FinishedLoad> results;
    // Requests queued and requests decoded since the loader started, under resultMutex.
    unsigned long queued = 0;
    unsigned long decoded = 0;
    std::condition_variable decodedChanged;
    std::mutex sleepMutex;
    std::condition_variable wake;
    bool quit = false;
    // Main thread only.
    unsigned int pending = 0;
    // The size of the current batch: it is reset to 0 once pending reaches 0. Progress is (total −
    // pending) / total; for example, 4 queued with 1 picked up gives 0.25.
    unsigned int total = 0;
    // The run's end knows the loader by this; 0 when it does not.
    unsigned long runEndToken = 0;

    void run();
    // Ends the thread after the file it reads; the queued ones are dropped. Does not wait.
    void quitSoon();
    void stop();
};

void LKDataReaderHelper::Loader::run()
{
    for (;;) {
        std::unique_ptr<AsyncRequest> request;
        {
            std::lock_guard<std::mutex> lock(requestMutex);
            if (!requests.empty()) {
                request = std::move(requests.front());
                requests.pop_front();
            }
        }
        if (!request) {
            // quit is tested under sleepMutex before waiting, so a quit set just before the wait
            // is not missed.
            std::unique_lock<std::mutex> lock(sleepMutex);
            if (quit)
                return;
            wake.wait(lock, [this] {
                if (quit)
                    return true;
                // The queue is rechecked inside the wait, under sleepMutex, so a request pushed
                // after the first check still wakes the thread.
                std::lock_guard<std::mutex> requestLock(requestMutex);
                return !requests.empty();
            });
            if (quit)
                return;
            continue;
        }

        unsigned long size = 0;
        unsigned char* bytes = LKFileUtils::sharedFileUtils()->getFileData(
            request->fullPath.c_str(), request->encoding == kEncodingBinary ? "rb" : "r", &size);

        auto info = std::make_unique<DataInfo>();
        info->request = request.get();
        info->filePath = request->filePath;
        info->basePath = request->basePath;
        info->autoLoadSheets = request->autoLoadSheets;
        const char* text = reinterpret_cast<const char*>(bytes);
        // A missing file reaches the decoder as null text with length 0.
        const size_t length = bytes ? size : 0;
        switch (request->encoding) {
        case kEncodingJson:
            addDataFromJsonCache(text, length, *info);
            break;
        case kEncodingBinary:
            addDataFromBinaryCache(text, length, *info);
            break;
        default:
            addDataFromCache(text, length, *info);
            break;
        }
        delete[] bytes;

        {
            std::lock_guard<std::mutex> lock(resultMutex);
            // The result is pushed and counted under one lock, so a waiter never sees decoded
            // ahead of the results list.
            results.push_back(FinishedLoad { std::move(request), std::move(info) });
            ++decoded;
        }
        decodedChanged.notify_all();
    }
}

void LKDataReaderHelper::Loader::quitSoon()
{
    // Cleared because the run's end is already handling the loader, so stopLoader will not remove
    // the token again.
    runEndToken = 0;
    std::deque<std::unique_ptr<AsyncRequest>> dropped;
    {
        std::lock_guard<std::mutex> lock(requestMutex);
        // Swapped out under the lock and released after it, so no target's release runs while the
        // lock is held.
        dropped.swap(requests);
    }
    for (auto& request : dropped) {
        if (request->target)
            request->target->release();
    }
    {
        std::lock_guard<std::mutex> lock(sleepMutex);
        quit = true;
    }
    wake.notify_all();
}

void LKDataReaderHelper::Loader::stop()
{
    {
        std::lock_guard<std::mutex> lock(sleepMutex);
        quit = true;
    }
    wake.notify_all();
    // After the join, the thread no longer touches the queues, so they are cleared without
    // locking.
    thread.join();
    // What was not picked up is dropped; the targets are let go without a call.
    for (auto& request : requests) {
        if (request->target)
            request->target->release();
    }
    requests.clear();
    for (auto& finished : results) {
        if (finished.request->target)
            finished.request->target->release();
    }
    results.clear();
}

LKDataReaderHelper::LKDataReaderHelper() = default;

LKDataReaderHelper::~LKDataReaderHelper() { stopLoader(); }

void LKDataReaderHelper::stopLoader()
{
    if (!m_loader)
        return;
    // Read before the loader is destroyed, because the unschedule below depends on it.
    const bool scheduled = m_loader->pending > 0;
    if (m_loader->runEndToken)
        LKRunEnd::remove(m_loader->runEndToken);
    m_loader->stop();
    m_loader.reset();
    if (scheduled)
        LKDirector::sharedDirector()->getScheduler()->unscheduleSelector(
            schedule_selector(LKDataReaderHelper::addDataAsyncCallBack), this);
}

bool LKDataReaderHelper::endLoaderBy(std::chrono::steady_clock::time_point deadline)
{
    // Returns false, keeping the loader, when the thread is still running at the deadline.
    if (m_loader && !m_loader->thread.joinUntil(deadline))
        return false;
    stopLoader();
    return true;
}

void LKDataReaderHelper::addDataFromFileAsync(const char* imagePath, const char* plistPath, const char* filePath,
                                              LKObject* target, SEL_SCHEDULE selector)
{
    if (!filePath)
        return;
    const std::string path = filePath;
    // A file already listed is not loaded again. Its callback runs at once with the current
    // progress, or 1.0 when no batch is running, and the target is not retained.
    if (std::find(m_configFileList.begin(), m_configFileList.end(), path) != m_configFileList.end()) {
        if (target && selector) {
            float progress = 1.0f;
            if (m_loader && m_loader->total > 0)
                progress = static_cast<float>(m_loader->total - m_loader->pending) / m_loader->total;
            (target->*selector)(progress);
        }
        return;
    }
    // Listed before decoding ends, so a repeat request made during loading also takes the early
    // path.
    m_configFileList.push_back(path);

    if (!m_loader) {
        // The JSON getters' instance is made here, not on the loader thread.
        DictionaryHelper::shareHelper();
        m_loader = std::make_unique<Loader>();
        m_loader->thread.start([loader = m_loader.get()] { loader->run(); });
        // The run's end does not wait for the queue: what is not read yet is dropped.
        m_loader->runEndToken = LKRunEnd::add({ [loader = m_loader.get()] { loader->quitSoon(); },
            [this](LKRunEnd::Clock::time_point deadline) { return endLoaderBy(deadline); } });
    }
    // The pickup is scheduled only when a batch starts, and it unschedules itself when pending
    // returns to 0.
    if (m_loader->pending == 0) {
        LKDirector::sharedDirector()->getScheduler()->scheduleSelector(
            schedule_selector(LKDataReaderHelper::addDataAsyncCallBack), this, 0.0f, false);
    }
    ++m_loader->pending;
    ++m_loader->total;
    // Balanced by a release after the callback runs, or when the request is dropped.
    if (target)
        target->retain();

    auto request = std::make_unique<AsyncRequest>();
    request->filePath = path;
    // Resolved here: the search paths belong to the main thread.
    request->fullPath = LKFileUtils::sharedFileUtils()->fullPathForFilename(path.c_str());
    request->basePath = basePathOf(path);
    request->target = target;
    request->selector = selector;
    LKArmatureDataManager* manager = LKArmatureDataManager::sharedArmatureDataManager();
    request->autoLoadSheets = manager && manager->isAutoLoadSpriteFile();
    request->imagePath = imagePath ? imagePath : "";
    request->plistPath = plistPath ? plistPath : "";
    // The extensions are compared exactly as written; any other extension is read as XML.
    const std::string extension = extensionOf(path);
    if (extension == ".json" || extension == ".ExportJson")
        request->encoding = kEncodingJson;
    else if (extension == ".csb")
        request->encoding = kEncodingBinary;
    else
        request->encoding = kEncodingXml;

    {
        std::lock_guard<std::mutex> lock(m_loader->resultMutex);
        // Counted before the request becomes visible to the thread, so decoded never overtakes
        // queued.
        ++m_loader->queued;
    }
    {
        std::lock_guard<std::mutex> lock(m_loader->requestMutex);
        m_loader->requests.push_back(std::move(request));
    }
    {
        std::lock_guard<std::mutex> lock(m_loader->sleepMutex);
        // Notified under sleepMutex, so the thread cannot check the queue and then start waiting
        // between the push and the notify.
        m_loader->wake.notify_one();
    }
}

bool LKDataReaderHelper::waitForBackgroundDecoding(std::chrono::steady_clock::time_point deadline)
{
    if (!m_loader)
        return true;
    std::unique_lock<std::mutex> lock(m_loader->resultMutex);
    // True when every queued file was decoded by the deadline; decoded files may not be registered
    // yet.
    return m_loader->decodedChanged.wait_until(
        lock, deadline, [this] { return m_loader->decoded >= m_loader->queued; });
}

void LKDataReaderHelper::addDataAsyncCallBack(float)
{
    if (!m_loader)
        return;
    FinishedLoad finished;
    {
        std::lock_guard<std::mutex> lock(m_loader->resultMutex);
        // Takes at most one finished file per scheduled call.
        if (m_loader->results.empty())
            return;
        finished = std::move(m_loader->results.front());
        m_loader->results.pop_front();
    }
    // Held while the callbacks run: a callback may purge the reader.
    retain();
    AsyncRequest& request = *finished.request;
    DataInfo& info = *finished.info;
    registerDecoded(info);

    LKArmatureDataManager* manager = LKArmatureDataManager::sharedArmatureDataManager();
    // A sheet named by the caller is added only when both its plist and its image path were given.
    if (manager && !request.imagePath.empty() && !request.plistPath.empty())
        manager->addSpriteFrameFromFile(request.plistPath.c_str(), request.imagePath.c_str(), "");
    if (manager && info.autoLoadSheets) {
        for (const std::string& sheet : info.decoded.sheets) {
            // For example, basePath "anim/" and sheet "hero0" give "anim/hero0.plist" and
            // "anim/hero0.png".
            const std::string plist = info.basePath + sheet + ".plist";
            const std::string image = info.basePath + sheet + ".png";
            manager->addSpriteFrameFromFile(plist.c_str(), image.c_str(), "");
        }
    }

    Loader* loader = m_loader.get();
    if (loader->pending > 0)
        --loader->pending;
    const float progress
        = loader->total > 0 ? static_cast<float>(loader->total - loader->pending) / loader->total : 1.0f;
    // The batch is over: total is reset and the pickup stops until the next request.
    if (loader->pending == 0) {
        loader->total = 0;
        LKDirector::sharedDirector()->getScheduler()->unscheduleSelector(
            schedule_selector(LKDataReaderHelper::addDataAsyncCallBack), this);
    }
    // Receives the progress after this file, so the last file of a batch reports 1.0.
    if (request.target && request.selector)
        (request.target->*request.selector)(progress);
    if (request.target)
        request.target->release();
    // Balances the retain taken before the callbacks.
    release();
}

} // namespace lark::extension

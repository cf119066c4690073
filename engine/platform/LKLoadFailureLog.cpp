/*
 * Keeps a process-wide, mutex-guarded set of kind-and-name keys so that each failed load is logged
 * once, and works out why a file cannot be read. report asks firstFailure and builds the reason
 * only for a new key. fileProblem and resourceProblem check, in turn, existence, readability, size
 * and deciphering. Once kMaxRemembered keys are held, new failures are dropped after a single
 * notice.
 */
#include "platform/LKLoadFailureLog.h"

#include "base/CZHelperFunc.h"
#include "base/RegularFile.h"
#include "platform/LKCommon.h"

#include <memory>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace lark {

namespace {

struct FailureRecord {
    std::mutex mutex;
    std::set<std::string> names;
    bool full = false;
};

// Never destroyed: loads on other threads may fail while the process ends.
FailureRecord& failureRecord()
{
    static FailureRecord* record = new FailureRecord();
    return *record;
}

} // namespace

bool LKLoadFailureLog::firstFailure(const char* kind, const std::string& name)
{
    FailureRecord& record = failureRecord();
    std::lock_guard<std::mutex> lock(record.mutex);
    // The newline keeps kind and name apart in one key; a null kind counts as empty.
    std::string key = std::string(kind ? kind : "") + '\n' + name;
    if (record.names.count(key))
        return false;
    // A key already held returns false above before this check; the full notice is logged once
    // until reset clears the flag.
    if (record.names.size() >= kMaxRemembered) {
        if (!record.full)
            LKLog("%zu files failed to load; further failures are not logged", record.names.size());
        record.full = true;
        return false;
    }
    record.names.insert(std::move(key));
    return true;
}

void LKLoadFailureLog::report(
    const char* owner, const char* kind, const std::string& name, const std::function<std::string()>& reason)
{
    if (firstFailure(kind, name))
        LKLog("%s: cannot load the %s '%s': %s", owner, kind, name.c_str(), reason().c_str());
}

std::string LKLoadFailureLog::fileProblem(const std::string& path)
{
    struct stat info;
    if (path.empty() || stat(path.c_str(), &info) != 0)
        return "no such file";
    size_t size = 0;
    const int fd = openRegularFile(path.c_str(), &size);
    if (fd < 0)
        return "not a readable file";
    // The descriptor is needed only for the size, so it is closed at once.
    close(fd);
    return size == 0 ? "an empty file" : std::string();
}

std::string LKLoadFailureLog::resourceProblem(const std::string& path)
{
    std::string problem = fileProblem(path);
    if (!problem.empty())
        return problem;
    unsigned long size = 0;
    // unique_ptr<unsigned char[]> frees the buffer with delete[]; a readable, non-empty file that
    // still yields null is blamed on the key.
    std::unique_ptr<unsigned char[]> data(CZHelperFunc::getFileData(path.c_str(), "rb", &size));
    return data ? std::string() : "it does not decipher under the script key";
}

void LKLoadFailureLog::reset()
{
    FailureRecord& record = failureRecord();
    std::lock_guard<std::mutex> lock(record.mutex);
    record.names.clear();
    record.full = false;
}

} // namespace lark

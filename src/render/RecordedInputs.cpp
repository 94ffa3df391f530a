#include "render/RecordedInputs.h"

#include "platform/log/AppLog.h"
#include "project/PackagePath.h"
#include "project/RecordedEventFiles.h"

#include <sys/stat.h>

#include <algorithm>
#include <iterator>
#include <list>
#include <mutex>
#include <tuple>

namespace pal {
namespace {

// An hour of pointer events prepared takes about 20 MB; two packages cover switching between a
// project and its copy without holding every project ever rendered.
constexpr std::size_t keptRecordingsPerKind = 2;

// Tells one version of a file from another: a rewrite (even in place, within the same second)
// changes its change time, and an atomic replacement its inode.
struct FileVersion {
    std::filesystem::path path;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    bool operator==(const FileVersion& other) const
    {
        return path == other.path && device == other.device && inode == other.inode && size == other.size
            && std::tie(modified.tv_sec, modified.tv_nsec) == std::tie(other.modified.tv_sec, other.modified.tv_nsec)
            && std::tie(changed.tv_sec, changed.tv_nsec) == std::tie(other.changed.tv_sec, other.changed.tv_nsec);
    }
};

std::optional<FileVersion> versionOf(const std::filesystem::path& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return FileVersion{path, info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

// The recordings made lately, most recent first. Shared by every thread that prepares a job.
template <class Recording>
class RecordingCache {
public:
    std::shared_ptr<const Recording> find(const FileVersion& version)
    {
        const std::lock_guard lock(m_mutex);
        const auto found = std::ranges::find(m_entries, version, &Entry::version);
        if (found == m_entries.end())
            return nullptr;
        m_entries.splice(m_entries.begin(), m_entries, found);
        return found->recording;
    }

    void keep(FileVersion version, std::shared_ptr<const Recording> recording)
    {
        const std::lock_guard lock(m_mutex);
        std::erase_if(m_entries, [&](const Entry& e) { return e.version.path == version.path; });
        m_entries.push_front({std::move(version), std::move(recording)});
        if (m_entries.size() > keptRecordingsPerKind)
            m_entries.pop_back();
    }

private:
    struct Entry {
        FileVersion version;
        std::shared_ptr<const Recording> recording;
    };
    std::mutex m_mutex;
    std::list<Entry> m_entries;
};

// Reads and prepares the recording of `name` through the cache; `read` gives the file's events.
template <class Recording, class Read>
std::shared_ptr<const Recording> load(RecordingCache<Recording>& cache, const std::filesystem::path& package,
                                      const std::optional<std::string>& name, Read&& read)
{
    static const auto empty = std::make_shared<const Recording>();
    if (!name)
        return empty;
    const auto path = resolvePackagePath(package, *name);
    if (!path) {
        AppLog::warning(LogCategory::exportRender, "Recorded events not read: %s (%{public}s)",
                        {*name, describe(path.error())});
        return empty;
    }
    // Taken before the read: a file that changes while it is read is read again next time.
    const auto version = versionOf(*path);
    if (version) {
        if (auto kept = cache.find(*version))
            return kept;
    }
    auto events = read(*path);
    if (!events) {
        AppLog::warning(LogCategory::exportRender, "Recorded events not read: %s (%{public}s)",
                        {*name, events.error().description()});
        return empty;
    }
    auto recording = std::make_shared<const Recording>(std::move(*events));
    if (version)
        cache.keep(*version, recording);
    return recording;
}

} // namespace

namespace {

std::vector<CursorEvent> allButMoves(std::span<const CursorEvent> events)
{
    std::vector<CursorEvent> kept;
    std::ranges::copy_if(events, std::back_inserter(kept), [](const CursorEvent& e) { return e.event != CursorEventKind::move; });
    return kept;
}

} // namespace

PointerRecording::PointerRecording(std::vector<CursorEvent> events)
    : m_clicks(allButMoves(events))
    , m_smoother(std::move(events))
    , m_scan(m_clicks)
{
}

KeyRecording::KeyRecording(std::vector<KeyboardEvent> presses)
    : m_events(std::move(presses))
    , m_timeline(m_events)
{
}

std::shared_ptr<const PointerRecording> loadPointerRecording(const std::filesystem::path& package,
                                                             const std::optional<std::string>& name)
{
    static RecordingCache<PointerRecording> cache;
    return load(cache, package, name, [](const std::filesystem::path& file) { return readCursorEventsFile(file); });
}

std::shared_ptr<const KeyRecording> loadKeyRecording(const std::filesystem::path& package,
                                                     const std::optional<std::string>& name)
{
    static RecordingCache<KeyRecording> cache;
    return load(cache, package, name, [](const std::filesystem::path& file) { return readKeyboardEventsFile(file); });
}

std::optional<ReadableVideoExtent> loadReadableVideoExtent(const std::filesystem::path& file)
{
    static RecordingCache<ReadableVideoExtent> cache;
    // The editor and its stage ask as a project opens: the second waits for the first's reading.
    static std::mutex reading;
    const std::lock_guard lock(reading);
    const auto version = versionOf(file);
    if (!version)
        return std::nullopt;
    if (const auto kept = cache.find(*version))
        return *kept;
    const auto extent = readableVideoExtent(file);
    if (!extent) {
        AppLog::warning(LogCategory::exportRender, "The screen recording's pictures weren't read: %{public}s",
                        {std::string(mediaErrorDescription(extent.error()))});
        return std::nullopt;
    }
    if (extent->cutShort)
        AppLog::warning(LogCategory::exportRender, "The screen recording's pictures end early, at %{public}s s",
                        {std::to_string(extent->end.seconds())});
    cache.keep(*version, std::make_shared<const ReadableVideoExtent>(*extent));
    return *extent;
}

} // namespace pal

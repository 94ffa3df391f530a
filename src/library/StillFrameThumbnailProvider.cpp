#include "library/StillFrameThumbnailProvider.h"

#include "features/decorations/background/StillFrame.h"
#include "platform/image/ImageDecoder.h"
#include "platform/system/Paths.h"
#include "project/AtomicFile.h"
#include "ui/tokens/Theme.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QPainter>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <vector>

namespace pal {
namespace fs = std::filesystem;

namespace {

// Bumped whenever the way pictures are made changes, so older files are never handed out.
constexpr char cacheFormatVersion[] = "1";
constexpr int jpegQuality = 88;

void hashText(QCryptographicHash& hash, const std::string& text)
{
    hash.addData(QByteArrayView(text.data(), qsizetype(text.size() + 1))); // with its terminator
}

QString cacheKey(const ProjectThumbnailRequest& request)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hashText(hash, cacheFormatVersion);
    hashText(hash, standardizedPath(request.packageURL).string());
    hashText(hash, std::to_string(request.modifiedAt.time_since_epoch().count()));
    hashText(hash, request.thumbnailURL ? request.thumbnailURL->string() : std::string());
    hashText(hash, request.screenURL ? request.screenURL->string() : std::string());
    hashText(hash, std::to_string(std::bit_cast<std::uint64_t>(request.thumbnailTime)));
    hashText(hash, std::to_string(request.maxPixelSize));
    return QString::fromLatin1(hash.result().toHex());
}

// The card draws pictures over its dark picture background, so a picture is kept flattened on
// it, which lets the cache keep small JPEG files.
std::optional<QByteArray> encodedForCache(const QImage& image)
{
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Theme::windowBackground());
    {
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!flat.save(&buffer, "JPG", jpegQuality))
        return std::nullopt;
    return bytes;
}

// Marks a cache file as just used, for trimming.
void touch(const fs::path& file)
{
    ::utimensat(AT_FDCWD, file.c_str(), nullptr, 0);
}

} // namespace

ProjectThumbnailRequest ProjectThumbnailRequest::forSummary(const ProjectSummary& summary, int maxPixelSize)
{
    return {summary.packageURL, summary.thumbnailURL, summary.screenURL, summary.thumbnailTime, summary.modifiedAt,
            maxPixelSize};
}

fs::path StillFrameThumbnailProvider::standardCacheFolder()
{
    return fs::path(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation).toStdString()) / "pallastrome"
           / "project-thumbnails";
}

StillFrameThumbnailProvider::StillFrameThumbnailProvider(fs::path cacheFolder, Limits limits)
    : m_cacheFolder(std::move(cacheFolder)), m_limits(limits), m_memory(limits.memoryBytes)
{
    m_workers.setMaxThreadCount(std::max(1, limits.workerCount));
    m_workers.setObjectName(QStringLiteral("project-thumbnails"));
    m_workers.start([this] { trimDiskCache(); }, -1);
}

StillFrameThumbnailProvider::~StillFrameThumbnailProvider()
{
    m_workers.clear();
    m_workers.waitForDone();
}

fs::path StillFrameThumbnailProvider::cacheFile(const ProjectThumbnailRequest& request) const
{
    return m_cacheFolder / (cacheKey(request).toStdString() + ".jpg");
}

std::optional<QImage> StillFrameThumbnailProvider::cachedThumbnail(const ProjectThumbnailRequest& request)
{
    return m_memory.find(cacheKey(request));
}

QFuture<std::optional<QImage>> StillFrameThumbnailProvider::thumbnail(const ProjectThumbnailRequest& request,
                                                                      std::stop_token stop)
{
    if (auto kept = cachedThumbnail(request))
        return QtFuture::makeReadyFuture(std::optional<QImage>(std::move(*kept)));
    return QtConcurrent::run(&m_workers, [this, request, stop] { return make(request, stop); });
}

std::optional<QImage> StillFrameThumbnailProvider::make(const ProjectThumbnailRequest& request,
                                                        const std::stop_token& stop) const
{
    if (stop.stop_requested())
        return std::nullopt;
    const QString key = cacheKey(request);
    const fs::path file = cacheFile(request);
    const QString filePath = QString::fromStdString(file.string());

    if (auto kept = decodeImage(filePath)) {
        touch(file);
        m_memory.insert(key, *kept);
        return *kept;
    }

    std::optional<QImage> picture;
    if (request.thumbnailURL) {
        if (auto decoded = decodeImage(QString::fromStdString(request.thumbnailURL->string()), {request.maxPixelSize}))
            picture = std::move(*decoded);
    }
    if (!picture && request.screenURL && !stop.stop_requested())
        picture = grabStillFrame(*request.screenURL, request.thumbnailTime, stop, request.maxPixelSize);
    if (!picture || picture->isNull())
        return std::nullopt;

    if (const auto bytes = encodedForCache(*picture)) {
        std::error_code ec;
        fs::create_directories(m_cacheFolder, ec);
        fs::permissions(m_cacheFolder, fs::perms::owner_all, ec); // pictures of the user's screen
        (void)writeFileAtomically(file, std::string_view(bytes->constData(), std::size_t(bytes->size())), 0600);
    }
    m_memory.insert(key, *picture);
    return picture;
}

void StillFrameThumbnailProvider::trimDiskCache() const
{
    const std::scoped_lock guard(m_trimLock);
    struct Entry {
        fs::path path;
        fs::file_time_type used;
        std::uintmax_t size = 0;
    };
    std::vector<Entry> entries;
    std::uintmax_t total = 0;
    std::error_code ec;
    for (fs::directory_iterator it(m_cacheFolder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec))
            continue;
        Entry entry{it->path(), it->last_write_time(ec), it->file_size(ec)};
        if (ec)
            continue;
        total += entry.size;
        entries.push_back(std::move(entry));
    }
    if (total <= m_limits.diskBytes)
        return;
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.used < b.used; });
    for (const Entry& entry : entries) {
        if (total <= m_limits.diskBytes)
            break;
        // A file someone else removed meanwhile is gone all the same.
        if (fs::remove(entry.path, ec) || !ec)
            total -= entry.size;
    }
}

} // namespace pal

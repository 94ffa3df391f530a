#include "features/decorations/wallpaper/SystemWallpaperLibrary.h"

#include "platform/image/ImageDecoder.h"
#include "platform/system/Paths.h"
#include "project/AtomicFile.h"

#include <QCryptographicHash>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringList>
#include <QUrl>

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <set>
#include <system_error>

namespace pal {

namespace {

constexpr std::array<std::string_view, 7> imageExtensions = {"heic", "heif", "jpg", "jpeg", "png", "tif", "tiff"};
constexpr int minimumLongSide = 1920;
constexpr std::string_view assetDataFolder = "AssetData/";
// Deflate's best case: a 258-byte match in a little over two bits, 1032 bytes out of each byte in,
// plus the few bytes of a stream's end.
constexpr std::size_t maxDeflateExpansion = 1032;
constexpr std::size_t deflateStreamOverheadBytes = 64;
constexpr std::size_t initialInflateBytes = 64 * 1024;

bool isImageExtension(const std::string& extension)
{
    return std::ranges::find(imageExtensions, extension) != imageExtensions.end();
}

// Case- and accent-insensitive, the same in every locale: "Über" and "uber" are one name.
QString foldedName(const std::string& name)
{
    const auto decomposed = QString::fromStdString(name).normalized(QString::NormalizationForm_D);
    QString kept;
    kept.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (!c.isMark())
            kept.append(c);
    return kept.toCaseFolded();
}

std::filesystem::path standardized(const std::filesystem::path& path)
{
    std::error_code error;
    auto absolute = std::filesystem::absolute(path, error);
    auto normal = (error ? path : absolute).lexically_normal();
    auto text = normal.string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

// The picture's path below the root, or none when it does not lie below it.
std::optional<std::string> relativeBelow(const std::filesystem::path& root, const std::filesystem::path& picture)
{
    const auto rootText = standardized(root).string() + "/";
    const auto pictureText = standardized(picture).string();
    if (pictureText.size() <= rootText.size() || pictureText.compare(0, rootText.size(), rootText) != 0)
        return std::nullopt;
    return pictureText.substr(rootText.size());
}

std::optional<std::pair<int, int>> pixelSize(const std::filesystem::path& file)
{
    const auto size = readImageSize(QString::fromStdString(file.string()));
    if (!size || size->width() <= 0 || size->height() <= 0)
        return std::nullopt;
    return std::pair{size->width(), size->height()};
}

bool isRegularFile(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// "/usr/local/share" becomes "usr-local-share": a root id that never holds a "/".
std::string folderSlug(const std::filesystem::path& folder)
{
    std::string slug;
    for (const auto& part : standardized(folder).relative_path()) {
        if (!slug.empty())
            slug += '-';
        slug += part.string();
    }
    return slug.empty() ? "root" : slug;
}

std::uint16_t read16(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return std::uint16_t(bytes[at] | (bytes[at + 1] << 8));
}

std::uint32_t read32(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return std::uint32_t(bytes[at]) | (std::uint32_t(bytes[at + 1]) << 8) | (std::uint32_t(bytes[at + 2]) << 16) |
           (std::uint32_t(bytes[at + 3]) << 24);
}

WallpaperDownloadFailure failure(WallpaperDownloadError error, QString detail = {})
{
    return {error, std::move(detail)};
}

} // namespace

QString describe(const WallpaperDownloadFailure& failure)
{
    switch (failure.error) {
    case WallpaperDownloadError::unavailable:
        return QStringLiteral("This wallpaper is not available for download.");
    case WallpaperDownloadError::invalidResponse:
        return QStringLiteral("The wallpaper download couldn't be completed.");
    case WallpaperDownloadError::invalidArchive:
        return QStringLiteral("The downloaded wallpaper package was invalid.");
    case WallpaperDownloadError::unsupportedArchive:
        return QStringLiteral("The downloaded wallpaper package used an unsupported format.");
    case WallpaperDownloadError::transportFailed:
    case WallpaperDownloadError::fileSystemFailed:
        return failure.detail;
    }
    return failure.detail;
}

std::vector<std::string> hexComponents(std::span<const std::uint8_t> digest)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::vector<std::string> parts;
    parts.reserve(digest.size());
    for (const auto byte : digest)
        parts.push_back({digits[byte >> 4], digits[byte & 0xF]});
    return parts;
}

SystemWallpaperLibrary::SystemWallpaperLibrary(std::vector<WallpaperRoot> roots,
                                               std::shared_ptr<const WallpaperCatalogProvider> provider,
                                               std::filesystem::path downloadFolder)
    : m_roots(std::move(roots))
    , m_provider(provider ? std::move(provider) : std::make_shared<NoWallpaperCatalog>())
    , m_downloadFolder(std::move(downloadFolder))
{
}

const SystemWallpaperLibrary& SystemWallpaperLibrary::shared()
{
    static const SystemWallpaperLibrary library = [] {
        auto base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        if (base.isEmpty())
            base = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
        return SystemWallpaperLibrary(standardRoots(), std::make_shared<NoWallpaperCatalog>(),
                                      std::filesystem::path(base.toStdString()) / "Pallastrome" / "Wallpapers");
    }();
    return library;
}

std::vector<WallpaperRoot> SystemWallpaperLibrary::standardRoots()
{
    const auto home = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString();
    std::vector<WallpaperRoot> roots;
    std::set<std::filesystem::path> seen;
    for (const auto& dir : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        const auto folder = standardized(dir.toStdString());
        const auto prefix = (!home.empty() && folder == standardized(home)) ? std::string("user") : folderSlug(folder);
        for (const char* sub : {"backgrounds", "wallpapers"}) {
            if (seen.insert(folder / sub).second)
                roots.push_back({prefix + "-" + sub, folder / sub});
        }
    }
    return roots;
}

const std::map<std::string, WallpaperDownload>& SystemWallpaperLibrary::catalog() const
{
    std::call_once(m_catalogOnce, [this] { m_catalog = m_provider->catalog(); });
    return m_catalog;
}

std::optional<SystemWallpaper> SystemWallpaperLibrary::localEntry(const std::filesystem::path& picture,
                                                                  const WallpaperRoot& root) const
{
    if (!isImageExtension(lowercaseExtension(picture)))
        return std::nullopt;
    const auto relative = relativeBelow(root.folder, picture);
    if (!relative)
        return std::nullopt;
    const auto size = pixelSize(picture);
    if (!size || std::max(size->first, size->second) < minimumLongSide)
        return std::nullopt;
    return SystemWallpaper{root.id + "/" + *relative, picture.stem().string(), picture, size->first, size->second,
                           std::nullopt};
}

std::optional<SystemWallpaper> SystemWallpaperLibrary::assetEntry(const WallpaperAssetDescriptor& descriptor) const
{
    if (descriptor.assetID.empty() || !isRegularFile(descriptor.thumbnail))
        return std::nullopt;
    std::optional<WallpaperDownload> download;
    if (const auto found = catalog().find(descriptor.assetID); found != catalog().end())
        download = found->second;
    return SystemWallpaper{std::string(mobileAssetPrefix) + descriptor.assetID, descriptor.name, descriptor.thumbnail,
                           descriptor.width, descriptor.height, download};
}

std::vector<SystemWallpaper> SystemWallpaperLibrary::loadWallpapers() const
{
    std::vector<SystemWallpaper> result;
    std::set<QString> seenNames;
    const auto add = [&](std::optional<SystemWallpaper> entry) {
        if (entry && seenNames.insert(foldedName(entry->name)).second)
            result.push_back(std::move(*entry));
    };

    for (const auto& item : m_provider->featured()) {
        if (const auto* descriptor = std::get_if<WallpaperAssetDescriptor>(&item)) {
            add(assetEntry(*descriptor));
            continue;
        }
        const auto& picture = std::get<std::filesystem::path>(item);
        for (const auto& root : m_roots) {
            if (relativeBelow(root.folder, picture)) {
                add(localEntry(picture, root));
                break;
            }
        }
    }

    for (const auto& root : m_roots) {
        std::error_code error;
        if (!std::filesystem::is_directory(root.folder, error))
            continue;
        std::filesystem::recursive_directory_iterator walk(
            root.folder, std::filesystem::directory_options::skip_permission_denied, error);
        for (const std::filesystem::recursive_directory_iterator end; !error && walk != end; walk.increment(error)) {
            const auto& path = walk->path();
            if (path.filename().string().starts_with('.')) {
                if (walk->is_directory(error))
                    walk.disable_recursion_pending();
                continue;
            }
            if (walk->is_regular_file(error))
                add(localEntry(path, root));
        }
    }
    return result;
}

std::optional<std::filesystem::path> SystemWallpaperLibrary::fileURL(std::string_view identifier) const
{
    if (identifier.starts_with(mobileAssetPrefix)) {
        auto cached = cacheURL(identifier);
        return isRegularFile(cached) ? std::optional(cached) : std::nullopt;
    }
    const auto slash = identifier.find('/');
    if (slash == std::string_view::npos)
        return std::nullopt;
    const auto rootID = identifier.substr(0, slash);
    const auto relative = identifier.substr(slash + 1);
    if (relative.empty() || relative.starts_with('/'))
        return std::nullopt;
    for (const auto& part : std::filesystem::path(relative))
        if (part == "..")
            return std::nullopt;
    const auto root = std::ranges::find(m_roots, rootID, &WallpaperRoot::id);
    if (root == m_roots.end())
        return std::nullopt;
    const auto candidate = standardized(standardized(root->folder) / std::filesystem::path(relative));
    if (!relativeBelow(root->folder, candidate) || !isRegularFile(candidate))
        return std::nullopt;
    return candidate;
}

std::optional<std::filesystem::path> SystemWallpaperLibrary::thumbnailURL(std::string_view identifier) const
{
    if (identifier.starts_with(mobileAssetPrefix)) {
        const auto descriptor = m_provider->descriptor(identifier.substr(mobileAssetPrefix.size()));
        return descriptor ? std::optional(descriptor->thumbnail) : std::nullopt;
    }
    return fileURL(identifier);
}

std::filesystem::path SystemWallpaperLibrary::cacheURL(std::string_view identifier) const
{
    const auto digest = QCryptographicHash::hash(QByteArray(identifier.data(), qsizetype(identifier.size())),
                                                 QCryptographicHash::Sha256);
    std::string name;
    for (const auto& part : hexComponents({reinterpret_cast<const std::uint8_t*>(digest.data()), std::size_t(digest.size())}))
        name += part;
    return m_downloadFolder / name;
}

std::expected<std::filesystem::path, WallpaperDownloadFailure>
SystemWallpaperLibrary::download(const SystemWallpaper& wallpaper, WallpaperFetcher& fetcher) const
{
    if (auto local = fileURL(wallpaper.id))
        return *local;
    // A picture the catalog gives no digest for can't be checked, so it is never fetched.
    if (!wallpaper.download || !wallpaper.download->sha1)
        return std::unexpected(failure(WallpaperDownloadError::unavailable));

    // The address comes from a catalog file: only secure web addresses are fetched.
    const QUrl url(QString::fromStdString(wallpaper.download->url), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != "https" || url.host().isEmpty())
        return std::unexpected(failure(WallpaperDownloadError::invalidResponse));

    auto response = fetcher.get(wallpaper.download->url);
    if (!response)
        return std::unexpected(failure(WallpaperDownloadError::transportFailed, response.error()));
    if (response->statusCode < 200 || response->statusCode > 299)
        return std::unexpected(failure(WallpaperDownloadError::invalidResponse));
    if (std::size_t(response->body.size()) > maxWallpaperArchiveBytes)
        return std::unexpected(failure(WallpaperDownloadError::invalidArchive));

    const std::span archive(reinterpret_cast<const std::uint8_t*>(response->body.constData()),
                            std::size_t(response->body.size()));
    const auto& expected = *wallpaper.download->sha1;
    const auto digest = QCryptographicHash::hash(response->body, QCryptographicHash::Sha1);
    if (std::size_t(digest.size()) != expected.size() ||
        !std::equal(expected.begin(), expected.end(), reinterpret_cast<const std::uint8_t*>(digest.constData())))
        return std::unexpected(failure(WallpaperDownloadError::invalidArchive));

    auto picture = extractWallpaperImage(archive);
    if (!picture)
        return std::unexpected(failure(picture.error()));

    const auto destination = cacheURL(wallpaper.id);
    std::error_code error;
    std::filesystem::create_directories(destination.parent_path(), error);
    if (error)
        return std::unexpected(failure(WallpaperDownloadError::fileSystemFailed, QString::fromStdString(error.message())));
    if (auto written = writeFileAtomically(destination, std::string_view(picture->constData(), std::size_t(picture->size())));
        !written)
        return std::unexpected(
            failure(WallpaperDownloadError::fileSystemFailed, QString::fromStdString(written.error().message())));
    return destination;
}

std::expected<QByteArray, WallpaperDownloadError> extractWallpaperImage(std::span<const std::uint8_t> archive)
{
    constexpr std::uint32_t localHeaderSignature = 0x04034B50;
    constexpr std::size_t headerSize = 30;
    std::size_t offset = 0;
    while (true) {
        if (archive.size() < headerSize || offset > archive.size() - headerSize)
            return std::unexpected(WallpaperDownloadError::invalidArchive);
        if (read32(archive, offset) != localHeaderSignature || (read16(archive, offset + 6) & 0x0008) != 0)
            return std::unexpected(WallpaperDownloadError::invalidArchive);
        const auto method = read16(archive, offset + 8);
        const std::size_t compressedSize = read32(archive, offset + 18);
        const std::size_t uncompressedSize = read32(archive, offset + 22);
        const std::size_t nameLength = read16(archive, offset + 26);
        const std::size_t extraLength = read16(archive, offset + 28);
        const auto nameStart = offset + headerSize;
        const auto dataStart = nameStart + nameLength + extraLength;
        const auto dataEnd = dataStart + compressedSize;
        if (archive.size() < dataEnd)
            return std::unexpected(WallpaperDownloadError::invalidArchive);

        const auto nameBytes = archive.subspan(nameStart, nameLength);
        const QByteArray rawName(reinterpret_cast<const char*>(nameBytes.data()), qsizetype(nameBytes.size()));
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString name = decoder.decode(rawName);
        if (decoder.hasError())
            return std::unexpected(WallpaperDownloadError::invalidArchive);

        const auto utf8 = name.toStdString();
        if (utf8.starts_with(assetDataFolder) && isImageExtension(lowercaseExtension(utf8))) {
            const auto data = archive.subspan(dataStart, compressedSize);
            switch (method) {
            case 8:
                return inflateRaw(data, uncompressedSize);
            case 0:
                if (data.size() != uncompressedSize)
                    return std::unexpected(WallpaperDownloadError::invalidArchive);
                return QByteArray(reinterpret_cast<const char*>(data.data()), qsizetype(data.size()));
            default:
                return std::unexpected(WallpaperDownloadError::unsupportedArchive);
            }
        }
        offset = dataEnd;
    }
}

std::expected<QByteArray, WallpaperDownloadError> inflateRaw(std::span<const std::uint8_t> deflated,
                                                             std::size_t expectedSize)
{
    if (deflated.empty() || expectedSize < 1 || expectedSize > maxWallpaperPictureBytes ||
        deflated.size() > std::numeric_limits<uInt>::max())
        return std::unexpected(WallpaperDownloadError::invalidArchive);
    // Deflate can't make more than about 1032 bytes of each byte it is given: a declared size
    // beyond that is a lie, refused before anything is allocated for it.
    if (expectedSize > deflated.size() * maxDeflateExpansion + deflateStreamOverheadBytes)
        return std::unexpected(WallpaperDownloadError::invalidArchive);
    z_stream stream{};
    stream.next_in = const_cast<Bytef*>(deflated.data());
    stream.avail_in = uInt(deflated.size());
    if (inflateInit2(&stream, -15) != Z_OK)
        return std::unexpected(WallpaperDownloadError::invalidArchive);
    // The output grows as it arrives, so memory follows what the data really holds, not what the
    // header says it will.
    QByteArray output;
    std::size_t produced = 0;
    int status = Z_OK;
    while (status == Z_OK) {
        if (produced == std::size_t(output.size())) {
            if (produced == expectedSize + 1)
                break; // more than declared
            const std::size_t grown = std::min(std::max<std::size_t>(produced * 2, initialInflateBytes), expectedSize + 1);
            output.resize(qsizetype(grown));
        }
        stream.next_out = reinterpret_cast<Bytef*>(output.data() + produced);
        stream.avail_out = uInt(std::size_t(output.size()) - produced);
        status = inflate(&stream, Z_NO_FLUSH);
        produced = std::size_t(output.size()) - stream.avail_out;
        if (status == Z_BUF_ERROR && stream.avail_out == 0)
            status = Z_OK; // only room was missing
    }
    inflateEnd(&stream);
    if (status != Z_STREAM_END || produced != expectedSize)
        return std::unexpected(WallpaperDownloadError::invalidArchive);
    output.resize(qsizetype(produced));
    return output;
}

} // namespace pal

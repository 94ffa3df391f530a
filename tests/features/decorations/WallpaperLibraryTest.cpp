#include "features/decorations/wallpaper/NetworkWallpaperFetcher.h"
#include "features/decorations/wallpaper/SystemWallpaperLibrary.h"
#include "features/decorations/wallpaper/WallpaperFavoritesStore.h"

#include <QCryptographicHash>
#include <QImage>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include "support/ChildProcess.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <random>

namespace pal {
namespace {

namespace fs = std::filesystem;

void writePicture(const fs::path& path, int width, int height, const char* format = "PNG")
{
    fs::create_directories(path.parent_path());
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(QString::fromStdString(path.string()), format));
}

void writeText(const fs::path& path, std::string_view text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

class FakeCatalog final : public WallpaperCatalogProvider {
public:
    std::vector<FeaturedItem> items;
    std::map<std::string, WallpaperDownload> downloads;
    std::vector<FeaturedItem> featured() const override { return items; }
    std::map<std::string, WallpaperDownload> catalog() const override { return downloads; }
    std::optional<WallpaperAssetDescriptor> descriptor(std::string_view assetID) const override
    {
        for (const auto& item : items)
            if (const auto* d = std::get_if<WallpaperAssetDescriptor>(&item); d && d->assetID == assetID)
                return *d;
        return std::nullopt;
    }
};

class WallpaperLibraryTest : public ::testing::Test {
protected:
    fs::path base() const { return fs::path(temp.path().toStdString()); }
    SystemWallpaperLibrary library(std::shared_ptr<const WallpaperCatalogProvider> provider = nullptr) const
    {
        return SystemWallpaperLibrary({{"first", base() / "first"}, {"missing", base() / "missing"}, {"second", base() / "second"}},
                                      std::move(provider), base() / "downloads");
    }
    QTemporaryDir temp;
};

TEST_F(WallpaperLibraryTest, ListsLargePicturesInRootOrderOnceByFoldedName)
{
    writePicture(base() / "first/wide.png", 1920, 1080);
    writePicture(base() / "first/nested/tall.png", 1080, 1920);
    writePicture(base() / "first/small.png", 1919, 1079);
    writeText(base() / "first/broken.jpg", "not a picture");
    writeText(base() / "first/notes.txt", "hello");
    writePicture(base() / "first/.hidden/secret.png", 1920, 1080);
    writePicture(base() / "first/.dot.png", 1920, 1080);
    writePicture(base() / "first/Über.jpg", 2560, 1440, "JPEG");
    writePicture(base() / "second/uber.JPG", 3840, 2160, "JPEG");
    writePicture(base() / "second/Other.PNG", 2000, 2000);

    std::map<std::string, SystemWallpaper> byID;
    std::vector<std::string> order;
    for (auto& wallpaper : library().loadWallpapers()) {
        order.push_back(wallpaper.id);
        byID[wallpaper.id] = wallpaper;
    }
    std::vector<std::string> firstRoot(order.begin(), order.end() - 1);
    std::ranges::sort(firstRoot);
    EXPECT_EQ(firstRoot, (std::vector<std::string>{"first/nested/tall.png", "first/wide.png", "first/Über.jpg"}));
    EXPECT_EQ(order.back(), "second/Other.PNG");
    EXPECT_EQ(byID["first/nested/tall.png"].name, "tall");
    EXPECT_EQ(byID["first/nested/tall.png"].pixelWidth, 1080);
    EXPECT_EQ(byID["first/nested/tall.png"].pixelHeight, 1920);
    EXPECT_EQ(byID["first/Über.jpg"].thumbnailURL, base() / "first/Über.jpg");
    EXPECT_FALSE(byID["first/Über.jpg"].download.has_value());
}

TEST_F(WallpaperLibraryTest, IdentifiersResolveOnlyToExistingFilesInsideTheirRoot)
{
    writePicture(base() / "first/a/pic.png", 1920, 1080);
    writePicture(base() / "second/pic.png", 1920, 1080);
    writeText(base() / "outside.png", "x");
    const auto lib = library();
    EXPECT_EQ(lib.fileURL("first/a/pic.png"), base() / "first/a/pic.png");
    EXPECT_EQ(lib.thumbnailURL("first/a/pic.png"), base() / "first/a/pic.png");
    EXPECT_EQ(lib.fileURL("first/a/./pic.png"), base() / "first/a/pic.png");
    for (const char* refused : {"pic.png", "first/", "first//a/pic.png", "first/../outside.png",
                                "first/a/../../second/pic.png", "third/pic.png", "first/a", "first/a/none.png",
                                "apple-mobileasset/unknown"}) {
        EXPECT_EQ(lib.fileURL(refused), std::nullopt) << refused;
    }
    fs::remove(base() / "first/a/pic.png");
    EXPECT_EQ(lib.fileURL("first/a/pic.png"), std::nullopt);
}

TEST_F(WallpaperLibraryTest, FeaturedItemsComeFirstAndCatalogPicturesCarryTheirDownload)
{
    writePicture(base() / "first/featured.png", 1920, 1200);
    writePicture(base() / "first/plain.png", 1920, 1200);
    writePicture(base() / "thumbs/sky.png", 64, 36);
    auto catalog = std::make_shared<FakeCatalog>();
    catalog->items = {
        fs::path(base() / "first/featured.png"),
        WallpaperAssetDescriptor{"Sky", "SKY-1", base() / "thumbs/sky.png", 6016, 6016},
        WallpaperAssetDescriptor{"Sea", "SEA-1", base() / "thumbs/missing.png", 5000, 3000},
        WallpaperAssetDescriptor{"Hills", "HILLS-1", base() / "thumbs/sky.png", 6016, 6016},
    };
    catalog->downloads["SKY-1"] = {"https://example.invalid/sky.zip", std::nullopt};
    const auto lib = library(catalog);
    const auto listed = lib.loadWallpapers();
    ASSERT_EQ(listed.size(), 4u);
    EXPECT_EQ(listed[0].id, "first/featured.png");
    EXPECT_EQ(listed[1].id, "apple-mobileasset/SKY-1");
    ASSERT_TRUE(listed[1].download.has_value());
    EXPECT_EQ(listed[1].download->url, "https://example.invalid/sky.zip");
    EXPECT_EQ(listed[2].id, "apple-mobileasset/HILLS-1");
    EXPECT_FALSE(listed[2].download.has_value());
    EXPECT_EQ(listed[3].id, "first/plain.png");
    EXPECT_EQ(lib.thumbnailURL("apple-mobileasset/SKY-1"), base() / "thumbs/sky.png");
    EXPECT_EQ(lib.fileURL("apple-mobileasset/SKY-1"), std::nullopt);
}

TEST(WallpaperLibrary, CacheNamesAreTheSha256OfTheIdentifierInLowerCaseHex)
{
    const SystemWallpaperLibrary lib({}, nullptr, "/tmp/cache");
    EXPECT_EQ(lib.cacheURL("abc"), fs::path("/tmp/cache/ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    const std::uint8_t digest[] = {0x00, 0x0f, 0xa0, 0xff};
    EXPECT_EQ(hexComponents(digest), (std::vector<std::string>{"00", "0f", "a0", "ff"}));
}

TEST(WallpaperLibrary, StandardRootsAreTheBackgroundAndWallpaperFoldersOfEveryDataFolder)
{
    qputenv("XDG_DATA_HOME", "/home/someone/.local/share");
    qputenv("XDG_DATA_DIRS", "/usr/local/share/:/usr/share");
    const auto roots = SystemWallpaperLibrary::standardRoots();
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("XDG_DATA_DIRS");
    std::vector<std::pair<std::string, std::string>> got;
    for (const auto& root : roots)
        got.emplace_back(root.id, root.folder.string());
    EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{
                       {"user-backgrounds", "/home/someone/.local/share/backgrounds"},
                       {"user-wallpapers", "/home/someone/.local/share/wallpapers"},
                       {"usr-local-share-backgrounds", "/usr/local/share/backgrounds"},
                       {"usr-local-share-wallpapers", "/usr/local/share/wallpapers"},
                       {"usr-share-backgrounds", "/usr/share/backgrounds"},
                       {"usr-share-wallpapers", "/usr/share/wallpapers"},
                   }));
}

// ZIP archives built entry by entry, with the fields the reader looks at under the test's control.
struct ZipEntry {
    std::string name;
    std::string data;
    int method = 0;
    std::uint16_t flags = 0;
    int declaredSizeOffset = 0; // added to the true uncompressed size
};

std::string deflateRaw(std::string_view data)
{
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, uLong(data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::string zip(const std::vector<ZipEntry>& entries)
{
    std::string out;
    const auto put16 = [&](unsigned v) { out += char(v & 0xFF); out += char((v >> 8) & 0xFF); };
    const auto put32 = [&](std::uint32_t v) { put16(v & 0xFFFF); put16(v >> 16); };
    for (const auto& entry : entries) {
        const auto payload = entry.method == 8 ? deflateRaw(entry.data) : entry.data;
        put32(0x04034B50);
        put16(20);
        put16(entry.flags);
        put16(unsigned(entry.method));
        put16(0);
        put16(0);
        put32(0);
        put32(std::uint32_t(payload.size()));
        put32(std::uint32_t(int(entry.data.size()) + entry.declaredSizeOffset));
        put16(unsigned(entry.name.size()));
        put16(3);
        out += entry.name;
        out += "xyz";
        out += payload;
    }
    return out;
}

std::span<const std::uint8_t> bytes(const std::string& text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

const std::string picture(4000, 'p');

TEST(WallpaperArchive, TakesTheFirstPictureUnderAssetDataOrSaysWhyNot)
{
    struct Case {
        const char* what;
        std::vector<ZipEntry> entries;
        std::optional<WallpaperDownloadError> error;
    };
    const std::vector<Case> cases = {
        {"stored", {{"AssetData/a.heic", picture}}, std::nullopt},
        {"deflated", {{"AssetData/a.jpg", picture, 8}}, std::nullopt},
        {"a property list, then an upper-case picture", {{"AssetData/Info.plist", "<plist/>"}, {"AssetData/b.HEIC", picture, 8}}, std::nullopt},
        {"an unsupported method on a skipped entry", {{"AssetData/Info.plist", "x", 12}, {"AssetData/b.png", picture}}, std::nullopt},
        {"a data descriptor before the picture", {{"AssetData/Info.plist", "x", 0, 0x0008}, {"AssetData/b.png", picture}}, WallpaperDownloadError::invalidArchive},
        {"an unsupported method on the picture", {{"AssetData/a.heic", picture, 12}}, WallpaperDownloadError::unsupportedArchive},
        {"a picture outside AssetData only", {{"Other/a.heic", picture}}, WallpaperDownloadError::invalidArchive},
        {"deflated, declared one byte short", {{"AssetData/a.jpg", picture, 8, 0, -1}}, WallpaperDownloadError::invalidArchive},
        {"deflated, declared one byte long", {{"AssetData/a.jpg", picture, 8, 0, +1}}, WallpaperDownloadError::invalidArchive},
        {"stored, declared one byte long", {{"AssetData/a.jpg", picture, 0, 0, +1}}, WallpaperDownloadError::invalidArchive},
        {"a name that is not UTF-8", {{"AssetData/\xff.png", picture}}, WallpaperDownloadError::invalidArchive},
        {"no entries at all", {}, WallpaperDownloadError::invalidArchive},
    };
    for (const auto& c : cases) {
        const auto archive = zip(c.entries);
        const auto result = extractWallpaperImage(bytes(archive));
        if (c.error) {
            EXPECT_EQ(result, std::unexpected(*c.error)) << c.what;
        } else {
            ASSERT_TRUE(result.has_value()) << c.what;
            EXPECT_EQ(result->toStdString(), picture) << c.what;
        }
    }
    const auto whole = zip({{"AssetData/a.heic", picture}});
    EXPECT_EQ(extractWallpaperImage(bytes(whole.substr(0, whole.size() - 1))), std::unexpected(WallpaperDownloadError::invalidArchive));
    EXPECT_EQ(inflateRaw({}, 10), std::unexpected(WallpaperDownloadError::invalidArchive));
    EXPECT_EQ(inflateRaw(bytes(deflateRaw("")), 0), std::unexpected(WallpaperDownloadError::invalidArchive));
}

TEST(WallpaperArchive, ADeclaredSizeDeflateCannotReachIsRefusedBeforeMemoryIsTakenForIt)
{
    // A tiny archive declaring a picture of 240 MB: refused in a process that has no room for such
    // a picture, so taking the memory first would end it.
    const auto small = zip({{"AssetData/a.jpg", picture, 8, 0, (240 << 20) - int(picture.size())}});
    ASSERT_LT(small.size(), 200u);
    EXPECT_TRUE(test::passesInChildProcess(
        [] {
            std::ifstream statm("/proc/self/statm");
            std::uint64_t pages = 0;
            statm >> pages;
            const rlim_t room = rlim_t(pages * std::uint64_t(::sysconf(_SC_PAGESIZE)) + (64u << 20));
            const rlimit limit{room, room};
            return ::setrlimit(RLIMIT_AS, &limit) == 0;
        },
        [&] { return extractWallpaperImage(bytes(small)) == std::unexpected(WallpaperDownloadError::invalidArchive); }));

    // Data that inflates far but within what deflate can do is still taken whole.
    const std::string zeros(4 << 20, '\0');
    const auto dense = zip({{"AssetData/a.png", zeros, 8}});
    ASSERT_LT(dense.size(), zeros.size() / 900);
    const auto inflated = extractWallpaperImage(bytes(dense));
    ASSERT_TRUE(inflated.has_value());
    EXPECT_EQ(inflated->toStdString(), zeros);
}

TEST(WallpaperArchive, SurvivesMutatedArchives)
{
    const auto seed = zip({{"AssetData/Info.plist", "<plist/>", 8}, {"AssetData/b.HEIC", picture, 8}});
    std::mt19937 random(20261213);
    int accepted = 0;
    for (int round = 0; round < 20000; ++round) {
        auto mutated = seed;
        const int edits = 1 + int(random() % 8);
        for (int i = 0; i < edits; ++i) {
            const auto at = random() % mutated.size();
            switch (random() % 4) {
            case 0: mutated[at] = char(random()); break;
            case 1: mutated.erase(at, 1 + random() % 16); break;
            case 2: mutated.insert(at, std::string(1 + random() % 4, char(random()))); break;
            case 3: mutated.resize(at); break;
            }
            if (mutated.empty())
                mutated = "P";
        }
        const auto result = extractWallpaperImage(bytes(mutated));
        if (result) {
            ++accepted;
            EXPECT_LE(std::size_t(result->size()), maxWallpaperPictureBytes);
        }
    }
    EXPECT_GT(accepted, 0);
}

// A certificate for 127.0.0.1 and its key, made for this run; the fetcher is told to trust it.
struct LoopbackCertificate {
    QByteArray certificatePem;
    QByteArray keyPem;
};

const LoopbackCertificate& loopbackCertificate()
{
    static const LoopbackCertificate made = [] {
        QTemporaryDir dir;
        const QString key = dir.filePath("key.pem");
        const QString certificate = dir.filePath("certificate.pem");
        QProcess openssl;
        openssl.start("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                                  "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                                  "-keyout", key, "-out", certificate});
        openssl.waitForFinished(60'000);
        QFile c(certificate), k(key);
        c.open(QIODevice::ReadOnly);
        k.open(QIODevice::ReadOnly);
        return LoopbackCertificate{c.readAll(), k.readAll()};
    }();
    return made;
}

// A loopback HTTPS server that answers every request with one fixed response.
class CannedServer {
public:
    CannedServer(int status, QByteArray body)
    {
        const LoopbackCertificate& made = loopbackCertificate();
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(QSslCertificate(made.certificatePem, QSsl::Pem));
        tls.setPrivateKey(QSslKey(made.keyPem, QSsl::Ec, QSsl::Pem));
        server.setSslConfiguration(tls);
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::pendingConnectionAvailable, [this, status, body] {
            while (auto* socket = server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, status, body] {
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    socket->write("HTTP/1.1 " + QByteArray::number(status) + " Status\r\nContent-Length: " +
                                  QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
                ++requests;
            }
        });
    }
    std::string url(const char* scheme = "https") const
    {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(server.serverPort()) + "/sky.zip";
    }
    QSslServer server;
    int requests = 0;
};

TEST_F(WallpaperLibraryTest, DownloadsOnlyOverHttpsAndKeepOnlyWhatTheCatalogDigestVouchesFor)
{
    const auto archive = zip({{"AssetData/Info.plist", "<plist/>"}, {"AssetData/sky.heic", picture, 8}});
    const QByteArray body = QByteArray::fromStdString(archive);
    const auto sha1Of = [](const QByteArray& bytes) {
        std::array<std::uint8_t, 20> digest{};
        const QByteArray hash = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
        std::copy(hash.begin(), hash.end(), digest.begin());
        return digest;
    };
    const auto rightDigest = sha1Of(body);
    const QByteArray garbage = "PK\3\4 garbage";
    auto wrongDigest = rightDigest;
    wrongDigest[19] ^= 1;

    struct Case {
        const char* what;
        int status;
        QByteArray body;
        std::optional<std::array<std::uint8_t, 20>> sha1;
        std::optional<WallpaperDownloadError> error;
        const char* scheme = "https";
        int requests = 1;
    };
    const std::vector<Case> cases = {
        {"a redirect", 300, body, rightDigest, WallpaperDownloadError::invalidResponse},
        {"not found", 404, body, rightDigest, WallpaperDownloadError::invalidResponse},
        {"an informational status", 199, body, rightDigest, WallpaperDownloadError::invalidResponse},
        {"a digest that doesn't match", 200, body, wrongDigest, WallpaperDownloadError::invalidArchive},
        {"a damaged archive", 200, garbage, sha1Of(garbage), WallpaperDownloadError::invalidArchive},
        {"no digest in the catalog", 200, body, std::nullopt, WallpaperDownloadError::unavailable, "https", 0},
        {"plain http", 200, body, rightDigest, WallpaperDownloadError::invalidResponse, "http", 0},
        {"a success status other than 200", 299, body, rightDigest, std::nullopt},
        {"the archive the catalog names", 200, body, rightDigest, std::nullopt},
    };
    NetworkWallpaperFetcher fetcher(std::chrono::minutes(5), maxWallpaperArchiveBytes, loopbackCertificate().certificatePem);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CannedServer server(c.status, c.body);
        const SystemWallpaper sky{"apple-mobileasset/SKY-" + std::to_string(c.status), "Sky", {}, 6016, 6016,
                                  WallpaperDownload{server.url(c.scheme), c.sha1}};
        const auto lib = library();
        const auto result = lib.download(sky, fetcher);
        EXPECT_EQ(server.requests, c.requests);
        if (c.error) {
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error().error, *c.error) << describe(result.error()).toStdString();
            EXPECT_EQ(lib.fileURL(sky.id), std::nullopt);
        } else {
            ASSERT_TRUE(result.has_value()) << describe(result.error()).toStdString();
            EXPECT_EQ(*result, lib.cacheURL(sky.id));
            EXPECT_EQ(lib.fileURL(sky.id), *result);
            std::ifstream in(*result, std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), picture);
            fs::remove(*result);
        }
        if (fs::exists(base() / "downloads")) {
            EXPECT_TRUE(fs::is_empty(base() / "downloads")) << "a temporary file was left";
        }
    }

    // The fetcher itself takes no plain web address, and trusts no certificate it wasn't told of.
    CannedServer server(200, body);
    EXPECT_FALSE(fetcher.get(server.url("http")).has_value());
    EXPECT_FALSE(NetworkWallpaperFetcher().get(server.url()).has_value());
    EXPECT_TRUE(fetcher.get(server.url()).has_value());
}

class CountingFetcher final : public WallpaperFetcher {
public:
    int calls = 0;
    std::expected<WallpaperFetchResponse, QString> get(const std::string&) override
    {
        ++calls;
        return std::unexpected(QStringLiteral("The network is down."));
    }
};

TEST_F(WallpaperLibraryTest, DownloadUsesTheLocalFileAndRefusesWhatCannotBeFetched)
{
    writePicture(base() / "first/local.png", 1920, 1080);
    const auto lib = library();
    CountingFetcher fetcher;
    const std::array<std::uint8_t, 20> digest{};
    const SystemWallpaper local{"first/local.png", "local", {}, 1920, 1080, WallpaperDownload{"https://example.invalid/x.zip", digest}};
    EXPECT_EQ(lib.download(local, fetcher), base() / "first/local.png");

    const SystemWallpaper absent{"apple-mobileasset/NONE", "None", {}, 1, 1, std::nullopt};
    const SystemWallpaper ftp{"apple-mobileasset/FTP", "Ftp", {}, 1, 1, WallpaperDownload{"file:///etc/passwd", digest}};
    const SystemWallpaper offline{"apple-mobileasset/OFF", "Off", {}, 1, 1, WallpaperDownload{"https://example.invalid/x.zip", digest}};
    EXPECT_EQ(lib.download(absent, fetcher).error().error, WallpaperDownloadError::unavailable);
    EXPECT_EQ(lib.download(ftp, fetcher).error().error, WallpaperDownloadError::invalidResponse);
    EXPECT_EQ(fetcher.calls, 0);
    const auto failed = lib.download(offline, fetcher);
    EXPECT_EQ(failed.error().error, WallpaperDownloadError::transportFailed);
    EXPECT_EQ(describe(failed.error()), "The network is down.");
    EXPECT_EQ(describe({WallpaperDownloadError::unavailable, {}}), "This wallpaper is not available for download.");
}

TEST(WallpaperFavorites, StoresSortedIdentifiersThatANewStoreReadsBack)
{
    QTemporaryDir temp;
    const fs::path file = fs::path(temp.path().toStdString()) / "settings.json";
    {
        SettingsStore settings(file);
        WallpaperFavoritesStore favorites(settings);
        EXPECT_TRUE(favorites.identifiers().empty());
        EXPECT_FALSE(settings.contains(WallpaperFavoritesStore::key));
        int changes = 0;
        QObject::connect(&favorites, &WallpaperFavoritesStore::identifiersChanged, [&] { ++changes; });
        ASSERT_TRUE(favorites.toggle("user-backgrounds/z.png"));
        ASSERT_TRUE(favorites.toggle("user-backgrounds/a.png"));
        ASSERT_TRUE(favorites.toggle("user-backgrounds/É.png"));
        ASSERT_TRUE(favorites.toggle("user-backgrounds/É.png"));
        EXPECT_EQ(changes, 4);
        EXPECT_EQ(settings.stringArray(WallpaperFavoritesStore::key),
                  (std::vector<std::string>{"user-backgrounds/a.png", "user-backgrounds/z.png"}));
    }
    SettingsStore settings(file);
    WallpaperFavoritesStore reread(settings);
    EXPECT_EQ(reread.identifiers(), (std::set<std::string>{"user-backgrounds/a.png", "user-backgrounds/z.png"}));
    ASSERT_TRUE(settings.setStringArray(WallpaperFavoritesStore::key, {"b", "a", "b"}));
    WallpaperFavoritesStore duplicates(settings);
    EXPECT_EQ(duplicates.identifiers(), (std::set<std::string>{"a", "b"}));
}

} // namespace
} // namespace pal

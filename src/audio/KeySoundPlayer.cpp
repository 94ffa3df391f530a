#include "audio/KeySoundPlayer.h"

#include "platform/log/AppLog.h"
#include "platform/system/Paths.h"
#include "platform/system/ResourceLocator.h"

#include <QString>

#include <algorithm>
#include <string>

namespace pal {

namespace {

bool isSoundFile(const std::filesystem::directory_entry& entry)
{
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.front() == '.')
        return false;
    std::error_code error;
    if (!entry.is_regular_file(error))
        return false;
    const std::string extension = lowercaseExtension(entry.path());
    if (extension.empty())
        return false;
    const auto& supported = KeySoundPlayer::supportedFileExtensions;
    return std::find(supported.begin(), supported.end(), extension) != supported.end();
}

// The sound files directly inside a resource folder; nothing when it is missing or unreadable.
std::vector<std::filesystem::path> listSoundFiles(const std::string& relativeFolder,
                                                  std::span<const std::filesystem::path> roots)
{
    std::vector<std::filesystem::path> files;
    const auto folder = ResourceLocator::find(relativeFolder, roots);
    if (!folder)
        return files;
    std::error_code error;
    for (std::filesystem::directory_iterator it(*folder, error), end; !error && it != end; it.increment(error))
        if (isSoundFile(*it))
            files.push_back(it->path());
    if (error)
        return {};
    std::sort(files.begin(), files.end(), [](const std::filesystem::path& a, const std::filesystem::path& b) {
        return fileNameLess(a.filename().string(), b.filename().string());
    });
    return files;
}

std::string packFolder(KeySoundPack pack)
{
    return std::string(KeySoundPlayer::packsFolderName) + "/" + std::string(rawValue(pack));
}

} // namespace

bool fileNameLess(std::string_view a, std::string_view b)
{
    // Our own comparison rather than the locale's collator: the C locale's collator ignores digit runs,
    // and the order of a pack's files must not depend on the user's language.
    const QString x = QString::fromUtf8(a.data(), qsizetype(a.size()));
    const QString y = QString::fromUtf8(b.data(), qsizetype(b.size()));
    const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < x.size() && j < y.size()) {
        if (isDigit(x[i]) && isDigit(y[j])) {
            while (i + 1 < x.size() && x[i] == u'0' && isDigit(x[i + 1]))
                ++i;
            while (j + 1 < y.size() && y[j] == u'0' && isDigit(y[j + 1]))
                ++j;
            qsizetype endX = i;
            qsizetype endY = j;
            while (endX < x.size() && isDigit(x[endX]))
                ++endX;
            while (endY < y.size() && isDigit(y[endY]))
                ++endY;
            if (endX - i != endY - j)
                return endX - i < endY - j; // fewer digits, smaller number
            const int order = QStringView(x).sliced(i, endX - i).compare(QStringView(y).sliced(j, endY - j));
            if (order != 0)
                return order < 0;
            i = endX;
            j = endY;
            continue;
        }
        const char16_t p = x[i].toCaseFolded().unicode();
        const char16_t q = y[j].toCaseFolded().unicode();
        if (p != q)
            return p < q;
        ++i;
        ++j;
    }
    if ((i < x.size()) != (j < y.size()))
        return j < y.size();
    return a < b;
}

std::vector<std::filesystem::path> KeySoundPlayer::packFileURLs(KeySoundPack pack)
{
    return packFileURLs(pack, ResourceLocator::roots());
}

std::vector<std::filesystem::path> KeySoundPlayer::packFileURLs(KeySoundPack pack,
                                                                std::span<const std::filesystem::path> roots)
{
    if (pack == KeySoundPack::none || roots.empty())
        return {};
    auto files = listSoundFiles(packFolder(pack), roots);
    if (files.empty())
        AppLog::error(LogCategory::keyboard, "Key sound pack folder missing or empty: KeySounds/%{public}s",
                      {rawValue(pack)});
    return files;
}

std::vector<std::filesystem::path> KeySoundPlayer::categoryFileURLs(KeySoundPack pack, KeySoundKeyCategory category)
{
    return categoryFileURLs(pack, category, ResourceLocator::roots());
}

std::vector<std::filesystem::path> KeySoundPlayer::categoryFileURLs(KeySoundPack pack, KeySoundKeyCategory category,
                                                                    std::span<const std::filesystem::path> roots)
{
    if (pack == KeySoundPack::none)
        return {};
    return listSoundFiles(packFolder(pack) + "/" + std::string(categoriesFolderName) + "/" + std::string(rawValue(category)),
                          roots);
}

} // namespace pal

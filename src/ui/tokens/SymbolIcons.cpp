#include "ui/tokens/SymbolIcons.h"

#include <QDir>
#include <QFile>
#include <QIconEngine>
#include <QPainter>
#include <QStandardPaths>
#include <QSvgRenderer>

#include <algorithm>
#include <array>
#include <mutex>
#include <string_view>

namespace pal {
namespace {

struct SymbolEntry {
    std::string_view symbol;
    const char* iconName;
};

// Sorted by symbol for the binary search below.
constexpr std::array symbolTable{
    SymbolEntry{"arrow.left.and.right", "object-flip-horizontal-symbolic"},
    SymbolEntry{"arrow.left.and.right.righttriangle.left.righttriangle.right", "object-flip-horizontal-symbolic"},
    SymbolEntry{"arrow.left.to.line", "edit-clear-symbolic"},
    SymbolEntry{"arrow.triangle.2.circlepath", "view-refresh-symbolic"},
    SymbolEntry{"arrow.uturn.backward", "edit-undo-symbolic"},
    SymbolEntry{"arrow.uturn.forward", "edit-redo-symbolic"},
    SymbolEntry{"cable.connector", "network-wired-symbolic"},
    SymbolEntry{"character.cursor.ibeam", "insert-text-symbolic"},
    SymbolEntry{"checkmark", "object-select-symbolic"},
    SymbolEntry{"chevron.down", "pan-down-symbolic"},
    SymbolEntry{"chevron.left", "pan-start-symbolic"},
    SymbolEntry{"chevron.left.2", "media-seek-backward-symbolic"},
    SymbolEntry{"chevron.right", "pan-end-symbolic"},
    SymbolEntry{"chevron.right.2", "media-seek-forward-symbolic"},
    SymbolEntry{"chevron.up", "pan-up-symbolic"},
    SymbolEntry{"desktopcomputer", "video-display-symbolic"},
    SymbolEntry{"doc.on.doc", "edit-copy-symbolic"},
    SymbolEntry{"ellipsis", "view-more-horizontal-symbolic"},
    SymbolEntry{"exclamationmark.triangle", "dialog-warning-symbolic"},
    SymbolEntry{"eye.slash", "view-conceal-symbolic"},
    SymbolEntry{"film", "video-x-generic-symbolic"},
    SymbolEntry{"film.stack", "folder-videos-symbolic"},
    SymbolEntry{"folder", "folder-symbolic"},
    SymbolEntry{"gobackward.5", "media-skip-backward-symbolic"},
    SymbolEntry{"goforward.5", "media-skip-forward-symbolic"},
    SymbolEntry{"info.circle", "dialog-information-symbolic"},
    SymbolEntry{"leaf", "power-profile-power-saver-symbolic"},
    SymbolEntry{"lock.open", "changes-allow-symbolic"},
    SymbolEntry{"magnifyingglass", "system-search-symbolic"},
    SymbolEntry{"minus", "list-remove-symbolic"},
    SymbolEntry{"minus.magnifyingglass", "zoom-out-symbolic"},
    SymbolEntry{"music.note", "emblem-music-symbolic"},
    SymbolEntry{"paintpalette", "color-select-symbolic"},
    SymbolEntry{"person.crop.rectangle", "avatar-default-symbolic"},
    SymbolEntry{"photo", "image-x-generic-symbolic"},
    SymbolEntry{"play.circle", "media-playback-start-symbolic"},
    SymbolEntry{"play.rectangle", "view-reveal-symbolic"},
    SymbolEntry{"plus", "list-add-symbolic"},
    SymbolEntry{"plus.magnifyingglass", "zoom-in-symbolic"},
    SymbolEntry{"power", "system-shutdown-symbolic"},
    SymbolEntry{"rectangle.dashed", "edit-select-all-symbolic"},
    SymbolEntry{"rectangle.split.2x1", "view-dual-symbolic"},
    SymbolEntry{"rectangle.stack.badge.plus", "folder-new-symbolic"},
    SymbolEntry{"repeat", "media-playlist-repeat-symbolic"},
    SymbolEntry{"scissors", "edit-cut-symbolic"},
    SymbolEntry{"scroll", "input-mouse-symbolic"},
    SymbolEntry{"speaker.slash", "audio-volume-muted-symbolic"},
    SymbolEntry{"speaker.slash.fill", "audio-volume-muted-symbolic"},
    SymbolEntry{"speaker.wave.1", "audio-volume-low-symbolic"},
    SymbolEntry{"square.and.arrow.down", "document-save-symbolic"},
    SymbolEntry{"square.and.arrow.up", "document-send-symbolic"},
    SymbolEntry{"star.fill", "starred-symbolic"},
    SymbolEntry{"text.cursor", "insert-text-symbolic"},
    SymbolEntry{"trash", "edit-delete-symbolic"},
    SymbolEntry{"video", "camera-video-symbolic"},
    SymbolEntry{"video.slash", "camera-disabled-symbolic"},
    SymbolEntry{"waveform.badge.minus", "multimedia-volume-control-symbolic"},
    SymbolEntry{"waveform.badge.plus", "audio-volume-high-symbolic"},
    SymbolEntry{"xmark", "window-close-symbolic"},
    SymbolEntry{"xmark.circle.fill", "edit-clear-symbolic"},
};

constexpr bool tableIsSorted()
{
    for (std::size_t i = 1; i < symbolTable.size(); ++i)
        if (!(symbolTable[i - 1].symbol < symbolTable[i].symbol))
            return false;
    return true;
}
static_assert(tableIsSorted(), "symbol table must be sorted and free of duplicates");

void useAdwaitaAsFallback()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Platforms without a desktop theme (offscreen, minimal) search no XDG folders.
        QStringList paths = QIcon::themeSearchPaths();
        for (const QString& dataDir : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
            const QString icons = dataDir + QStringLiteral("/icons");
            if (!paths.contains(icons))
                paths.append(icons);
        }
        QIcon::setThemeSearchPaths(paths);
        if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == QLatin1String("hicolor"))
            QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
        if (QIcon::themeName().isEmpty())
            QIcon::setThemeName(QStringLiteral("Adwaita"));
    });
}

}  // namespace

QString ownSymbolPath(const QString& symbol)
{
    if (symbol.isEmpty() || symbol.contains(QLatin1Char('/')))
        return {};
    const QString path = QStringLiteral(":/symbols/") + symbol + QStringLiteral(".svg");
    return QFile::exists(path) ? path : QString();
}

QString freedesktopIconName(const QString& symbol)
{
    const QByteArray key = symbol.toUtf8();
    const std::string_view wanted(key.constData(), static_cast<std::size_t>(key.size()));
    const auto found = std::lower_bound(symbolTable.begin(), symbolTable.end(), wanted,
                                        [](const SymbolEntry& entry, std::string_view s) { return entry.symbol < s; });
    if (found == symbolTable.end() || found->symbol != wanted)
        return {};
    return QString::fromLatin1(found->iconName);
}

QStringList ownSymbols()
{
    static const QStringList symbols = [] {
        QStringList names;
        for (const QString& file : QDir(QStringLiteral(":/symbols")).entryList({QStringLiteral("*.svg")}, QDir::Files))
            names.append(file.chopped(4));
        names.sort();
        return names;
    }();
    return symbols;
}

QStringList knownSymbols()
{
    QStringList symbols = ownSymbols();
    for (const SymbolEntry& entry : symbolTable)
        symbols.append(QString::fromLatin1(entry.symbol.data(), static_cast<qsizetype>(entry.symbol.size())));
    symbols.sort();
    return symbols;
}

namespace {

// Our drawings are one-colour shapes on a 24-unit grid: rendered from the vector at the exact pixel size
// asked for, so they stay sharp at every size and device pixel ratio.
QImage renderSvgSymbol(const QString& path, const QSize& pixels)
{
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return {};
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
    return image;
}

class SvgSymbolEngine final : public QIconEngine {
public:
    explicit SvgSymbolEngine(QString path) : path_(std::move(path)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QImage image = renderSvgSymbol(path_, (QSizeF(rect.size()) * ratio).toSize());
        image.setDevicePixelRatio(ratio);
        painter->drawImage(rect, image);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }
    // QIcon hands over the size in device pixels already.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode, QIcon::State, qreal scale) override
    {
        QPixmap pixmap = QPixmap::fromImage(renderSvgSymbol(path_, size));
        pixmap.setDevicePixelRatio(scale);
        return pixmap;
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    QIconEngine* clone() const override { return new SvgSymbolEngine(path_); }
    QString key() const override { return QStringLiteral("pal-symbol"); }

private:
    QString path_;
};

} // namespace

QIcon symbolIcon(const QString& symbol)
{
    if (const QString own = ownSymbolPath(symbol); !own.isEmpty())
        return QIcon(new SvgSymbolEngine(own));
    const QString name = freedesktopIconName(symbol);
    if (name.isEmpty())
        return {};
    useAdwaitaAsFallback();
    return QIcon::fromTheme(name);
}

QPixmap tintedSymbol(const QString& symbol, qreal size, const QColor& color, qreal devicePixelRatio)
{
    if (size <= 0)
        return {};
    const int side = qMax(1, qRound(size));
    QPixmap pixmap;
    if (const QString own = ownSymbolPath(symbol); !own.isEmpty()) {
        const int pixels = qMax(1, qRound(side * devicePixelRatio));
        pixmap = QPixmap::fromImage(renderSvgSymbol(own, QSize(pixels, pixels)));
        pixmap.setDevicePixelRatio(devicePixelRatio);
    } else {
        const QIcon icon = symbolIcon(symbol);
        if (icon.isNull())
            return {};
        pixmap = icon.pixmap(QSize(side, side), devicePixelRatio);
    }
    if (pixmap.isNull())
        return {};
    // One-colour shapes: keep their coverage, replace their colour.
    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(QPointF(0, 0), pixmap.deviceIndependentSize()), color);
    return pixmap;
}

}  // namespace pal

#include "ui/tokens/SymbolIcons.h"

#include <QPainter>
#include <QStandardPaths>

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
    SymbolEntry{"app.badge", "application-x-executable-symbolic"},
    SymbolEntry{"arrow.clockwise", "view-refresh-symbolic"},
    SymbolEntry{"arrow.down.right.and.arrow.up.left", "view-restore-symbolic"},
    SymbolEntry{"arrow.left", "go-previous-symbolic"},
    SymbolEntry{"arrow.left.and.right", "object-flip-horizontal-symbolic"},
    SymbolEntry{"arrow.left.to.line", "edit-clear-symbolic"},
    SymbolEntry{"arrow.right", "go-next-symbolic"},
    SymbolEntry{"arrow.up.left.and.arrow.down.right", "view-fullscreen-symbolic"},
    SymbolEntry{"arrow.up.right", "go-jump-symbolic"},
    SymbolEntry{"arrow.uturn.backward", "edit-undo-symbolic"},
    SymbolEntry{"arrow.uturn.forward", "edit-redo-symbolic"},
    SymbolEntry{"cable.connector", "network-wired-symbolic"},
    SymbolEntry{"camera", "camera-photo-symbolic"},
    SymbolEntry{"checkmark", "object-select-symbolic"},
    SymbolEntry{"checkmark.circle.fill", "emblem-ok-symbolic"},
    SymbolEntry{"chevron.down", "pan-down-symbolic"},
    SymbolEntry{"chevron.left", "pan-start-symbolic"},
    SymbolEntry{"chevron.left.2", "media-seek-backward-symbolic"},
    SymbolEntry{"chevron.right", "pan-end-symbolic"},
    SymbolEntry{"chevron.right.2", "media-seek-forward-symbolic"},
    SymbolEntry{"chevron.up", "pan-up-symbolic"},
    SymbolEntry{"clock.arrow.circlepath", "document-open-recent-symbolic"},
    SymbolEntry{"crop", "edit-select-all-symbolic"},
    SymbolEntry{"desktopcomputer", "video-display-symbolic"},
    SymbolEntry{"display", "video-display-symbolic"},
    SymbolEntry{"doc.on.doc", "edit-copy-symbolic"},
    SymbolEntry{"ellipsis", "view-more-horizontal-symbolic"},
    SymbolEntry{"exclamationmark.triangle", "dialog-warning-symbolic"},
    SymbolEntry{"exclamationmark.triangle.fill", "dialog-warning-symbolic"},
    SymbolEntry{"eye.slash", "view-conceal-symbolic"},
    SymbolEntry{"film", "video-x-generic-symbolic"},
    SymbolEntry{"film.stack", "folder-videos-symbolic"},
    SymbolEntry{"flag.circle", "emoji-flags-symbolic"},
    SymbolEntry{"flag.fill", "emoji-flags-symbolic"},
    SymbolEntry{"folder", "folder-symbolic"},
    SymbolEntry{"gearshape", "emblem-system-symbolic"},
    SymbolEntry{"gobackward.5", "media-skip-backward-symbolic"},
    SymbolEntry{"goforward.5", "media-skip-forward-symbolic"},
    SymbolEntry{"info.circle", "dialog-information-symbolic"},
    SymbolEntry{"iphone", "phone-symbolic"},
    SymbolEntry{"keyboard", "input-keyboard-symbolic"},
    SymbolEntry{"leaf", "power-profile-power-saver-symbolic"},
    SymbolEntry{"lock.open", "changes-allow-symbolic"},
    SymbolEntry{"macwindow", "window-new-symbolic"},
    SymbolEntry{"magnifyingglass", "system-search-symbolic"},
    SymbolEntry{"mic", "audio-input-microphone-symbolic"},
    SymbolEntry{"mic.fill", "audio-input-microphone-symbolic"},
    SymbolEntry{"minus", "list-remove-symbolic"},
    SymbolEntry{"minus.magnifyingglass", "zoom-out-symbolic"},
    SymbolEntry{"pause.circle", "media-playback-pause-symbolic"},
    SymbolEntry{"pause.circle.fill", "media-playback-pause-symbolic"},
    SymbolEntry{"pause.fill", "media-playback-pause-symbolic"},
    SymbolEntry{"photo", "image-x-generic-symbolic"},
    SymbolEntry{"play.circle", "media-playback-start-symbolic"},
    SymbolEntry{"play.fill", "media-playback-start-symbolic"},
    SymbolEntry{"play.rectangle", "view-reveal-symbolic"},
    SymbolEntry{"plus", "list-add-symbolic"},
    SymbolEntry{"plus.magnifyingglass", "zoom-in-symbolic"},
    SymbolEntry{"power", "system-shutdown-symbolic"},
    SymbolEntry{"record.circle", "media-record-symbolic"},
    SymbolEntry{"rectangle.dashed", "edit-select-all-symbolic"},
    SymbolEntry{"rectangle.inset.filled", "video-display-symbolic"},
    SymbolEntry{"rectangle.stack.badge.plus", "folder-new-symbolic"},
    SymbolEntry{"repeat", "media-playlist-repeat-symbolic"},
    SymbolEntry{"scissors", "edit-cut-symbolic"},
    SymbolEntry{"scroll", "input-mouse-symbolic"},
    SymbolEntry{"slider.horizontal.3", "preferences-system-symbolic"},
    SymbolEntry{"speaker.slash.fill", "audio-volume-muted-symbolic"},
    SymbolEntry{"square.and.arrow.down", "document-save-symbolic"},
    SymbolEntry{"square.and.arrow.up", "document-send-symbolic"},
    SymbolEntry{"star.fill", "starred-symbolic"},
    SymbolEntry{"text.cursor", "insert-text-symbolic"},
    SymbolEntry{"trash", "edit-delete-symbolic"},
    SymbolEntry{"trash.fill", "user-trash-symbolic"},
    SymbolEntry{"video.fill", "camera-web-symbolic"},
    SymbolEntry{"waveform", "audio-x-generic-symbolic"},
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

QStringList knownSymbols()
{
    QStringList symbols;
    for (const SymbolEntry& entry : symbolTable)
        symbols.append(QString::fromLatin1(entry.symbol.data(), static_cast<qsizetype>(entry.symbol.size())));
    return symbols;
}

QIcon symbolIcon(const QString& symbol)
{
    const QString name = freedesktopIconName(symbol);
    if (name.isEmpty())
        return {};
    useAdwaitaAsFallback();
    return QIcon::fromTheme(name);
}

QPixmap tintedSymbol(const QString& symbol, qreal size, const QColor& color, qreal devicePixelRatio)
{
    const QIcon icon = symbolIcon(symbol);
    if (icon.isNull() || size <= 0)
        return {};
    const int side = qMax(1, qRound(size));
    // Symbolic icons are one-colour shapes: keep their coverage, replace their colour.
    QPixmap pixmap = icon.pixmap(QSize(side, side), devicePixelRatio);
    if (pixmap.isNull())
        return {};
    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(QPointF(0, 0), pixmap.deviceIndependentSize()), color);
    return pixmap;
}

}  // namespace pal

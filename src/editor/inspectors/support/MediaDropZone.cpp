#include "editor/inspectors/support/MediaDropZone.h"

#include "editor/inspectors/support/ClipboardImports.h"

#include "ui/controls/KeyboardOperable.h"
#include "ui/surfaces/GlassSurfaces.h"
#include "ui/tokens/SymbolIcons.h"
#include "ui/tokens/Theme.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace pal {

namespace {

constexpr int compactHeight = 40;
constexpr qreal cornerRadius = 12;
constexpr qreal lineSpacing = 5;
constexpr qreal fullPadding = 18;

QFont titleFont(bool compact) { return Theme::font(compact ? 11 : 12, QFont::DemiBold, Theme::FontDesign::rounded); }
QFont hintFont() { return Theme::font(10.5, QFont::Normal); }

} // namespace

MediaFileRule MediaFileRule::bySuffix(QStringList suffixes)
{
    QStringList patterns;
    for (const QString& suffix : suffixes)
        patterns << QStringLiteral("*.") + suffix;
    QString filter = QObject::tr("Supported files (%1)").arg(patterns.join(QLatin1Char(' ')));
    return {[suffixes = std::move(suffixes)](const std::filesystem::path& file) {
                return suffixes.contains(QFileInfo(QString::fromStdString(file.string())).suffix().toLower());
            },
            std::move(filter)};
}

MediaDropZone::MediaDropZone(const QString& title, const QString& symbol, MediaFileRule rule, bool allowsMultiple,
                             bool compact, QWidget* parent)
    : QAbstractButton(parent)
    , m_title(title)
    , m_symbol(symbol)
    , m_rule(std::move(rule))
    , m_allowsMultiple(allowsMultiple)
    , m_compact(compact)
    , m_noticeTimer(new QTimer(this))
{
    m_noticeTimer->setSingleShot(true);
    m_noticeTimer->setInterval(noticeMilliseconds);
    connect(m_noticeTimer, &QTimer::timeout, this, [this] { setNotice({}); });
    setAcceptDrops(true);
    setCursor(Qt::PointingHandCursor);
    // Space or Enter browses, before the editor's own keys.
    makeKeyboardOperable(*this, [this] { return FocusRingShape{QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius}; });
    setAccessibleName(title);
    setToolTip(tr("Click to browse, drop a file, or press Ctrl+V to paste"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, &MediaDropZone::browse);
}

MediaDropZone::MediaDropZone(const QString& title, const QString& symbol, QStringList suffixes, bool allowsMultiple,
                             bool compact, QWidget* parent)
    : MediaDropZone(title, symbol, MediaFileRule::bySuffix(std::move(suffixes)), allowsMultiple, compact, parent)
{
}

QString MediaDropZone::hint() { return tr("Click to browse \u00B7 drop \u00B7 Ctrl+V"); }

QString MediaDropZone::unsupportedNotice() { return tr("That file type isn't supported here."); }

void MediaDropZone::setNotice(const QString& notice)
{
    if (notice.isEmpty())
        m_noticeTimer->stop();
    else
        m_noticeTimer->start(); // a newer notice waits its own full time
    if (m_notice == notice)
        return;
    m_notice = notice;
    // Heard as the zone's description while it shows.
    setAccessibleDescription(notice);
    updateGeometry();
    update();
}

std::vector<std::filesystem::path> MediaDropZone::acceptedFiles(const QList<QUrl>& urls) const
{
    std::vector<std::filesystem::path> files;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile())
            continue;
        const std::filesystem::path file = url.toLocalFile().toStdString();
        if (!m_rule.allows || !m_rule.allows(file))
            continue;
        files.push_back(file);
        if (!m_allowsMultiple)
            break;
    }
    return files;
}

void MediaDropZone::takeUrls(const QList<QUrl>& urls)
{
    const auto files = acceptedFiles(urls);
    if (files.empty()) {
        // A chosen or dropped file the zone can't use: say so rather than do nothing.
        if (!urls.isEmpty())
            setNotice(unsupportedNotice());
        return;
    }
    setNotice({});
    emit picked(files);
}

void MediaDropZone::browse()
{
    QFileDialog dialog(window(), m_title);
    dialog.setFileMode(m_allowsMultiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog.setNameFilter(nameFilter());
    if (dialog.exec() == QDialog::Accepted)
        takeUrls(dialog.selectedUrls());
}

qreal MediaDropZone::thirdLineHeight(int zoneWidth) const
{
    const QFontMetricsF metrics(hintFont());
    if (m_notice.isEmpty())
        return metrics.height();
    const qreal textWidth = std::max<qreal>(1, zoneWidth - 2 * Theme::spaceS);
    const QRectF wrapped =
        metrics.boundingRect(QRectF(0, 0, textWidth, 10000), Qt::AlignHCenter | Qt::TextWordWrap, m_notice);
    return std::max(metrics.height(), wrapped.height());
}

QSize MediaDropZone::sizeHint() const
{
    if (m_compact)
        return {200, compactHeight};
    const qreal lines = 20 + lineSpacing + QFontMetricsF(titleFont(false)).height() + lineSpacing + thirdLineHeight(std::max(width(), 200));
    return {200, int(std::ceil(lines + 2 * fullPadding))};
}

void MediaDropZone::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool lit = m_targeted || m_hovering || isDown();
    paintGlassInset(painter, box, cornerRadius, Theme::withOpacity(Theme::surface(), lit ? 1.0 : 0.7));
    QPen border(lit ? Theme::accentSoft() : Theme::hairlineStrong(), 1, Qt::DashLine);
    painter.setPen(border);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), cornerRadius - 1, cornerRadius - 1);

    const QColor ink = isEnabled() ? (lit ? Theme::textPrimary() : Theme::textSecondary()) : Theme::textTertiary();
    const QFont font = titleFont(m_compact);
    const qreal symbolSize = m_compact ? 13 : 20;
    const QPixmap symbol = tintedSymbol(m_symbol, symbolSize, ink, devicePixelRatioF());
    painter.setFont(font);
    painter.setPen(ink);
    const QFontMetricsF metrics(font);
    if (m_compact && !m_notice.isEmpty()) {
        // One line only: the notice stands in for the title while it shows.
        painter.setPen(Theme::danger());
        painter.drawText(QRectF(rect()).adjusted(Theme::spaceS, 0, -Theme::spaceS, 0), Qt::AlignCenter,
                         metrics.elidedText(m_notice, Qt::ElideRight, width() - 2 * Theme::spaceS));
    } else if (m_compact) {
        const qreal textWidth = metrics.horizontalAdvance(m_title);
        const qreal total = symbolSize + Theme::spaceS + textWidth;
        const qreal x = (width() - total) / 2;
        painter.drawPixmap(QPointF(x, (height() - symbolSize) / 2), symbol);
        painter.drawText(QRectF(x + symbolSize + Theme::spaceS, 0, textWidth + 1, height()), Qt::AlignVCenter, m_title);
    } else {
        const QFont small = hintFont();
        const QFontMetricsF hintMetrics(small);
        const qreal top = (height() - symbolSize - lineSpacing - metrics.height() - lineSpacing - thirdLineHeight(width())) / 2;
        const qreal textWidth = width() - 2 * Theme::spaceS;
        painter.drawPixmap(QPointF((width() - symbolSize) / 2, top), symbol);
        const qreal titleTop = top + symbolSize + lineSpacing;
        painter.drawText(QRectF(Theme::spaceS, titleTop, textWidth, metrics.height()), Qt::AlignHCenter | Qt::AlignVCenter,
                         metrics.elidedText(m_title, Qt::ElideRight, textWidth));
        painter.setFont(small);
        const QRectF third(Theme::spaceS, titleTop + metrics.height() + lineSpacing, textWidth, thirdLineHeight(width()));
        if (!m_notice.isEmpty()) {
            // The notice may wrap; the zone grows to hold it.
            painter.setPen(Theme::danger());
            painter.drawText(third, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, m_notice);
        } else {
            painter.setPen(isEnabled() ? Theme::textTertiary() : Theme::withOpacity(Theme::textTertiary(), 0.6));
            const QString line = m_targeted ? tr("Release to add") : hint();
            painter.drawText(third, Qt::AlignHCenter | Qt::AlignVCenter, hintMetrics.elidedText(line, Qt::ElideRight, textWidth));
        }
    }
}

void MediaDropZone::dragEnterEvent(QDragEnterEvent* event)
{
    // Any drag of local files is taken; a drop of none the zone can use says so.
    const QMimeData* data = event->mimeData();
    if (!data->hasUrls() || std::ranges::none_of(data->urls(), &QUrl::isLocalFile))
        return;
    event->acceptProposedAction();
    m_targeted = true;
    update();
}

void MediaDropZone::dragLeaveEvent(QDragLeaveEvent*)
{
    m_targeted = false;
    update();
}

void MediaDropZone::dropEvent(QDropEvent* event)
{
    m_targeted = false;
    update();
    if (!event->mimeData()->hasUrls())
        return;
    event->acceptProposedAction();
    takeUrls(event->mimeData()->urls());
}

void MediaDropZone::enterEvent(QEnterEvent*)
{
    m_hovering = true;
    // Ctrl+V pastes files while the pointer is over the zone, wherever the focus is.
    qApp->installEventFilter(this);
    update();
}

void MediaDropZone::leaveEvent(QEvent*)
{
    m_hovering = false;
    qApp->removeEventFilter(this);
    update();
}

bool MediaDropZone::eventFilter(QObject* watched, QEvent* event)
{
    if (!isEnabled() || !isVisible() || !isPasteForPlaceUnderPointer(event))
        return QAbstractButton::eventFilter(watched, event);
    // Files, or a copied picture where the zone takes pictures; the zone says when nothing fits.
    const bool takesPictures = m_rule.allows && m_rule.allows("pasted.png");
    const PastedFiles pasted = pastedFiles(QApplication::clipboard()->mimeData(), takesPictures);
    QList<QUrl> urls;
    for (const std::filesystem::path& file : pasted.files)
        urls << QUrl::fromLocalFile(QString::fromStdString(file.string()));
    if (acceptedFiles(urls).empty())
        setNotice(pasted.error.isEmpty() ? nothingToPasteNotice() : pasted.error);
    else
        takeUrls(urls);
    return true;
}

} // namespace pal

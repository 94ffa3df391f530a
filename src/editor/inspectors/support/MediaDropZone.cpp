#include "editor/inspectors/support/MediaDropZone.h"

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

namespace pal {

namespace {

constexpr int fullHeight = 92;
constexpr int compactHeight = 40;
constexpr qreal cornerRadius = 12;

} // namespace

MediaDropZone::MediaDropZone(const QString& title, const QString& symbol, QStringList suffixes, bool allowsMultiple,
                             bool compact, QWidget* parent)
    : QAbstractButton(parent)
    , m_title(title)
    , m_symbol(symbol)
    , m_suffixes(std::move(suffixes))
    , m_allowsMultiple(allowsMultiple)
    , m_compact(compact)
{
    setAcceptDrops(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, &MediaDropZone::browse);
}

std::vector<std::filesystem::path> MediaDropZone::acceptedFiles(const QList<QUrl>& urls) const
{
    std::vector<std::filesystem::path> files;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile())
            continue;
        const QString file = url.toLocalFile();
        if (!m_suffixes.contains(QFileInfo(file).suffix().toLower()))
            continue;
        files.emplace_back(file.toStdString());
        if (!m_allowsMultiple)
            break;
    }
    return files;
}

void MediaDropZone::takeUrls(const QList<QUrl>& urls)
{
    const auto files = acceptedFiles(urls);
    if (!files.empty())
        emit picked(files);
}

QString MediaDropZone::nameFilter() const
{
    QStringList patterns;
    for (const QString& suffix : m_suffixes)
        patterns << QStringLiteral("*.") + suffix;
    return tr("Supported files (%1)").arg(patterns.join(QLatin1Char(' ')));
}

void MediaDropZone::browse()
{
    QFileDialog dialog(window(), m_title);
    dialog.setFileMode(m_allowsMultiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog.setNameFilter(nameFilter());
    if (dialog.exec() == QDialog::Accepted)
        takeUrls(dialog.selectedUrls());
}

QSize MediaDropZone::sizeHint() const { return {200, m_compact ? compactHeight : fullHeight}; }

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
    const QFont font = Theme::font(m_compact ? 11 : 12, QFont::DemiBold, Theme::FontDesign::rounded);
    const qreal symbolSize = m_compact ? 13 : 20;
    const QPixmap symbol = tintedSymbol(m_symbol, symbolSize, ink, devicePixelRatioF());
    painter.setFont(font);
    painter.setPen(ink);
    const QFontMetricsF metrics(font);
    if (m_compact) {
        const qreal textWidth = metrics.horizontalAdvance(m_title);
        const qreal total = symbolSize + Theme::spaceS + textWidth;
        const qreal x = (width() - total) / 2;
        painter.drawPixmap(QPointF(x, (height() - symbolSize) / 2), symbol);
        painter.drawText(QRectF(x + symbolSize + Theme::spaceS, 0, textWidth + 1, height()), Qt::AlignVCenter, m_title);
    } else {
        const qreal top = (height() - symbolSize - Theme::spaceS - metrics.height()) / 2;
        painter.drawPixmap(QPointF((width() - symbolSize) / 2, top), symbol);
        painter.drawText(QRectF(Theme::spaceS, top + symbolSize + Theme::spaceS, width() - 2 * Theme::spaceS, metrics.height()),
                         Qt::AlignHCenter | Qt::AlignVCenter,
                         metrics.elidedText(m_title, Qt::ElideRight, width() - 2 * Theme::spaceS));
    }
}

void MediaDropZone::dragEnterEvent(QDragEnterEvent* event)
{
    if (!event->mimeData()->hasUrls() || acceptedFiles(event->mimeData()->urls()).empty())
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
    if (event->type() == QEvent::KeyPress && isEnabled() && isVisible() &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste)) {
        if (const QMimeData* data = QApplication::clipboard()->mimeData(); data && data->hasUrls()) {
            takeUrls(data->urls());
            return true;
        }
    }
    return QAbstractButton::eventFilter(watched, event);
}

} // namespace pal

#include "editor/inspectors/support/MediaDropZone.h"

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
{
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
    if (!files.empty())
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

QSize MediaDropZone::sizeHint() const
{
    if (m_compact)
        return {200, compactHeight};
    const qreal lines = 20 + lineSpacing + QFontMetricsF(titleFont(false)).height() + lineSpacing + QFontMetricsF(hintFont()).height();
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
    if (m_compact) {
        const qreal textWidth = metrics.horizontalAdvance(m_title);
        const qreal total = symbolSize + Theme::spaceS + textWidth;
        const qreal x = (width() - total) / 2;
        painter.drawPixmap(QPointF(x, (height() - symbolSize) / 2), symbol);
        painter.drawText(QRectF(x + symbolSize + Theme::spaceS, 0, textWidth + 1, height()), Qt::AlignVCenter, m_title);
    } else {
        const QFont small = hintFont();
        const QFontMetricsF hintMetrics(small);
        const qreal top = (height() - symbolSize - lineSpacing - metrics.height() - lineSpacing - hintMetrics.height()) / 2;
        const qreal textWidth = width() - 2 * Theme::spaceS;
        painter.drawPixmap(QPointF((width() - symbolSize) / 2, top), symbol);
        const qreal titleTop = top + symbolSize + lineSpacing;
        painter.drawText(QRectF(Theme::spaceS, titleTop, textWidth, metrics.height()), Qt::AlignHCenter | Qt::AlignVCenter,
                         metrics.elidedText(m_title, Qt::ElideRight, textWidth));
        painter.setFont(small);
        painter.setPen(isEnabled() ? Theme::textTertiary() : Theme::withOpacity(Theme::textTertiary(), 0.6));
        const QString line = m_targeted ? tr("Release to add") : hint();
        painter.drawText(QRectF(Theme::spaceS, titleTop + metrics.height() + lineSpacing, textWidth, hintMetrics.height()),
                         Qt::AlignHCenter | Qt::AlignVCenter, hintMetrics.elidedText(line, Qt::ElideRight, textWidth));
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

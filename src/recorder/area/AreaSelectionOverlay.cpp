#include "recorder/area/AreaSelectionOverlay.h"

#include "platform/capture/PermissionProbes.h"

#include "platform/capture/X11ScreenContent.h"
#include "ui/controls/ButtonStyles.h"
#include "ui/controls/TextAndSymbol.h"
#include "ui/surfaces/GlassSurfaces.h"
#include "ui/tokens/Theme.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>

#include <cmath>

namespace pal {
namespace {

using Field = AreaSelectionModel::Field;

constexpr qreal handleDiameter = 10;
constexpr qreal borderWidth = 2;
// What a change of the selection repaints around the old and new rectangles: the border and handles.
constexpr int repaintMargin = int(handleDiameter / 2 + borderWidth + 2);

QLabel* mutedLabel(const QString& text, qreal size)
{
    return makePlainLabel(text, Theme::font(size, QFont::Normal), Theme::textSecondary(), nullptr);
}

// A 60 × 26 field on a chip that lights while it has the focus.
class FieldChip : public GlassChip {
public:
    explicit FieldChip(QLineEdit* edit) : GlassChip(18, false)
    {
        setFixedSize(60, 26);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(4, 0, 4, 0);
        layout->addWidget(edit);
    }
};

} // namespace

AreaSelectionOverlayView::AreaSelectionOverlayView(QSizeF screenSize, double backingScaleFactor, QPixmap background,
                                                   std::function<void(const QRectF&)> onConfirm,
                                                   std::function<void()> onCancel, QWidget* parent)
    : QWidget(parent), m_model(screenSize, backingScaleFactor), m_background(std::move(background)),
      m_onConfirm(std::move(onConfirm)), m_onCancel(std::move(onCancel))
{
    setFixedSize(screenSize.toSize());
    setMouseTracking(false);
    setCursor(Qt::CrossCursor);
    setAttribute(Qt::WA_OpaquePaintEvent, !m_background.isNull());
    buildPanel();
}

void AreaSelectionOverlayView::buildPanel()
{
    m_panel = new QWidget(this);
    // Hidden before anything is put in: a glow placed while it still counted as shown would stay
    // on screen, since hiding a panel never shown tells its children nothing.
    m_panel->hide();
    auto* column = new QVBoxLayout(m_panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->setSizeConstraint(QLayout::SetFixedSize);

    auto* box = new GlassPanel(32, 0.82, 18);
    auto* rows = new QVBoxLayout(box);
    rows->setSpacing(8);
    // Inside the room the panel keeps for its shadow.
    rows->setContentsMargins(12, 12, 12, 12);
    const auto makeField = [this](Field which) {
        auto* edit = new QLineEdit;
        edit->setFrame(false);
        edit->setAlignment(Qt::AlignCenter);
        edit->setFont(Theme::font(14, QFont::DemiBold)); // Inter's digits share one width
        edit->setStyleSheet(QStringLiteral("background: transparent; color: rgba(245,245,245,1);"));
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::textEdited, this, [this, which, edit](const QString& text) {
            m_model.setText(which, text);
            if (edit->text() != m_model.text(which))
                edit->setText(m_model.text(which));
        });
        connect(edit, &QLineEdit::returnPressed, this, [this] { setFocus(); });
        m_fields[std::size_t(which)] = edit;
        return new FieldChip(edit);
    };
    const auto makeRow = [&](const QString& title, Field first, const QString& between, Field second) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        QLabel* label = mutedLabel(title, 12);
        label->setFixedWidth(52);
        row->addWidget(label);
        row->addWidget(makeField(first));
        if (!between.isEmpty())
            row->addWidget(mutedLabel(between, 13));
        row->addWidget(makeField(second));
        row->addWidget(mutedLabel(QStringLiteral("px"), 11));
        row->addStretch();
        rows->addLayout(row);
    };
    makeRow(QStringLiteral("Size"), Field::width, QStringLiteral("×"), Field::height);
    makeRow(QStringLiteral("Position"), Field::x, {}, Field::y);
    column->addWidget(box, 0, Qt::AlignHCenter);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto* cancel = new SecondaryButton(QStringLiteral("Cancel"));
    m_confirm = new PrimaryButton(QString::fromUtf8(confirmTitle), Theme::accent());
    connect(cancel, &QAbstractButton::clicked, this, [this] {
        if (m_onCancel)
            m_onCancel();
    });
    connect(m_confirm, &QAbstractButton::clicked, this, [this] {
        if (m_model.selection() && m_onConfirm)
            m_onConfirm(*m_model.selection());
    });
    m_cancel = cancel;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(m_confirm);
    buttons->addStretch();
    column->addLayout(buttons);
}

void AreaSelectionOverlayView::showFieldTexts()
{
    for (std::size_t index = 0; index < m_fields.size(); ++index)
        if (!m_fields[index]->hasFocus())
            m_fields[index]->setText(m_model.text(Field(index)));
}

void AreaSelectionOverlayView::selectionChanged(const std::optional<QRectF>& before)
{
    const std::optional<QRectF>& after = m_model.selection();
    showFieldTexts();
    // Only the old and new rectangles change between dimmed and clear; the hint comes and goes with the selection.
    QRegion dirty;
    for (const auto& rect : {before, after})
        if (rect)
            dirty += rect->toAlignedRect().adjusted(-repaintMargin, -repaintMargin, repaintMargin, repaintMargin);
    if (before.has_value() != after.has_value())
        dirty += hintRect();
    update(dirty);
    if (after) {
        m_panel->adjustSize();
        const QPointF centre = m_model.panelPosition();
        m_panel->move(int(std::lround(centre.x() - m_panel->width() / 2.0)), int(std::lround(centre.y() - m_panel->height() / 2.0)));
        m_panel->show();
    } else {
        m_panel->hide();
    }
}

QRect AreaSelectionOverlayView::hintRect() const
{
    const QFontMetrics metrics(Theme::font(13, QFont::Medium));
    const int width = metrics.horizontalAdvance(QString::fromUtf8(hintText)) + 24;
    const int height = metrics.height() + 16;
    return QRect(int(m_model.screenSize().width() / 2 - width / 2.0), 48 - height / 2, width, height).adjusted(-2, -2, 2, 2);
}

void AreaSelectionOverlayView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setClipRegion(event->region());
    if (!m_background.isNull())
        painter.drawPixmap(rect(), m_background);
    painter.setRenderHint(QPainter::Antialiasing);
    const std::optional<QRectF>& selection = m_model.selection();

    QPainterPath dimming;
    dimming.setFillRule(Qt::OddEvenFill);
    dimming.addRect(QRectF(rect()));
    if (selection)
        dimming.addRect(*selection);
    painter.fillPath(dimming, QColor::fromRgbF(0, 0, 0, 0.35));

    if (selection) {
        const QRectF inner = selection->adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2);
        QPen border(Theme::accent(), borderWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        border.setMiterLimit(10);
        painter.setPen(border);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(inner);
        for (const auto handle : AreaSelectionModel::allHandles) {
            const QPointF centre = AreaSelectionModel::handlePoint(handle, *selection);
            const qreal inset = handleDiameter / 2 - borderWidth / 2;
            painter.setBrush(Theme::textPrimary());
            painter.setPen(QPen(Theme::accent(), borderWidth));
            painter.drawEllipse(centre, inset, inset);
        }
    } else {
        const QRect chip = hintRect().adjusted(2, 2, -2, -2);
        paintGlassChip(painter, chip, 18, 0);
        painter.setPen(Theme::textPrimary());
        painter.setFont(Theme::font(13, QFont::Medium));
        drawTextLine(painter, chip, QString::fromUtf8(hintText), Qt::AlignCenter, layoutDirection());
    }
}

void AreaSelectionOverlayView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    setFocus(); // typing ends: the fields apply their texts
    m_pressPoint = event->position();
    m_dragging = false;
}

void AreaSelectionOverlayView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressPoint)
        return;
    const QPointF offset = event->position() - *m_pressPoint;
    if (!m_dragging && std::hypot(offset.x(), offset.y()) < AreaSelectionModel::minimumDragDistance)
        return;
    m_dragging = true;
    const std::optional<QRectF> before = m_model.selection();
    m_model.dragChanged(*m_pressPoint, event->position());
    if (before != m_model.selection())
        selectionChanged(before);
}

void AreaSelectionOverlayView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressPoint)
        return;
    if (m_dragging) {
        const std::optional<QRectF> before = m_model.selection();
        m_model.dragEnded();
        if (before != m_model.selection())
            selectionChanged(before);
    }
    m_pressPoint.reset();
    m_dragging = false;
}

bool AreaSelectionOverlayView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        std::optional<Field> focused;
        for (std::size_t index = 0; index < m_fields.size(); ++index)
            if (m_fields[index]->hasFocus())
                focused = Field(index);
        const std::optional<QRectF> before = m_model.selection();
        m_model.setFocusedField(focused);
        for (std::size_t index = 0; index < m_fields.size(); ++index)
            if (auto* chip = qobject_cast<GlassChip*>(m_fields[index]->parentWidget()))
                chip->setActive(focused == Field(index));
        showFieldTexts();
        if (before != m_model.selection())
            selectionChanged(before);
    }
    return QWidget::eventFilter(watched, event);
}

std::optional<AreaSource> areaSourceFor(const QRectF& rect, const AreaOverlayScreen& screen)
{
    if (!screen.displayID)
        return std::nullopt;
    const long long width = std::llround(rect.width() * screen.scale);
    const long long height = std::llround(rect.height() * screen.scale);
    const QString label = QStringLiteral("%1 × %2 on %3").arg(width).arg(height).arg(screen.name);
    return AreaSource{*screen.displayID,
                      SourceRect{screen.displayOrigin.x() + rect.x(), screen.displayOrigin.y() + rect.y(), rect.width(),
                                 rect.height()},
                      label.toStdString()};
}

std::vector<AreaOverlayScreen> currentAreaOverlayScreens()
{
    // On Wayland the screens are the desktop's own monitors, named and placed as the screen-cast
    // portal knows them.
    const bool wayland = isWaylandSession();
    const auto content = wayland ? std::expected<ScreenContentSnapshot, std::string>(std::unexpected(std::string()))
                                 : readScreenContent();
    std::vector<AreaOverlayScreen> screens;
    for (QScreen* screen : QGuiApplication::screens()) {
        AreaOverlayScreen entry;
        entry.screen = screen;
        entry.geometry = screen->geometry();
        entry.scale = screen->devicePixelRatio();
        entry.name = screen->name();
        entry.displayOrigin = QPointF(entry.geometry.topLeft());
        if (wayland)
            entry.displayID = displayIdentifier(screen->name().toStdString());
        // The display is the X monitor whose pixels start where the screen does.
        if (content) {
            const QPoint pixelOrigin = (QPointF(entry.geometry.topLeft()) * entry.scale).toPoint();
            for (const MonitorSnapshot& monitor : content->monitors)
                if (monitor.bounds.x == pixelOrigin.x() && monitor.bounds.y == pixelOrigin.y()) {
                    entry.displayID = displayIdentifier(monitor.name);
                    entry.displayOrigin = QPointF(monitor.bounds.x / content->devicePixelRatio,
                                                  monitor.bounds.y / content->devicePixelRatio);
                    break;
                }
        }
        screens.push_back(entry);
    }
    return screens;
}

std::size_t areaSelectionKeyScreen(const std::vector<AreaOverlayScreen>& screens, QPoint point)
{
    for (std::size_t index = 0; index < screens.size(); ++index) {
        const QRect& g = screens[index].geometry;
        // QRect's right() and bottom() are the last pixels inside; the edge beyond them is outside.
        if (point.x() >= g.left() && point.x() <= g.right() && point.y() >= g.top() && point.y() <= g.bottom())
            return index;
    }
    return 0;
}

AreaSelectionController::AreaSelectionController(ScreenProvider screens, QObject* parent)
    : QObject(parent), m_screenProvider(std::move(screens))
{
}

AreaSelectionController::~AreaSelectionController()
{
    for (const auto& window : m_windows)
        delete window.data();
}

void AreaSelectionController::beginSelection(Completion completion)
{
    if (m_completion)
        return;
    m_completion = std::move(completion);
    m_screens = m_screenProvider();
    const bool wayland = isWaylandSession();
    QPointer<AreaSelectionController> self(this);
    for (std::size_t index = 0; index < m_screens.size(); ++index) {
        const AreaOverlayScreen& screen = m_screens[index];
        // The still picture stands in for a see-through window, which needs a compositor. A Wayland
        // desktop always composes (and shows an application no picture of its screen).
        QPixmap background = screen.screen && !wayland ? screen.screen->grabWindow(0) : QPixmap();
        auto* window = new AreaSelectionOverlayView(
            QSizeF(screen.geometry.size()), screen.scale, std::move(background),
            [self, index](const QRectF& rect) {
                if (self)
                    self->finishAreaSelection(rect, index);
            },
            [self] {
                if (self)
                    self->finishAreaSelection(std::nullopt, std::nullopt);
            });
        window->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::X11BypassWindowManagerHint | Qt::NoDropShadowWindowHint);
        window->setWindowTitle(QStringLiteral("Select Area"));
        // A Wayland desktop composes the overlay over what is on screen. It stays a plain window of
        // the screen's size, not a full-screen one: the desktop shows nothing behind a full-screen window.
        if (wayland)
            window->setAttribute(Qt::WA_TranslucentBackground);
        window->setGeometry(screen.geometry);
        if (screen.screen)
            window->setScreen(screen.screen);
        m_windows.emplace_back(window);
    }
    for (const auto& window : m_windows) {
        window->show();
        window->raise();
    }
    if (!m_windows.empty()) {
        QWidget* key = m_windows[areaSelectionKeyScreen(m_screens, QCursor::pos())];
        key->activateWindow();
        key->setFocus();
    }
    // Escape anywhere in the application ends the selection, even while a field is being edited.
    qApp->installEventFilter(this);
}

void AreaSelectionController::finishAreaSelection(std::optional<QRectF> rect, std::optional<std::size_t> screenIndex)
{
    qApp->removeEventFilter(this);
    for (const auto& window : m_windows)
        if (window) {
            window->hide();
            window->deleteLater();
        }
    m_windows.clear();
    Completion completion = std::move(m_completion);
    m_completion = nullptr;
    std::optional<AreaSource> area;
    if (rect && screenIndex && *screenIndex < m_screens.size())
        area = areaSourceFor(*rect, m_screens[*screenIndex]);
    if (completion)
        completion(area);
}

bool AreaSelectionController::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && m_completion) {
        finishAreaSelection(std::nullopt, std::nullopt);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace pal

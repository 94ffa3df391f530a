#include "recorder/layout/CompactRecorderBar.h"

#include "recorder/layout/LayoutLabels.h"
#include "capture/sources/CaptureSourceListModel.h"
#include "recorder/RecorderLook.h"
#include "recorder/layout/CompactButtons.h"
#include "recorder/sources/CaptureSourcePickerView.h"
#include "ui/controls/ActivityIndicator.h"
#include "ui/controls/ButtonStyles.h"
#include "ui/controls/ElegantScrollBar.h"
#include "ui/controls/TextAndSymbol.h"
#include "ui/controls/ToggleRows.h"
#include "ui/surfaces/GlassSurfaces.h"
#include "ui/tokens/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolTip>
#include <QVBoxLayout>

namespace pal {
namespace {

QColor nearBlack() { return QColor::fromRgbF(0.059, 0.063, 0.075); }
QColor cardFill() { return QColor::fromRgbF(0.18, 0.188, 0.204); }
constexpr double barRadius = 20;
constexpr int barInset = 6; // the bar sits 6 inside the window's edge

QWidget* barDivider()
{
    auto* line = new QWidget;
    line->setFixedSize(1, 34);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, QColor::fromRgbF(1, 1, 1, 0.14));
    line->setPalette(palette);
    return line;
}

} // namespace

CompactRecorderBar::CompactRecorderBar(CaptureSourceListModel& sources, QWidget* parent) : QWidget(parent), m_sources(sources)
{
    setFixedSize(compactWidth, compactHeight);
    setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(barInset + 8, barInset + 8, barInset + 8, barInset + 8);
    row->setSpacing(8);

    m_return = new GhostIconButton(QStringLiteral("arrow.up.left.and.arrow.down.right"), 38,
                                   QStringLiteral("Return to the full recorder"));
    connect(m_return, &QAbstractButton::clicked, this, &CompactRecorderBar::returnRequested);
    row->addWidget(m_return, 0, Qt::AlignVCenter);
    row->addWidget(barDivider(), 0, Qt::AlignVCenter);

    // Without screen recording: the warning and the way to the full recorder's checklist.
    m_warning = new QWidget;
    auto* warningRow = new QHBoxLayout(m_warning);
    warningRow->setContentsMargins(0, 0, 0, 0);
    warningRow->setSpacing(8);
    warningRow->addWidget(new SymbolLabel(QStringLiteral("exclamationmark.triangle.fill"), 14, RecorderLook::warningRed(), 18), 0,
                          Qt::AlignVCenter);
    warningRow->addWidget(layoutLabel(QStringLiteral("Screen Recording permission is required"),
                                    Theme::font(12, QFont::Medium, Theme::FontDesign::rounded), Theme::textSecondary()),
                          0, Qt::AlignVCenter);
    warningRow->addStretch(1);
    m_review = new SecondaryButton(QStringLiteral("Review"));
    m_review->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_review, &QAbstractButton::clicked, this, &CompactRecorderBar::reviewRequested);
    warningRow->addWidget(m_review, 0, Qt::AlignVCenter);
    row->addWidget(m_warning, 1);

    m_controls = new QWidget;
    auto* controlsRow = new QHBoxLayout(m_controls);
    controlsRow->setContentsMargins(0, 0, 0, 0);
    controlsRow->setSpacing(8);
    auto* sourceRow = new QHBoxLayout;
    sourceRow->setSpacing(4);
    for (const CaptureSourceKind kind : {CaptureSourceKind::display, CaptureSourceKind::window, CaptureSourceKind::area,
                                         CaptureSourceKind::iosDevice}) {
        auto* button = new CompactSourceButton(kind, kind == m_sourceKind, false);
        m_sourceButtons[std::size_t(kind)] = button;
        sourceRow->addWidget(button, 0, Qt::AlignVCenter);
        connect(button, &QAbstractButton::clicked, this, [this, kind] {
            // The window and device lists open at once with what was listed and fill in afresh:
            // windows and devices come and go.
            if (kind == CaptureSourceKind::window || kind == CaptureSourceKind::iosDevice) {
                setSourcePickerKind(kind);
                if (m_sources.loadState().kind != CaptureSourceLoadState::Kind::loading)
                    m_sources.refresh();
            }
            emit sourceKindPressed(kind);
        });
    }
    controlsRow->addLayout(sourceRow);
    controlsRow->addWidget(barDivider(), 0, Qt::AlignVCenter);
    m_toggles = new CompactInputToggles;
    controlsRow->addWidget(m_toggles, 0, Qt::AlignVCenter);
    controlsRow->addWidget(barDivider(), 0, Qt::AlignVCenter);
    m_recordSlot = new QHBoxLayout;
    m_recordSlot->setContentsMargins(0, 0, 0, 0);
    controlsRow->addLayout(m_recordSlot, 1);
    m_notesButton = new GhostIconButton(QStringLiteral("info.circle"), 28, QStringLiteral("What this desktop can't do"));
    connect(m_notesButton, &QAbstractButton::clicked, this, [this] {
        QToolTip::showText(m_notesButton->mapToGlobal(QPoint(0, m_notesButton->height() + 4)), m_notesButton->toolTip(),
                           m_notesButton);
    });
    controlsRow->addWidget(m_notesButton, 0, Qt::AlignVCenter);
    setDesktopNotes({});
    row->addWidget(m_controls, 1);

    connect(&m_sources, &CaptureSourceListModel::selectionChanged, this, &CompactRecorderBar::showSelection);
    setScreenRecordingGranted(true);
    showSelection();
}

CompactRecorderBar::~CompactRecorderBar() { delete m_popover; }

QWidget* CompactRecorderBar::returnButton() const { return m_return; }
QWidget* CompactRecorderBar::desktopNotesButton() const { return m_notesButton; }

void CompactRecorderBar::setDesktopNotes(const QStringList& notes)
{
    m_notesButton->setToolTip(notes.join(QStringLiteral("\n\n")));
    m_notesButton->setVisible(!notes.isEmpty());
}
QWidget* CompactRecorderBar::reviewButton() const { return m_review; }

void CompactRecorderBar::setRecordControl(QWidget* recordControl)
{
    while (QLayoutItem* item = m_recordSlot->takeAt(0)) {
        if (QWidget* old = item->widget())
            old->deleteLater();
        delete item;
    }
    if (recordControl)
        m_recordSlot->addWidget(recordControl, 1, Qt::AlignVCenter);
}

void CompactRecorderBar::setScreenRecordingGranted(bool granted)
{
    m_controls->setVisible(granted);
    m_warning->setVisible(!granted);
    if (!granted)
        setSourcePickerKind(std::nullopt);
}

void CompactRecorderBar::setSourceKind(CaptureSourceKind kind)
{
    m_sourceKind = kind;
    showSelection();
}

void CompactRecorderBar::setCoordinatorIdle(bool idle) { m_toggles->setEnabled(idle); }

void CompactRecorderBar::showSelection()
{
    const std::optional<CaptureSource>& selection = m_sources.selection();
    for (CompactSourceButton* button : m_sourceButtons) {
        button->setSelected(button->kind() == m_sourceKind);
        button->setHasSelection(selection && selection->kind() == button->kind());
    }
}

void CompactRecorderBar::setSourcePickerKind(std::optional<CaptureSourceKind> kind)
{
    if (kind == m_pickerKind)
        return;
    m_pickerKind = kind;
    if (m_popover) {
        // Closing by code is not a dismissal by the user.
        m_popover->m_closingQuietly = true;
        m_popover->hide();
        m_popover->deleteLater();
        m_popover = nullptr;
    }
    if (kind) {
        m_popover = new SourcePopover(m_sources, *kind);
        connect(m_popover, &SourcePopover::sourceChosen, this, [this](const CaptureSource& source) {
            m_sources.setSelection(source);
            setSourcePickerKind(std::nullopt);
        });
        connect(m_popover, &SourcePopover::dismissed, this, [this, shown = *kind] {
            if (m_pickerKind == shown) {
                m_popover->deleteLater();
                m_popover = nullptr;
                m_pickerKind.reset();
                emit sourcePickerKindChanged();
            }
        });
        m_popover->showUnder(sourceButton(*kind));
    }
    emit sourcePickerKindChanged();
}

QPainterPath CompactRecorderBar::outline() const
{
    const QRectF bar = QRectF(rect()).adjusted(barInset, barInset, -barInset, -barInset);
    QPainterPath shape;
    shape.addRoundedRect(bar, barRadius, barRadius);
    return shape;
}

void CompactRecorderBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = outline();
    const QRectF bar = shape.boundingRect();
    // The thin material cannot sample the desktop: the window's colour, nearly opaque, keeps a light
    // desktop from washing out the text, and a faint wash under the near-black tint stands in for it.
    painter.fillPath(shape, Theme::withOpacity(Theme::windowBackground(), RecorderLook::floatingCardOpacity));
    painter.fillPath(shape, QColor::fromRgbF(1, 1, 1, 0.06));
    painter.fillPath(shape, Theme::withOpacity(nearBlack(), 0.72));
    QLinearGradient edge(bar.topLeft(), bar.bottomLeft());
    edge.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.3));
    edge.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0.06));
    painter.setPen(QPen(QBrush(edge), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(bar.adjusted(0.5, 0.5, -0.5, -0.5), barRadius - 0.5, barRadius - 0.5);
}

SourcePopover::SourcePopover(CaptureSourceListModel& sources, CaptureSourceKind kind, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint), m_sources(sources), m_kind(kind)
{
    setFixedWidth(340);
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(12);
    auto* header = new QHBoxLayout;
    header->addWidget(layoutLabel(title(), Theme::font(13, QFont::DemiBold, Theme::FontDesign::rounded), Theme::textPrimary()),
                      0, Qt::AlignVCenter);
    header->addStretch(1);
    auto* reload = new GlassIconButton(QStringLiteral("arrow.clockwise"), 26, QStringLiteral("Look for sources again"));
    connect(reload, &QAbstractButton::clicked, this, [this] { m_sources.refresh(); });
    m_reload = reload;
    header->addWidget(reload, 0, Qt::AlignVCenter);
    column->addLayout(header);
    auto* hairline = new QWidget;
    hairline->setFixedHeight(1);
    hairline->setAutoFillBackground(true);
    QPalette palette = hairline->palette();
    palette.setColor(QPalette::Window, QColor::fromRgbF(1, 1, 1, 0.08));
    hairline->setPalette(palette);
    column->addWidget(hairline);

    connect(&m_sources, &CaptureSourceListModel::loadStateChanged, this, &SourcePopover::rebuildBody);
    connect(&m_sources, &CaptureSourceListModel::windowsChanged, this, &SourcePopover::rebuildBody);
    connect(&m_sources, &CaptureSourceListModel::iosDevicesChanged, this, &SourcePopover::rebuildBody);
    connect(&m_sources, &CaptureSourceListModel::selectionChanged, this, &SourcePopover::rebuildBody);
    rebuildBody();
}

QString SourcePopover::title() const
{
    return m_kind == CaptureSourceKind::window ? QStringLiteral("Choose a Window") : QStringLiteral("Choose a Device");
}

QWidget* SourcePopover::reloadButton() const { return m_reload; }
QList<QWidget*> SourcePopover::rows() const { return m_rows; }

void SourcePopover::rebuildBody()
{
    auto* column = static_cast<QVBoxLayout*>(layout());
    if (m_body) {
        column->removeWidget(m_body);
        m_body->deleteLater();
    }
    m_rows.clear();
    const CaptureSourceLoadState& state = m_sources.loadState();
    const auto message = [](const QString& text, const QColor& color, Qt::Alignment alignment) {
        QLabel* label = layoutLabel(text, Theme::font(11, QFont::Normal), color);
        label->setWordWrap(true);
        label->setAlignment(alignment);
        label->setMinimumHeight(100);
        return label;
    };
    switch (state.kind) {
    case CaptureSourceLoadState::Kind::idle:
    case CaptureSourceLoadState::Kind::loading: {
        m_body = new QWidget;
        m_body->setFixedHeight(100);
        auto* centre = new QVBoxLayout(m_body);
        centre->addStretch(1);
        centre->addWidget(new ActivityIndicator(16), 0, Qt::AlignCenter);
        centre->addStretch(1);
        m_bodyState = QStringLiteral("loading");
        break;
    }
    case CaptureSourceLoadState::Kind::failed:
        m_body = message(state.message, RecorderLook::warningRed(), Qt::AlignLeft | Qt::AlignVCenter);
        m_bodyState = QStringLiteral("failed");
        break;
    case CaptureSourceLoadState::Kind::loaded: {
        auto* inset = new GlassInset(20, Theme::withOpacity(cardFill(), 0.5));
        auto* insetLayout = new QVBoxLayout(inset);
        insetLayout->setContentsMargins(0, 0, 0, 0);
        auto* list = new QWidget;
        auto* rows = new QVBoxLayout(list);
        rows->setContentsMargins(4, 4, 4, 4);
        rows->setSpacing(2);
        const auto addRow = [&](const QString& icon, const QString& rowTitle, const QString& subtitle, const CaptureSource& source) {
            auto* row = new SelectableRow(icon, rowTitle, subtitle, m_sources.selection() == source);
            connect(row, &QAbstractButton::clicked, this, [this, source] { emit sourceChosen(source); });
            rows->addWidget(row);
            m_rows.append(row);
        };
        QString empty;
        int foundPhones = 0;
        if (m_kind == CaptureSourceKind::window) {
            for (const WindowSource& window : m_sources.windows())
                addRow(QStringLiteral("macwindow"), QString::fromStdString(window.title), QString::fromStdString(window.applicationName), CaptureSource{window});
            if (m_sources.windows().empty())
                empty = QStringLiteral("No windows found. Open an app, then try again.");
        } else if (m_kind == CaptureSourceKind::iosDevice) {
            // Nothing here can be recorded on Linux: the note, and the phones found, dimmed.
            empty = phoneRecordingUnavailableNote();
            for (const IOSDevice& device : m_sources.iosDevices()) {
                QWidget* found = foundPhoneLine(QString::fromStdString(device.marketingName.value_or(device.name)));
                found->setContentsMargins(12, 0, 12, 8);
                rows->addWidget(found);
                ++foundPhones;
            }
        }
        if (!empty.isEmpty()) {
            QLabel* label = message(empty, Theme::textSecondary(), Qt::AlignCenter);
            label->setContentsMargins(12, 12, 12, 12);
            if (foundPhones == 0) {
                rows->addWidget(label);
            } else {
                label->setMinimumHeight(0);
                rows->insertWidget(0, label);
            }
            m_bodyState = QStringLiteral("empty");
        } else {
            m_bodyState = QStringLiteral("list");
        }
        rows->addStretch(1);
        auto* scroll = new QScrollArea;
        scroll->setWidget(list);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->viewport()->setAutoFillBackground(false);
        list->setAutoFillBackground(false); // after setWidget, which turns it on
        installElegantScrollBars(*scroll);
        scroll->setMaximumHeight(320);
        scroll->setMinimumHeight(std::min(320, list->sizeHint().height()));
        insetLayout->addWidget(scroll);
        m_body = inset;
        break;
    }
    }
    column->addWidget(m_body);
    adjustSize();
}

void SourcePopover::showUnder(QWidget* anchor)
{
    adjustSize();
    const QPoint below = anchor->mapToGlobal(QPoint(anchor->width() / 2, anchor->height()));
    move(below.x() - width() / 2, below.y() + 6);
    show();
    // The keys go to the popover while it is open: they start on the chosen row, or the first one.
    QWidget* start = m_reload;
    for (QWidget* row : m_rows)
        if (auto* selectable = qobject_cast<SelectableRow*>(row); selectable && selectable->isEnabled()
                                                                   && (selectable->isSelected() || start == m_reload))
            start = selectable;
    if (start)
        start->setFocus(Qt::PopupFocusReason);
}

void SourcePopover::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), nearBlack());
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.08), 1));
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

void SourcePopover::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!m_closingQuietly)
        emit dismissed();
}

} // namespace pal

#include "recorder/sources/CaptureSourcePickerView.h"

#include "capture/sources/CaptureSourceListModel.h"
#include "recorder/area/AreaSelectionOverlay.h"
#include "ui/controls/ActivityIndicator.h"
#include "ui/controls/ButtonStyles.h"
#include "ui/controls/KeyboardOperable.h"
#include "ui/controls/KitAccessibility.h"
#include "ui/controls/PanelSection.h"
#include "ui/controls/TextAndSymbol.h"
#include "ui/controls/ToggleRows.h"
#include "ui/surfaces/GlassSurfaces.h"
#include "ui/surfaces/SelectionBadge.h"
#include "ui/tokens/SymbolIcons.h"
#include "ui/tokens/Theme.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace pal {
namespace {

constexpr std::array<CaptureSourceKind, 4> allKinds{CaptureSourceKind::display, CaptureSourceKind::window,
                                                   CaptureSourceKind::area, CaptureSourceKind::iosDevice};

QColor darkFill() { return QColor::fromRgbF(0.18, 0.188, 0.204); }
// Notes and idle symbols on the tiles' and insets' raised fills: the secondary grey reads there.
QColor dimText() { return Theme::textSecondary(); }
QColor errorText() { return QColor::fromRgbF(1.0, 0.36, 0.42); }
QColor lightAccent() { return QColor::fromRgbF(0.702, 0.616, 0.988); }

QString text(const std::string& value) { return QString::fromStdString(value); }

// A rounded inset holding a centred column: the empty notes and the area prompt.
QWidget* noteInset(QVBoxLayout*& column)
{
    auto* inset = new GlassInset(20, Theme::withOpacity(darkFill(), 0.5));
    column = new QVBoxLayout(inset);
    column->setContentsMargins(12, 20, 12, 20);
    column->setSpacing(8);
    return inset;
}

QWidget* noteSymbol(const QString& symbol)
{
    return new SymbolLabel(symbol, 18, dimText(), 24);
}

QLabel* noteText(const QString& value, Qt::Alignment alignment, const QColor& color)
{
    QLabel* label = makePlainLabel(value, Theme::font(11, QFont::Normal), color, nullptr);
    label->setWordWrap(true);
    label->setAlignment(alignment);
    return label;
}

} // namespace

QWidget* foundPhoneLine(const QString& name)
{
    auto* line = new QWidget;
    line->setAccessibleName(name);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 4, 0, 0);
    row->setSpacing(8);
    row->addWidget(new SymbolLabel(QStringLiteral("iphone"), 13, Theme::textSecondary(), 18), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(new ElidedLabel(name, Theme::font(13, QFont::Medium), Theme::textPrimary(), Qt::ElideMiddle));
    texts->addWidget(new ElidedLabel(foundPhoneSubtitle(), Theme::font(11, QFont::Normal), Theme::textSecondary()));
    row->addLayout(texts, 1);
    return line;
}

QString sourceKindTitle(CaptureSourceKind kind)
{
    switch (kind) {
    case CaptureSourceKind::display: return QStringLiteral("Display");
    case CaptureSourceKind::window: return QStringLiteral("Window");
    case CaptureSourceKind::area: return QStringLiteral("Area");
    case CaptureSourceKind::iosDevice: return QStringLiteral("Device");
    }
    return {};
}

QString sourceKindSymbol(CaptureSourceKind kind)
{
    switch (kind) {
    case CaptureSourceKind::display: return QStringLiteral("display");
    case CaptureSourceKind::window: return QStringLiteral("macwindow");
    case CaptureSourceKind::area: return QStringLiteral("crop");
    case CaptureSourceKind::iosDevice: return QStringLiteral("iphone");
    }
    return {};
}

std::pair<QString, QString> emptySourceNote(CaptureSourceKind kind)
{
    switch (kind) {
    case CaptureSourceKind::display: return {QStringLiteral("display"), QStringLiteral("No displays found.")};
    case CaptureSourceKind::window:
        return {QStringLiteral("macwindow"), QStringLiteral("No windows found. Open an app, then look again.")};
    case CaptureSourceKind::iosDevice: return {QStringLiteral("iphone"), phoneRecordingUnavailableNote()};
    case CaptureSourceKind::area: break;
    }
    return {};
}

QString phoneRecordingUnavailableNote()
{
    return QStringLiteral("Recording a connected phone's screen isn't available on Linux.");
}

QString foundPhoneSubtitle()
{
    return QStringLiteral("Connected over USB · can't be recorded here");
}

SourcePickerContent sourcePickerContent(const CaptureSourceListModel& model, CaptureSourceKind kind)
{
    using L = CaptureSourceLoadState::Kind;
    switch (model.loadState().kind) {
    case L::idle:
    case L::loading: return SourcePickerContent::progress;
    case L::failed: return SourcePickerContent::failure;
    case L::loaded: break;
    }
    switch (kind) {
    case CaptureSourceKind::display: return model.displays().empty() ? SourcePickerContent::emptyNote : SourcePickerContent::list;
    case CaptureSourceKind::window: return model.windows().empty() ? SourcePickerContent::emptyNote : SourcePickerContent::list;
    case CaptureSourceKind::iosDevice: return SourcePickerContent::emptyNote; // the note, with what was found
    case CaptureSourceKind::area:
        return model.selection() && model.selection()->kind() == CaptureSourceKind::area ? SourcePickerContent::selectedArea
                                                                                         : SourcePickerContent::areaPrompt;
    }
    return SourcePickerContent::progress;
}

SourceTypeTile::SourceTypeTile(CaptureSourceKind kind, bool isSelected, QWidget* parent)
    : QAbstractButton(parent), m_kind(kind), m_selected(isSelected)
{
    setText(sourceKindTitle(kind));
    setAccessibleName(text());
    // One kind of the four is chosen: screen readers hear a group of choices, the chosen one checked.
    announceAs(*this, AnnouncedRole::choice);
    setCheckable(true);
    setChecked(isSelected);
    makeKeyboardOperable(*this, [this] { return FocusRingShape{QRectF(rect()), 18}; });
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SourceTypeTile::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    setChecked(selected);
    update();
}

QSize SourceTypeTile::sizeHint() const { return {140, 48}; }
QSize SourceTypeTile::minimumSizeHint() const { return {10 + 16, 48}; }

void SourceTypeTile::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SourceTypeTile::leaveEvent(QEvent* event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void SourceTypeTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF tile = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    paintGlassChip(painter, tile, 18, m_selected ? 1.0 : 0.0);
    // The kit's chip is opaque, so the hover shows as a light wash over it rather than a fill behind it.
    if (m_hovering && !m_selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(1, 1, 1, 0.06));
        painter.drawRoundedRect(tile, 18, 18);
    }

    const QRectF badge(8, (height() - 28) / 2.0, 28, 28);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_selected ? Theme::withOpacity(Theme::accent(), 0.18) : darkFill());
    painter.drawRoundedRect(badge, 7, 7);
    const QPixmap symbol = tintedSymbol(sourceKindSymbol(m_kind), 12, m_selected ? lightAccent() : dimText(), devicePixelRatioF());
    const QSizeF symbolSize = symbol.deviceIndependentSize();
    painter.drawPixmap(QPointF(badge.center().x() - symbolSize.width() / 2, badge.center().y() - symbolSize.height() / 2), symbol);

    painter.setFont(Theme::font(12, QFont::DemiBold));
    painter.setPen(m_selected ? Theme::textPrimary() : Theme::textSecondary());
    const qreal titleLeft = badge.right() + 6;
    const qreal titleRight = width() - 8 - (m_selected ? 14 + 8 : 2);
    const QRectF titleRect(titleLeft, 0, std::max<qreal>(0, titleRight - titleLeft), height());
    drawTextLine(painter, titleRect, painter.fontMetrics().elidedText(text(), Qt::ElideRight, int(titleRect.width())),
                 Qt::AlignVCenter | Qt::AlignLeft, Qt::LeftToRight);
    if (m_selected)
        paintSelectionBadge(painter, QPointF(width() - 8 - 7, height() / 2.0), 14);
}

CaptureSourcePickerView::CaptureSourcePickerView(CaptureSourceListModel& model, AreaSelectionController& areaSelection,
                                                 CaptureSourceKind kind, QWidget* parent)
    : QWidget(parent), m_model(model), m_areaSelection(areaSelection), m_kind(kind)
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);

    auto* grid = new QWidget;
    grid->setAccessibleName(QStringLiteral("Recording source type"));
    auto* gridLayout = new QGridLayout(grid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setHorizontalSpacing(8);
    gridLayout->setVerticalSpacing(8);
    for (std::size_t i = 0; i < allKinds.size(); ++i) {
        const CaptureSourceKind tileKind = allKinds[i];
        auto* tile = new SourceTypeTile(tileKind, tileKind == kind);
        m_tiles[i] = tile;
        gridLayout->addWidget(tile, int(i / 2), int(i % 2));
        connect(tile, &QAbstractButton::clicked, this, [this, tileKind] {
            setKind(tileKind);
            emit kindEdited(tileKind);
        });
    }
    column->addWidget(grid);

    m_content = new QWidget;
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_content);

    m_refresh = new GlassIconButton(QStringLiteral("arrow.clockwise"), 24, QString::fromUtf8(refreshHelp));
    // Each click lists again, even while a listing runs.
    connect(m_refresh, &QAbstractButton::clicked, this, [this] { (void)m_model.refresh(); });

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new PanelSection(QStringLiteral("Source"), body, m_refresh));

    for (auto signal : {&CaptureSourceListModel::displaysChanged, &CaptureSourceListModel::windowsChanged,
                        &CaptureSourceListModel::iosDevicesChanged, &CaptureSourceListModel::loadStateChanged,
                        &CaptureSourceListModel::selectionChanged})
        connect(&model, signal, this, &CaptureSourcePickerView::rebuildContent);
    rebuildContent();
}

void CaptureSourcePickerView::setKind(CaptureSourceKind kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    for (SourceTypeTile* tile : m_tiles)
        tile->setSelected(tile->kind() == kind);
    rebuildContent();
}

void CaptureSourcePickerView::beginAreaSelection()
{
    // The completion may come after the picker has gone; the model still takes the area.
    QPointer<CaptureSourceListModel> model(&m_model);
    m_areaSelection.beginSelection([model](std::optional<AreaSource> area) {
        if (area && model)
            model->setSelection(CaptureSource{*area});
    });
}

QStringList CaptureSourcePickerView::foundPhones() const
{
    QStringList names;
    for (const QWidget* found : m_found)
        names << found->accessibleName();
    return names;
}

QString CaptureSourcePickerView::shownText() const
{
    return m_text ? m_text->text() : QString();
}

void CaptureSourcePickerView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous() && m_model.loadState().kind == CaptureSourceLoadState::Kind::idle)
        (void)m_model.refresh();
}

std::vector<QWidget*> CaptureSourcePickerView::contentStops() const
{
    std::vector<QWidget*> stops(m_rows.begin(), m_rows.end());
    if (m_areaButton)
        stops.push_back(m_areaButton);
    return stops;
}

void CaptureSourcePickerView::rebuildContent()
{
    // The content is made anew; where the keyboard was in it goes to the same place in the new one.
    std::optional<std::size_t> focusedStop;
    if (const QWidget* focused = QApplication::focusWidget(); focused && m_content->isAncestorOf(focused)) {
        const std::vector<QWidget*> stops = contentStops();
        focusedStop = stops.size();
        for (std::size_t i = 0; i < stops.size(); ++i)
            if (stops[i] == focused || stops[i]->isAncestorOf(focused))
                focusedStop = i;
    }

    while (QLayoutItem* item = m_contentLayout->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    m_rows.clear();
    m_found.clear();
    m_text = nullptr;
    m_areaButton = nullptr;
    m_shown = sourcePickerContent(m_model, m_kind);

    switch (m_shown) {
    case SourcePickerContent::progress: {
        auto* holder = new QWidget;
        holder->setFixedHeight(60);
        auto* row = new QHBoxLayout(holder);
        row->addStretch(1);
        row->addWidget(new ActivityIndicator(16));
        row->addStretch(1);
        m_contentLayout->addWidget(holder);
        break;
    }
    case SourcePickerContent::failure:
        m_text = noteText(m_model.loadState().message, Qt::AlignLeft, errorText());
        m_contentLayout->addWidget(m_text);
        break;
    case SourcePickerContent::emptyNote: {
        QVBoxLayout* column = nullptr;
        QWidget* inset = noteInset(column);
        const auto [symbol, note] = emptySourceNote(m_kind);
        column->addWidget(noteSymbol(symbol), 0, Qt::AlignHCenter);
        m_text = noteText(note, Qt::AlignHCenter, dimText());
        column->addWidget(m_text);
        // Phones that are there are listed under the note, to say they were found; nothing to choose.
        if (m_kind == CaptureSourceKind::iosDevice)
            for (const IOSDevice& device : m_model.iosDevices()) {
                QWidget* found = foundPhoneLine(text(device.marketingName.value_or(device.name)));
                column->addWidget(found);
                m_found.push_back(found);
            }
        m_contentLayout->addWidget(inset);
        break;
    }
    case SourcePickerContent::list: {
        auto* inset = new GlassInset(20, Theme::withOpacity(darkFill(), 0.5));
        auto* column = new QVBoxLayout(inset);
        column->setContentsMargins(4, 4, 4, 4);
        column->setSpacing(2);
        const auto addRow = [&](const QString& symbol, const QString& title, std::optional<QString> subtitle,
                                CaptureSource source) {
            auto* row = new SelectableRow(symbol, title, std::move(subtitle), m_model.selection() == source);
            connect(row, &QAbstractButton::clicked, this, [this, source] { m_model.setSelection(source); });
            column->addWidget(row);
            m_rows.push_back(row);
        };
        if (m_kind == CaptureSourceKind::display)
            for (const DisplaySource& display : m_model.displays())
                addRow(QStringLiteral("display"), text(display.displayName), std::nullopt, CaptureSource{display});
        else
            for (const WindowSource& window : m_model.windows())
                addRow(QStringLiteral("macwindow"), text(window.title), text(window.applicationName), CaptureSource{window});
        m_contentLayout->addWidget(inset);
        break;
    }
    case SourcePickerContent::selectedArea: {
        const auto& area = std::get<AreaSource>(m_model.selection()->value);
        auto* holder = new QWidget;
        auto* column = new QVBoxLayout(holder);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        auto* row = new SelectableRow(QStringLiteral("crop"), text(area.displayName), QStringLiteral("Selected area"), true);
        connect(row, &QAbstractButton::clicked, this, &CaptureSourcePickerView::beginAreaSelection);
        column->addWidget(row);
        m_rows.push_back(row);
        auto* again = new SecondaryButton(QStringLiteral("Select a Different Area\u2026"));
        connect(again, &QAbstractButton::clicked, this, &CaptureSourcePickerView::beginAreaSelection);
        column->addWidget(again, 0, Qt::AlignLeft);
        m_areaButton = again;
        m_contentLayout->addWidget(holder);
        break;
    }
    case SourcePickerContent::areaPrompt: {
        QVBoxLayout* column = nullptr;
        QWidget* inset = noteInset(column);
        column->addWidget(noteSymbol(QStringLiteral("crop")), 0, Qt::AlignHCenter);
        m_text = noteText(QStringLiteral("Drag to select a specific area of a display to record."), Qt::AlignHCenter, dimText());
        column->addWidget(m_text);
        column->addSpacing(4);
        auto* select = new SecondaryButton(QStringLiteral("Select Area\u2026"));
        connect(select, &QAbstractButton::clicked, this, &CaptureSourcePickerView::beginAreaSelection);
        column->addWidget(select, 0, Qt::AlignHCenter);
        m_areaButton = select;
        column->addStretch(0);
        m_contentLayout->addWidget(inset);
        break;
    }
    }

    // What was made now would come last in the Tab order; it follows the tiles, as on screen.
    const std::vector<QWidget*> stops = contentStops();
    std::vector<QWidget*> chain{m_tiles.back()};
    chain.insert(chain.end(), stops.begin(), stops.end());
    chainTabStops(chain);
    if (focusedStop) {
        QWidget* target = stops.empty() ? static_cast<QWidget*>(tile(m_kind)) : stops[std::min(*focusedStop, stops.size() - 1)];
        target->setFocus(Qt::OtherFocusReason);
    }
}

} // namespace pal

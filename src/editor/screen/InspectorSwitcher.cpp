#include "editor/screen/InspectorSwitcher.h"

#include "editor/inspectors/support/InspectorChrome.h"
#include "editor/model/EditorViewModel.h"
#include "ui/controls/ButtonStyles.h"
#include "ui/controls/ElegantScrollBar.h"
#include "ui/controls/KitAccessibility.h"
#include "ui/controls/TextAndSymbol.h"
#include "ui/tokens/Theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace pal {

namespace {

constexpr qreal tabButtonSize = 28;

// A tab's page: its inspector in a column that scrolls when it is taller than the panel.
QWidget* scrollingPage(QWidget* inspector)
{
    auto* area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(inspector);
    // The column's own surface shows through (setWidget turns the inspector's fill on).
    area->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
    inspector->setAutoFillBackground(false);
    installElegantScrollBars(*area);
    return area;
}

} // namespace

QString inspectorPlaceholderText(InspectorTab tab)
{
    switch (tab) {
    case InspectorTab::canvas: return QStringLiteral("The canvas settings will be here: aspect ratio, background, padding, corners and shadow.");
    case InspectorTab::cursor: return QStringLiteral("The cursor settings will be here: style, size, smoothing and click effects.");
    case InspectorTab::keyboard: return QStringLiteral("The keyboard settings will be here: shortcut labels and key sounds.");
    case InspectorTab::zoom: return QStringLiteral("The zoom settings will be here: the selected zoom region, automatic zooms and following the pointer.");
    case InspectorTab::motion3D: return QStringLiteral("The 3D motion of the selected piece will be here: tilt, spin, perspective and presets.");
    case InspectorTab::camera: return QStringLiteral("The camera bubble's settings will be here: shape, size, position and per-piece styles.");
    case InspectorTab::overlays: return QStringLiteral("The overlays will be here: images, videos, text, highlights and blurs with their layers.");
    case InspectorTab::audio: return QStringLiteral("The audio tracks will be here: levels, fades, music and voice ducking.");
    case InspectorTab::pieces: return QStringLiteral("The selected piece's settings will be here: speed, volume and cuts.");
    case InspectorTab::device: return QStringLiteral("The device frame will be here: frame, colour and the 3D phone.");
    }
    return {};
}

InspectorPanel::InspectorPanel(EditorContext& context, const EditorPlugIns& plugIns, QWidget* parent)
    : QWidget(parent), m_context(context), m_plugIns(plugIns)
{
    setObjectName(QStringLiteral("inspectorPanel"));
    setFixedWidth(panelWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Theme::spaceM, Theme::spaceM, Theme::spaceM, Theme::spaceM);
    column->setSpacing(Theme::spaceM);

    m_strip = new QWidget(this);
    auto* strip = new QHBoxLayout(m_strip);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(2);
    for (const InspectorTab tab : allInspectorTabs) {
        auto* button = new GlassIconButton(inspectorTabSymbol(tab), tabButtonSize, inspectorTabTitle(tab), false, m_strip);
        // A tab of the panel, heard as selected while it shows.
        button->setToggle(true);
        announceAs(*button, AnnouncedRole::navigationItem);
        button->setObjectName(QStringLiteral("inspectorTab-") + QString::fromUtf8(rawValue(tab).data()));
        connect(button, &QAbstractButton::clicked, this, [this, tab] { m_context.selection.setInspectorTab(tab); });
        strip->addWidget(button);
        m_buttons[std::size_t(tab)] = button;
    }
    strip->addStretch(1);
    column->addWidget(m_strip);

    m_title = makePlainLabel(QString(), Theme::font(17, QFont::Bold), Theme::textPrimary(), this);
    column->addWidget(m_title);
    column->addWidget(new InspectorSectionDivider(this));

    m_stack = new QStackedWidget(this);
    column->addWidget(m_stack, 1);

    connect(&m_context.selection, &EditorSelection::inspectorTabChanged, this, [this](InspectorTab tab) { showTab(tab); });
    connect(&m_context.document, &ProjectDocument::projectChanged, this, [this] { refreshTabs(); });
    refreshTabs();
}

GlassIconButton* InspectorPanel::tabButton(InspectorTab tab) const
{
    GlassIconButton* button = m_buttons[std::size_t(tab)];
    return button->isHidden() ? nullptr : button;
}

void InspectorPanel::clearSelections() { m_context.selection.clearSelections(); }

InspectorTabConditions InspectorPanel::conditions() const
{
    const EditorViewModel& model = m_context.viewModel;
    const auto& source = m_context.document.project().captureSource;
    return {model.hasCursorMovement(), !model.keyboardEvents().empty(), source && source->device.has_value()};
}

void InspectorPanel::refreshTabs()
{
    const auto offered = offeredInspectorTabs(conditions());
    if (offered != m_offered) {
        m_offered = offered;
        rebuildStrip();
    }
    showTab(m_context.selection.inspectorTab());
}

void InspectorPanel::rebuildStrip()
{
    for (const InspectorTab tab : allInspectorTabs)
        m_buttons[std::size_t(tab)]->setVisible(std::ranges::find(m_offered, tab) != m_offered.end());
}

void InspectorPanel::showTab(InspectorTab wanted)
{
    const InspectorTab tab = shownInspectorTab(wanted, conditions());
    if (tab != wanted) {
        // Everyone sharing the selection learns of the fallback; its change signal shows Canvas.
        m_context.selection.setInspectorTab(tab);
        return;
    }
    m_shown = tab;
    for (const InspectorTab each : allInspectorTabs)
        m_buttons[std::size_t(each)]->setActive(each == tab);
    m_title->setText(inspectorTabTitle(tab));
    const std::size_t index = std::size_t(tab);
    if (!m_pages[index]) {
        m_pages[index] = makePage(tab);
        m_scrollers[index] = scrollingPage(m_pages[index]);
        m_stack->addWidget(m_scrollers[index]);
    }
    // A page that gives way takes its keys along. The stack would hand them to the first control of
    // the page that comes (a slider there would then take the playhead's arrows); with nobody holding
    // them, the screen gives them to its stage.
    QWidget* outgoing = m_stack->currentWidget();
    if (QWidget* holder = QApplication::focusWidget();
        holder && outgoing && outgoing != m_scrollers[index] && outgoing->isAncestorOf(holder))
        holder->clearFocus();
    m_stack->setCurrentWidget(m_scrollers[index]);
}

QWidget* InspectorPanel::makePage(InspectorTab tab)
{
    const EditorPartFactory& factory = m_plugIns.inspector(tab);
    QWidget* inspector = factory ? factory(m_context) : nullptr;
    if (!inspector)
        inspector = new InspectorEmptyState(inspectorTabSymbol(tab), inspectorPlaceholderText(tab));
    if (inspector->objectName().isEmpty())
        inspector->setObjectName(QStringLiteral("inspector-") + QString::fromUtf8(rawValue(tab).data()));
    return inspector;
}

} // namespace pal

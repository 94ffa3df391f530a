#include "settings/SettingsView.h"

#include "appstate/AppState.h"
#include "appstate/WindowChrome.h"
#include "settings/EditorSettingsContent.h"
#include "settings/ExportSettingsContent.h"
#include "settings/RecordingSettingsContent.h"
#include "settings/SettingsCategories.h"
#include "settings/ShortcutsSettingsContent.h"
#include "ui/controls/ElegantScrollBar.h"
#include "ui/controls/KeyboardOperable.h"
#include "ui/controls/TextAndSymbol.h"
#include "ui/controls/ToggleRows.h"
#include "ui/surfaces/AmbientBackdrop.h"
#include "ui/surfaces/GlassSurfaces.h"
#include "ui/tokens/Theme.h"

#include <QBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QSystemTrayIcon>

#include <algorithm>

namespace pal {
namespace {

constexpr int categoryListWidth = 236;
constexpr int pageMaximumWidth = 760;
constexpr int pageSideMargin = 32;
constexpr int pageTopMargin = 28;
constexpr qreal panelTint = 0.55;
constexpr qreal panelElevation = 10;

QScrollArea* scrollingFrame(QWidget* content)
{
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(pageSideMargin, pageTopMargin, pageSideMargin, pageTopMargin);
    row->setSpacing(0);
    content->setMaximumWidth(pageMaximumWidth);
    row->addStretch(0);
    row->addWidget(content, 1);
    row->addStretch(0);

    auto* area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The glass panel behind shows through.
    area->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
    holder->setAutoFillBackground(false);
    area->setWidget(holder);
    installElegantScrollBars(*area);
    return area;
}

} // namespace

bool systemTrayAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

SettingsView::SettingsView(SettingsServices services, QWidget* parent)
    : QWidget(parent)
    , m_appState(services.appState)
{
    // The panel keeps room around itself for its shadow; the visible edges line up with the rest.
    const QMargins shadow = GlassPanel::shadowMargins(panelElevation);
    const int edge = static_cast<int>(Theme::spaceL);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(edge, 0, std::max(0, edge - shadow.right()), std::max(0, edge - shadow.bottom()));
    root->setSpacing(0);

    // The title area, which also moves the window.
    auto* header = new QWidget;
    header->setFixedHeight(titleBarStripHeight);
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(0, 0, 0, 0);
    headerColumn->setSpacing(1);
    headerColumn->addStretch(1);
    headerColumn->addWidget(makePlainLabel(QStringLiteral("Settings"),
                                           Theme::font(14, QFont::DemiBold, Theme::FontDesign::rounded),
                                           Theme::textPrimary(), header));
    m_summary = makePlainLabel(QString(), Theme::font(11, QFont::Normal), Theme::textSecondary(), header);
    headerColumn->addWidget(m_summary);
    headerColumn->addStretch(1);
    root->addWidget(header);
    new WindowTitleBar(this);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(std::max(0, edge - shadow.left()));
    root->addLayout(body, 1);

    m_categoryList = new QWidget;
    m_categoryList->setFixedWidth(categoryListWidth);
    auto* list = new QVBoxLayout(m_categoryList);
    list->setContentsMargins(0, shadow.top(), 0, 0);
    list->setSpacing(static_cast<int>(Theme::spaceXS));
    list->addStretch(1);
    body->addWidget(m_categoryList);

    auto* panel = new GlassPanel(Theme::radiusL, panelTint, panelElevation);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget;
    panelLayout->addWidget(m_pages);
    body->addWidget(panel, 1);

    m_general = new GeneralSettingsContent(services.appSettings, services.launchAtLogin,
                                           std::move(services.isTrayAvailable), std::move(services.chooseFolder));
    addPage(SettingsCategory::general, m_general);
    m_recording = new RecordingSettingsContent(services.appSettings);
    addPage(SettingsCategory::recording, m_recording);
    m_editor = new EditorSettingsContent(services.appSettings, services.previewPerformance);
    addPage(SettingsCategory::editor, m_editor);
    if (services.exportChoices) {
        m_export = new ExportSettingsContent(*services.exportChoices);
        addPage(SettingsCategory::exportSettings, m_export);
    }
    m_shortcuts = new ShortcutsSettingsContent(services.shortcuts, services.hotKeys);
    addPage(SettingsCategory::shortcuts, m_shortcuts);

    connect(&m_appState, &AppState::pendingSettingsCategoryChanged, this, [this] {
        if (isVisible())
            takePendingCategory();
    });
    select(SettingsCategory::general);
}

bool SettingsView::focusNextPrevChild(bool next)
{
    chainTabStops(focusableInWidgetOrder(*this));
    return QWidget::focusNextPrevChild(next);
}

void SettingsView::addPage(SettingsCategory category, QWidget* content)
{
    auto* row = new SelectableRow(settingsCategorySymbol(category), settingsCategoryTitle(category),
                                  summaryOf(category), false);
    auto* list = static_cast<QVBoxLayout*>(m_categoryList->layout());
    list->insertWidget(list->count() - 1, row);
    connect(row, &QAbstractButton::clicked, this, [this, category] { showCategory(category); });
    m_rows[category] = row;

    QScrollArea* frame = scrollingFrame(content);
    m_pages->addWidget(frame);
    m_frames[category] = frame;
}

SelectableRow* SettingsView::categoryRow(SettingsCategory category) const
{
    const auto found = m_rows.find(category);
    return found == m_rows.end() ? nullptr : found->second;
}

QWidget* SettingsView::pageFrame(SettingsCategory category) const
{
    const auto found = m_frames.find(category);
    return found == m_frames.end() ? nullptr : found->second;
}

void SettingsView::showCategory(SettingsCategory category)
{
    if (offers(category) && category != m_current)
        select(category);
}

void SettingsView::select(SettingsCategory category)
{
    m_current = category;
    for (const auto& [each, row] : m_rows)
        row->setSelected(each == category);
    m_pages->setCurrentWidget(m_frames.at(category));
    m_summary->setText(summaryOf(category));
    emit currentCategoryChanged();
}

void SettingsView::takePendingCategory()
{
    const auto pending = m_appState.pendingSettingsCategory();
    if (!pending)
        return;
    m_appState.setPendingSettingsCategory(std::nullopt);
    showCategory(*pending);
}

QString SettingsView::summaryOf(SettingsCategory category) const
{
    return settingsCategorySummary(category, m_general && m_general->offersTaskbar());
}

QString SettingsView::headerSummary() const
{
    return m_summary->text();
}

void SettingsView::showSummaries()
{
    for (const auto& [category, row] : m_rows)
        if (row->subtitleLabel())
            row->subtitleLabel()->setText(summaryOf(category));
    m_summary->setText(summaryOf(m_current));
}

void SettingsView::showEvent(QShowEvent* event)
{
    showSummaries();
    takePendingCategory();
    QWidget::showEvent(event);
}

void SettingsView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintAmbientBackdrop(painter, rect());
}

} // namespace pal

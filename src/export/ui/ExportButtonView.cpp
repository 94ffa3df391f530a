#include "export/ui/ExportButtonView.h"

#include "export/ExportPipelines.h"
#include "export/ExportSettingsStore.h"
#include "export/ui/ExportPresentation.h"
#include "export/ui/ExportRowParts.h"
#include "export/ui/ExportSaveDialog.h"
#include "export/ui/ExportSettingsForm.h"
#include "export/ui/ProgressRing.h"
#include "platform/system/FileManagerReveal.h"
#include "platform/system/NotificationCenter.h"
#include "project/ProjectDocument.h"
#include "ui/controls/ButtonStyles.h"
#include "ui/controls/TextAndSymbol.h"
#include "ui/tokens/Theme.h"

#include <QBoxLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>

namespace pal {
namespace {

enum RowKind { idleRow, exportingRow, finishedRow, failedRow, cancelledRow };

RowKind rowKind(const ExportState& state)
{
    return static_cast<RowKind>(state.value.index());
}

QColor grey(qreal level) { return QColor::fromRgbF(float(level), float(level), float(level)); }

} // namespace

ExportButtonView::ExportButtonView(ProjectDocument& document, ExportSettingsStore& settings, ExportPipelineRunner runner,
                                   NotificationCenter& notifications, ExportFlowServices services, QWidget* parent)
    : QWidget(parent)
    , m_document(document)
    , m_settings(settings)
    , m_coordinator(runner ? std::move(runner) : standardExportRunner())
{
    if (!services.chooseSaveDestination)
        services.chooseSaveDestination = exportSaveDialogChooser(this);
    m_flow = std::make_unique<ExportFlow>(
        m_coordinator, m_settings,
        [this]() -> std::optional<ExportSubject> { return ExportSubject{m_document.project(), m_document.packagePath()}; },
        ExportFlowLogTexts{"Could not prepare clipboard export: %{public}s",
                           "Export completed but its file URL could not be copied to the clipboard"},
        std::move(services), false);
    connect(m_flow.get(), &ExportFlow::changed, this, &ExportButtonView::showState);
    observeAppMenuCommands(notifications, this, [this](AppMenuCommand command) { handleMenuCommand(command); });

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    showState();
}

QMessageBox* ExportButtonView::largeGIFAlert() const
{
    // An answered alert stays until its deletion comes round; it is gone for the user.
    return m_alert && m_alert->isVisible() ? m_alert.data() : nullptr;
}

QWidget* ExportButtonView::optionsPopover() const
{
    return m_popover;
}

ExportButtonView::~ExportButtonView()
{
    // The flow listens to the coordinator, which goes first.
    m_flow.reset();
    delete m_popover;
}

QStringList ExportButtonView::rowTexts() const
{
    return visibleTexts(m_row);
}

QAbstractButton* ExportButtonView::rowButton(const QString& text) const
{
    if (!m_row)
        return nullptr;
    for (auto* button : m_row->findChildren<QAbstractButton*>())
        if (button->text() == text && !button->isHidden())
            return button;
    return nullptr;
}

bool ExportButtonView::isShowingOptions() const
{
    return m_popover && m_popover->isVisible();
}

ExportSettingsForm* ExportButtonView::optionsForm() const
{
    return m_popover ? m_popover->findChild<ExportSettingsForm*>() : nullptr;
}

QAbstractButton* ExportButtonView::optionsButton(const QString& text) const
{
    if (!m_popover)
        return nullptr;
    for (auto* button : m_popover->findChildren<QAbstractButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

void ExportButtonView::showOptions()
{
    if (isShowingOptions())
        return;
    QWidget* popover = makeExportPopover(this);
    auto* column = new QVBoxLayout(popover);
    const int margin = static_cast<int>(Theme::spaceL);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(static_cast<int>(Theme::spaceL));

    auto* header = new QVBoxLayout;
    header->setSpacing(2);
    header->addWidget(makePlainLabel(QStringLiteral("Export"), Theme::font(15, QFont::DemiBold, Theme::FontDesign::rounded),
                                     grey(0.96), popover));
    QLabel* description = makePlainLabel(exportFormatDescription(m_settings.format()), Theme::font(11, QFont::Normal),
                                         Theme::textTertiary(), popover);
    description->setWordWrap(true);
    header->addWidget(description);
    column->addLayout(header);
    connect(&m_settings, &ExportSettingsStore::formatChanged, description,
            [description](ExportFormat format) { description->setText(exportFormatDescription(format)); });

    const RecordingProject& project = m_document.project();
    column->addWidget(new ExportSettingsForm(m_settings, project.source.height, project.canvas.aspectRatio, true, popover));

    auto* actions = new QHBoxLayout;
    actions->setSpacing(static_cast<int>(Theme::spaceS));
    actions->addStretch(1);
    auto* copy = new SecondaryButton(QStringLiteral("Copy Export"), false, popover);
    auto* save = new PrimaryButton(QStringLiteral("Export to File"), Theme::accent(), popover);
    actions->addWidget(copy);
    actions->addWidget(save);
    column->addLayout(actions);
    connect(copy, &QAbstractButton::clicked, this, [this] { requestExport(ExportAction::clipboard); });
    connect(save, &QAbstractButton::clicked, this, [this] { requestExport(ExportAction::file); });
    addDefaultAction(popover, save);

    m_popover = popover;
    showPopoverUnder(popover, this);
}

void ExportButtonView::hideOptions()
{
    if (m_popover)
        m_popover->close();
}

void ExportButtonView::requestExport(ExportAction action)
{
    hideOptions();
    m_flow->perform(action, false);
}

void ExportButtonView::handleMenuCommand(AppMenuCommand command)
{
    switch (exportMenuResponse(command, m_coordinator.state())) {
    case ExportMenuResponse::none: return;
    case ExportMenuResponse::openOptions: showOptions(); return;
    case ExportMenuResponse::exportToFile: requestExport(ExportAction::file); return;
    case ExportMenuResponse::exportToClipboard: requestExport(ExportAction::clipboard); return;
    }
}

void ExportButtonView::showState()
{
    if (m_flow->isShowingLongGIFWarning() && !largeGIFAlert())
        m_alert = showLargeGIFAlert(this, *m_flow);
    const ExportState& state = m_coordinator.state();
    const RowKind kind = rowKind(state);
    if (kind == exportingRow && m_shownKind == exportingRow) {
        const double progress = state.as<ExportState::Exporting>()->progress;
        m_ring->setProgress(progress);
        m_percent->setText(exportingText(progress));
        return;
    }
    rebuildRow();
}

void ExportButtonView::rebuildRow()
{
    const ExportState& state = m_coordinator.state();
    const RowKind kind = rowKind(state);
    // A row's buttons go with it: where one of them had the keys, the new row's main button takes them,
    // so that they don't pass to whatever control Qt picks next (the editor's way back, say).
    const bool rowHadFocus = rowHasFocus(m_row);
    QAbstractButton* mainButton = nullptr;
    delete m_row;
    m_ring = nullptr;
    m_percent = nullptr;
    m_row = new QWidget(this);
    layout()->addWidget(m_row);
    auto* row = new QHBoxLayout(m_row);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(static_cast<int>(Theme::spaceS));
    const QFont medium = Theme::font(12, QFont::Medium, Theme::FontDesign::rounded);

    switch (kind) {
    case idleRow: {
        auto* button = new PrimaryButton(QStringLiteral("Export"), Theme::accent(), m_row);
        button->setSymbol(QStringLiteral("square.and.arrow.up"));
        row->addWidget(button);
        mainButton = button;
        connect(button, &QAbstractButton::clicked, this, &ExportButtonView::showOptions);
        break;
    }
    case exportingRow: {
        const double progress = state.as<ExportState::Exporting>()->progress;
        m_ring = new ProgressRing(progress, m_row);
        m_percent = makeExportingLabel(progress, medium, m_row);
        auto* cancel = new SecondaryButton(QStringLiteral("Cancel"), false, m_row);
        row->addWidget(m_ring);
        row->addWidget(m_percent);
        row->addWidget(cancel);
        mainButton = cancel;
        connect(cancel, &QAbstractButton::clicked, &m_coordinator, &ExportCoordinator::cancel);
        break;
    }
    case finishedRow: {
        const ExportResult result = state.as<ExportState::Finished>()->result;
        const ResultTitle title = exportButtonResultTitle(result, m_flow->completedWasCopy());
        QWidget* titleText = makeSymbolText(title.symbol, title.text, Theme::font(12, QFont::DemiBold, Theme::FontDesign::rounded),
                                            resultToneColor(title.tone), 1, m_row);
        titleText->setToolTip(resultDetail(result));
        row->addWidget(titleText);
        auto* reveal = new SecondaryButton(QStringLiteral("Show in File Manager"), false, m_row);
        auto* done = new PrimaryButton(QStringLiteral("Done"), Theme::accent(), m_row);
        row->addWidget(reveal);
        row->addWidget(done);
        mainButton = done;
        connect(reveal, &QAbstractButton::clicked, this, [url = result.url] { revealInFileManager(url); });
        connect(done, &QAbstractButton::clicked, &m_coordinator, &ExportCoordinator::reset);
        break;
    }
    case failedRow: {
        const QString message = QString::fromStdString(state.as<ExportState::Failed>()->message);
        row->addWidget(makeSymbolText(QStringLiteral("exclamationmark.triangle.fill"), message, medium, Theme::danger(), 1, m_row));
        auto* retry = new SecondaryButton(QStringLiteral("Try Again"), false, m_row);
        row->addWidget(retry);
        mainButton = retry;
        connect(retry, &QAbstractButton::clicked, &m_coordinator, &ExportCoordinator::reset);
        break;
    }
    case cancelledRow: {
        row->addWidget(makePlainLabel(QStringLiteral("Export cancelled"), medium, Theme::textSecondary(), m_row));
        auto* dismiss = new SecondaryButton(QStringLiteral("Dismiss"), false, m_row);
        row->addWidget(dismiss);
        mainButton = dismiss;
        connect(dismiss, &QAbstractButton::clicked, &m_coordinator, &ExportCoordinator::reset);
        break;
    }
    }
    m_shownKind = kind;
    m_row->show();
    if (rowHadFocus && mainButton)
        mainButton->setFocus(Qt::OtherFocusReason);
}

} // namespace pal

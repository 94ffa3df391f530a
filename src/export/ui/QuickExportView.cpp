#include "export/ui/QuickExportView.h"

#include "export/ExportSettingsStore.h"
#include "export/ui/ExportPresentation.h"
#include "export/ui/ExportRowParts.h"
#include "export/ui/ExportSaveDialog.h"
#include "export/ui/ExportSettingsForm.h"
#include "export/ui/ProgressRing.h"
#include "ui/controls/ActivityIndicator.h"
#include "ui/controls/ButtonStyles.h"
#include "ui/controls/TextAndSymbol.h"
#include "ui/surfaces/GlassSurfaces.h"
#include "ui/tokens/Theme.h"

#include <QBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QKeyEvent>
#include <QStackedLayout>

namespace pal {
namespace {

enum RowKind { idleRow, exportingRow, finishedRow, failedRow, cancelledRow };

constexpr int outerPadding = 10;
constexpr int innerPadding = 20;

QColor grey(qreal level) { return QColor::fromRgbF(float(level), float(level), float(level)); }

QHBoxLayout* plainRow(QWidget* owner, int spacing)
{
    auto* row = new QHBoxLayout(owner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

} // namespace

QuickExportView::QuickExportView(AppState& appState, ExportSettingsStore& settings, QuickExportServices services,
                                 QWidget* parent)
    : QWidget(parent)
{
    if (!services.flow.chooseSaveDestination)
        services.flow.chooseSaveDestination = exportSaveDialogChooser(this);
    m_model = std::make_unique<QuickExportModel>(appState, settings, std::move(services));
    setAttribute(Qt::WA_StyledBackground, false);
    // Not a Tab stop, but where the keyboard starts (see showEvent).
    setFocusPolicy(Qt::ClickFocus);

    auto* outer = new QVBoxLayout(this);
    // As wide as the panel always is; as tall as what it shows, so no gap opens above the buttons.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    const QMargins shadow = GlassPanel::shadowMargins(14);
    outer->setContentsMargins(std::max(0, outerPadding - shadow.left()), std::max(0, outerPadding - shadow.top()),
                              std::max(0, outerPadding - shadow.right()), std::max(0, outerPadding - shadow.bottom()));
    auto* panel = new GlassPanel(Theme::radiusXL, 0.82, 14, this);
    m_panel = panel;
    panel->setFixedWidth(contentSize.width() - outer->contentsMargins().left() - outer->contentsMargins().right());
    outer->addWidget(panel);
    auto* padded = new QVBoxLayout(panel);
    padded->setContentsMargins(innerPadding, innerPadding, innerPadding, innerPadding);
    auto* pages = new QWidget(panel);
    padded->addWidget(pages);
    m_stack = new QStackedLayout(pages);

    // Loading: a small spinner in the middle.
    m_loading = new QWidget(pages);
    auto* loadingLayout = new QVBoxLayout(m_loading);
    loadingLayout->addWidget(new ActivityIndicator(16, m_loading), 0, Qt::AlignCenter);
    m_stack->addWidget(m_loading);

    // The project could not be opened.
    m_errorView = new QWidget(pages);
    auto* errorLayout = new QVBoxLayout(m_errorView);
    errorLayout->setSpacing(static_cast<int>(Theme::spaceM));
    errorLayout->addStretch(1);
    auto* errorLine = new QWidget(m_errorView);
    auto* errorRow = plainRow(errorLine, static_cast<int>(Theme::spaceXS) + 1);
    errorRow->addStretch(1);
    errorRow->addWidget(new SymbolLabel(QStringLiteral("exclamationmark.triangle.fill"), 13, Theme::danger(), 17, errorLine));
    m_errorLabel = makePlainLabel(QString(), Theme::font(13, QFont::Medium), Theme::danger(), errorLine);
    errorRow->addWidget(m_errorLabel);
    errorRow->addStretch(1);
    errorLayout->addWidget(errorLine);
    m_closeButton = new SecondaryButton(QStringLiteral("Close"), false, m_errorView);
    errorLayout->addWidget(m_closeButton, 0, Qt::AlignHCenter);
    errorLayout->addStretch(1);
    connect(m_closeButton, &QAbstractButton::clicked, this, [this] { m_model->dismiss(); });
    m_stack->addWidget(m_errorView);

    // The main layout: header, room, the state row.
    m_main = new QWidget(pages);
    auto* column = new QVBoxLayout(m_main);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(static_cast<int>(Theme::spaceL));
    auto* header = new QHBoxLayout;
    header->setSpacing(static_cast<int>(Theme::spaceM));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    m_title = new ElidedLabel(QString(), Theme::font(16, QFont::DemiBold, Theme::FontDesign::rounded), grey(0.96),
                              Qt::ElideRight, 1.0, m_main);
    m_detail = makePlainLabel(QString(), Theme::font(11, QFont::Normal), Theme::textTertiary(), m_main);
    m_detail->setWordWrap(true);
    m_detail->setMaximumHeight(QFontMetrics(m_detail->font()).lineSpacing() * 2);
    texts->addWidget(m_title);
    texts->addWidget(m_detail);
    header->addLayout(texts, 1);
    m_settingsButton = new GlassIconButton(QStringLiteral("gearshape"), 30, QStringLiteral("Export settings"), false, m_main);
    header->addWidget(m_settingsButton, 0, Qt::AlignTop);
    connect(m_settingsButton, &QAbstractButton::clicked, this, &QuickExportView::toggleSettings);
    m_dismissButton = new GlassIconButton(QStringLiteral("xmark"), 30, QStringLiteral("Close Quick Export"), false, m_main);
    header->addWidget(m_dismissButton, 0, Qt::AlignTop);
    connect(m_dismissButton, &QAbstractButton::clicked, this, [this] { m_model->dismiss(); });
    column->addLayout(header);
    m_rowHolder = new QWidget(m_main);
    plainRow(m_rowHolder, 0);
    column->addWidget(m_rowHolder);
    m_stack->addWidget(m_main);

    connect(m_model.get(), &QuickExportModel::changed, this, &QuickExportView::showState);
    showState();
    m_model->loadProject();
}

QPainterPath QuickExportView::cardOutline() const
{
    const QRectF card = m_panel->panelRect().translated(m_panel->pos());
    QPainterPath outline;
    outline.addRoundedRect(card, m_panel->radius(), m_panel->radius());
    return outline;
}

QMessageBox* QuickExportView::largeGIFAlert() const
{
    // An answered alert stays until its deletion comes round; it is gone for the user.
    return m_alert && m_alert->isVisible() ? m_alert.data() : nullptr;
}

QuickExportView::~QuickExportView()
{
    delete m_popover;
}

QuickExportModel::Content QuickExportView::shownContent() const
{
    if (m_stack->currentWidget() == m_main)
        return QuickExportModel::Content::main;
    if (m_stack->currentWidget() == m_errorView)
        return QuickExportModel::Content::loadError;
    return QuickExportModel::Content::loading;
}

QString QuickExportView::shownTitle() const { return m_title->text(); }
QString QuickExportView::shownDetail() const { return m_detail->text(); }
QColor QuickExportView::shownDetailColor() const { return m_detail->palette().color(QPalette::WindowText); }
QString QuickExportView::shownLoadError() const { return m_errorLabel->text(); }

QStringList QuickExportView::rowTexts() const
{
    return visibleTexts(m_row);
}

QAbstractButton* QuickExportView::rowButton(const QString& text) const
{
    if (!m_row)
        return nullptr;
    for (auto* button : m_row->findChildren<QAbstractButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

QAbstractButton* QuickExportView::rowButtonWithSymbol(const QString& symbol) const
{
    if (!m_row)
        return nullptr;
    for (auto* button : m_row->findChildren<SecondaryButton*>())
        if (button->symbol() == symbol)
            return button;
    for (auto* button : m_row->findChildren<PrimaryButton*>())
        if (button->symbol() == symbol)
            return button;
    return nullptr;
}

bool QuickExportView::isShowingSettings() const
{
    return m_popover && m_popover->isVisible();
}

ExportSettingsForm* QuickExportView::settingsForm() const
{
    return m_popover ? m_popover->findChild<ExportSettingsForm*>() : nullptr;
}

void QuickExportView::toggleSettings()
{
    if (isShowingSettings()) {
        m_popover->close();
        return;
    }
    const auto& project = m_model->project();
    if (!project || !m_model->canChangeSettings())
        return;
    QWidget* popover = makeExportPopover(this);
    auto* column = new QVBoxLayout(popover);
    column->setContentsMargins(innerPadding, innerPadding, innerPadding, innerPadding);
    column->addWidget(new ExportSettingsForm(m_model->settings(), project->source.height, project->canvas.aspectRatio,
                                             true, popover));
    m_popover = popover;
    showPopoverUnder(popover, m_settingsButton);
}

void QuickExportView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // With no control focused the keys go to the window holding the panel: Escape is heard there too.
    if (window() != this)
        window()->installEventFilter(this);
    // The keyboard starts on the panel itself, where Return is "Save": given to the first control
    // when the window opens, it would be that control's key instead.
    if (!window()->focusWidget())
        setFocus(Qt::OtherFocusReason);
}

bool QuickExportView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window() && watched != this && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            m_model->dismiss();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void QuickExportView::keyPressEvent(QKeyEvent* event)
{
    // Escape closes the panel, as its close button does. It comes here from the panel's own controls
    // only: the settings popover and the alerts are windows of their own and take it first.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        m_model->dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

void QuickExportView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Minimising hides the window spontaneously; only a real close ends the panel.
    if (!event->spontaneous())
        m_model->handleDisappear();
}

void QuickExportView::paintEvent(QPaintEvent*)
{
    // The window's colour under the glass card only: around it the desktop shows.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(cardOutline(), Theme::windowBackground());
}

void QuickExportView::showState()
{
    switch (m_model->content()) {
    case QuickExportModel::Content::loading: m_stack->setCurrentWidget(m_loading); break;
    case QuickExportModel::Content::loadError:
        m_errorLabel->setText(m_model->loadError().value_or(QString()));
        m_stack->setCurrentWidget(m_errorView);
        break;
    case QuickExportModel::Content::main: m_stack->setCurrentWidget(m_main); break;
    }
    m_title->setText(m_model->title());
    m_detail->setText(m_model->detailLine());
    QPalette palette = m_detail->palette();
    palette.setColor(QPalette::WindowText, m_model->detailColor());
    m_detail->setPalette(palette);
    m_settingsButton->setEnabled(m_model->canChangeSettings());
    if (!m_model->canChangeSettings() && isShowingSettings())
        m_popover->close();

    if (m_model->flow().isShowingLongGIFWarning() && !largeGIFAlert())
        m_alert = showLargeGIFAlert(this, m_model->flow());

    const ExportState& state = m_model->coordinator().state();
    const int kind = static_cast<int>(state.value.index());
    if (kind == exportingRow && m_shownKind == exportingRow) {
        const double progress = state.as<ExportState::Exporting>()->progress;
        m_ring->setProgress(progress);
        m_percent->setText(exportingText(progress));
        return;
    }
    if (kind != m_shownKind || m_model->flow().copyRefused() != m_shownCopyRefused)
        rebuildRow();
}

void QuickExportView::rebuildRow()
{
    const ExportState& state = m_model->coordinator().state();
    const int kind = static_cast<int>(state.value.index());
    // A keyboard user who pressed one of the row's buttons stays in the row: its next main button
    // takes the focus, where deleting the old one would hand it to the close button.
    const bool rowHadFocus = rowHasFocus(m_row);
    QAbstractButton* mainButton = nullptr;
    delete m_row;
    m_ring = nullptr;
    m_percent = nullptr;
    m_row = new QWidget(m_rowHolder);
    m_rowHolder->layout()->addWidget(m_row);
    ExportCoordinator& coordinator = m_model->coordinator();
    const auto secondary = [this](const QString& text) { return new SecondaryButton(text, false, m_row); };

    switch (kind) {
    case idleRow: {
        auto* row = plainRow(m_row, static_cast<int>(Theme::spaceS));
        auto* edit = secondary(QStringLiteral("Edit"));
        auto* copy = secondary(QStringLiteral("Copy"));
        copy->setSymbol(QStringLiteral("doc.on.doc"));
        auto* save = new PrimaryButton(QStringLiteral("Save"), Theme::accent(), m_row);
        save->setSymbol(QStringLiteral("square.and.arrow.down"));
        row->addWidget(edit);
        row->addWidget(copy);
        row->addStretch(1);
        row->addWidget(save);
        connect(edit, &QAbstractButton::clicked, this, [this] { m_model->openInEditor(); });
        connect(copy, &QAbstractButton::clicked, this, [this] { m_model->flow().perform(ExportAction::clipboard); });
        connect(save, &QAbstractButton::clicked, this, [this] { m_model->flow().perform(ExportAction::file); });
        addDefaultAction(this, save);
        mainButton = save;
        break;
    }
    case exportingRow: {
        auto* row = plainRow(m_row, static_cast<int>(Theme::spaceM));
        const double progress = state.as<ExportState::Exporting>()->progress;
        m_ring = new ProgressRing(progress, m_row);
        m_percent = makeExportingLabel(progress, Theme::font(12, QFont::Medium, Theme::FontDesign::rounded), m_row);
        auto* cancel = secondary(QStringLiteral("Cancel"));
        row->addWidget(m_ring);
        row->addWidget(m_percent);
        row->addStretch(1);
        row->addWidget(cancel);
        connect(cancel, &QAbstractButton::clicked, &coordinator, &ExportCoordinator::cancel);
        mainButton = cancel;
        break;
    }
    case finishedRow: {
        auto* row = plainRow(m_row, static_cast<int>(Theme::spaceS));
        const ExportResult& result = state.as<ExportState::Finished>()->result;
        const ResultTitle title = quickExportResultTitle(result, m_model->flow().copyRefused());
        QWidget* titleText = makeSymbolText(title.symbol, title.text, Theme::font(12, QFont::DemiBold, Theme::FontDesign::rounded),
                                            resultToneColor(title.tone), 1, m_row);
        titleText->setToolTip(resultDetail(result));
        row->addWidget(titleText, 1);
        auto* edit = secondary(QStringLiteral("Edit"));
        auto* done = new PrimaryButton(QStringLiteral("Done"), Theme::accent(), m_row);
        row->addWidget(edit);
        row->addWidget(done);
        connect(edit, &QAbstractButton::clicked, this, [this] { m_model->openInEditor(); });
        connect(done, &QAbstractButton::clicked, this, [this] { m_model->dismiss(); });
        mainButton = done;
        break;
    }
    case failedRow: {
        auto* row = plainRow(m_row, static_cast<int>(Theme::spaceS));
        const QString message = QString::fromStdString(state.as<ExportState::Failed>()->message);
        row->addWidget(makeSymbolText(QStringLiteral("exclamationmark.triangle.fill"), message,
                                      Theme::font(11, QFont::Medium, Theme::FontDesign::rounded), Theme::danger(), 2, m_row),
                       1);
        auto* retry = secondary(QStringLiteral("Try Again"));
        row->addWidget(retry);
        connect(retry, &QAbstractButton::clicked, &coordinator, &ExportCoordinator::reset);
        mainButton = retry;
        break;
    }
    case cancelledRow: {
        auto* row = plainRow(m_row, static_cast<int>(Theme::spaceS));
        row->addWidget(makePlainLabel(QStringLiteral("Export cancelled"), Theme::font(13, QFont::Normal),
                                      Theme::textSecondary(), m_row));
        row->addStretch(1);
        auto* dismiss = secondary(QStringLiteral("Dismiss"));
        row->addWidget(dismiss);
        connect(dismiss, &QAbstractButton::clicked, &coordinator, &ExportCoordinator::reset);
        mainButton = dismiss;
        break;
    }
    }
    m_shownKind = kind;
    m_shownCopyRefused = m_model->flow().copyRefused();
    m_row->show();
    if (rowHadFocus && mainButton)
        mainButton->setFocus(Qt::OtherFocusReason);
}

} // namespace pal

#pragma once

#include "export/ui/QuickExportModel.h"

#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QPainterPath;
class QMessageBox;
class QStackedLayout;

namespace pal {

class ElidedLabel;
class ExportSettingsForm;
class GlassPanel;
class GlassIconButton;
class ProgressRing;

// The panel that opens after a recording when quick export is chosen: the recording's name with
// what the export will be (or what went wrong while recording), a settings button with the export
// settings in a popover, and a row of actions: "Edit", "Copy" and "Save" while idle, then the
// export's progress, result, failure or cancellation. A spinner shows while the project loads,
// and a warning with "Close" when it cannot be opened.
class QuickExportView : public QWidget {
    Q_OBJECT
public:
    // The content area's width, and its height at most: the panel is as tall as what it shows.
    static constexpr QSize contentSize{410, 235};

    QuickExportView(AppState& appState, ExportSettingsStore& settings, QuickExportServices services,
                    QWidget* parent = nullptr);
    ~QuickExportView() override;

    QuickExportModel& model() { return *m_model; }

    // What the panel shows now, for tests and the gallery.
    QuickExportModel::Content shownContent() const;
    QString shownTitle() const;
    QString shownDetail() const;
    QColor shownDetailColor() const;
    QStringList rowTexts() const;
    QAbstractButton* rowButton(const QString& text) const;
    QAbstractButton* rowButtonWithSymbol(const QString& symbol) const;
    QAbstractButton* closeButton() const { return m_closeButton; }
    // The close button of the panel's header (the load-error view has its own "Close").
    QAbstractButton* dismissButton() const { return m_dismissButton; }
    // The glass card in the panel's coordinates: the window shows this shape.
    QPainterPath cardOutline() const;
    GlassIconButton* settingsButton() const { return m_settingsButton; }
    QString shownLoadError() const;

    bool isShowingSettings() const;
    void toggleSettings();
    ExportSettingsForm* settingsForm() const;
    QMessageBox* largeGIFAlert() const;


protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void showState();
    void rebuildRow();

    std::unique_ptr<QuickExportModel> m_model;
    QStackedLayout* m_stack;
    QWidget* m_loading;
    QWidget* m_errorView;
    QLabel* m_errorLabel;
    QAbstractButton* m_closeButton;
    QAbstractButton* m_dismissButton;
    GlassPanel* m_panel;
    QWidget* m_main;
    ElidedLabel* m_title;
    QLabel* m_detail;
    GlassIconButton* m_settingsButton;
    QWidget* m_rowHolder;
    QWidget* m_row = nullptr;
    int m_shownKind = -1;
    bool m_shownCopyRefused = false;
    ProgressRing* m_ring = nullptr;
    QLabel* m_percent = nullptr;
    QPointer<QWidget> m_popover;
    QPointer<QMessageBox> m_alert;
};

} // namespace pal

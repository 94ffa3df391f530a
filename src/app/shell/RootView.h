#pragma once
// The main window: the screen AppState names (the recorder, the projects, the settings, or the open
// project), with the navigation rail beside every screen but the recorder, sized by the recorder's
// presentation — the compact bar exactly, everything else at least 1080 × 720. The window draws its
// own title strip and buttons and lets its edges be dragged. Main thread only.
#include "app/state/AppState.h"
#include "app/state/RailDestination.h"
#include "app/state/ShellMetrics.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace pal {

class ProjectThumbnailProvider;
class RecorderScreenModel;
struct RecorderScreenModels;
class RecorderView;
class RoundedWindowShape;
class ShellServices;

class RootView : public QWidget {
    Q_OBJECT
public:
    static constexpr int resizeMargin = 6;
    static inline const QString windowTitle = QStringLiteral("Pallastrome");

    explicit RootView(ShellServices& services, QWidget* parent = nullptr);
    ~RootView() override;

    // The widget of the screen now shown.
    QWidget* content() const { return m_content; }
    // Null unless the recorder is shown.
    RecorderView* recorderView() const;
    RecorderScreenModels* recorderModels() const { return m_recorderModels.get(); }
    bool showsRecorder() const;
    const ShellMetrics& shellMetrics() const { return m_metrics->metrics(); }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void screenChanged();
    void showScreen();
    void applySizeLimits();
    QWidget* buildRecorder();
    QWidget* buildProjects();
    QWidget* buildSettings();
    QWidget* buildEditor(const EditorScreen& screen);
    QWidget* withRail(QWidget* screen, RailDestination active);
    void applyMetricsToRails();
    Qt::Edges edgesAt(const QPoint& globalPoint) const;

    ShellServices& m_services;
    ShellMetricsReader* m_metrics = nullptr;
    RoundedWindowShape* m_shape = nullptr;
    QWidget* m_content = nullptr;
    std::optional<AppScreen> m_shownScreen;
    std::unique_ptr<RecorderScreenModels> m_recorderModels;
    std::unique_ptr<RecorderScreenModel> m_recorderModel;
    std::unique_ptr<ProjectThumbnailProvider> m_thumbnails;
    QPointer<RecorderView> m_recorderView;
    QSize m_fullSize{1280, 800};
    bool m_wasCompact = false;
    bool m_placed = false;
};

} // namespace pal

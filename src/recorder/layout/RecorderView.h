#pragma once
// The recorder screen as the main window shows it: the full layout or the compact bar, by the
// navigation state's presentation, each built from the screen's model and kept in step with it. The
// layouts' actions land here and go to the model, the navigation state or the source list.

#include "appstate/RailDestination.h"
#include "recorder/screen/RecorderScreenModel.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

namespace pal {

class CompactRecorderBar;
class FullRecorderLayout;
class RecordControlView;

class RecorderView : public QWidget {
    Q_OBJECT
public:
    RecorderView(RecorderScreenModel& model, RecorderScreenModel::Parts parts, QWidget* parent = nullptr);

    // Null while the other presentation shows.
    FullRecorderLayout* fullLayout() const { return m_full; }
    CompactRecorderBar* compactBar() const { return m_compact; }
    RecordControlView* recordControl() const { return m_recordControl; }

private:
    void showPresentation();
    QWidget* buildFull();
    QWidget* buildCompact();
    // Idle or failed: the user may choose what to record and start.
    bool coordinatorCanStart() const;
    void compactSourceKindPressed(CaptureSourceKind kind);
    QCoro::Task<> selectPreferredDisplay();
    // The compact bar chooses the display to record when nothing was remembered, as the full layout does.
    QCoro::Task<> selectDefaultCompactSource();
    // A start was asked for without a source: once the sources are listed it starts after all, or the
    // window comes forward and says why it can't.
    QCoro::Task<> handleSourceNeeded();
    void explainMissingSource();
    std::optional<CaptureSource> chosenSource() const;

    RecorderScreenModel& m_model;
    RecorderScreenModel::Parts m_parts;
    QWidget* m_content = nullptr;
    QPointer<FullRecorderLayout> m_full;
    QPointer<CompactRecorderBar> m_compact;
    QPointer<RecordControlView> m_recordControl;
};

} // namespace pal

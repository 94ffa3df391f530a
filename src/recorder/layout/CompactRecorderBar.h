#pragma once
// The compact recorder: one rounded bar of 620 x 78 with a way back to the full recorder, a button per
// kind of source, the four input toggles and the compact record control. Windows and devices are
// chosen from a popover under their button. Without screen recording it shows a warning and
// "Review" instead of the controls.

#include "capture/sources/CaptureSource.h"
#include "recorder/layout/CompactInputToggles.h"

#include <QWidget>

#include <array>
#include <optional>

class QLabel;
class QStackedWidget;
class QHBoxLayout;

class QPainterPath;

namespace pal {

class CaptureSourceListModel;
class CompactSourceButton;
class GhostIconButton;
class SecondaryButton;
class SourcePopover;


class CompactRecorderBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int compactWidth = 620;
    static constexpr int compactHeight = 78;

    explicit CompactRecorderBar(CaptureSourceListModel& sources, QWidget* parent = nullptr);
    ~CompactRecorderBar() override;

    // The bar's rounded card in its own coordinates (the bar keeps a little room around it).
    QPainterPath outline() const;

    // The record control made by the recorder screen for the compact presentation; the bar owns it.
    void setRecordControl(QWidget* recordControl);
    void setScreenRecordingGranted(bool granted);
    // What this desktop can't do for a recording (desktopRecordingNotes): an info button at the bar's
    // end tells it on hover and on a click; without notes there is none.
    void setDesktopNotes(const QStringList& notes);
    QWidget* desktopNotesButton() const;
    void setSourceKind(CaptureSourceKind kind);
    // Source buttons stay usable while recording; the toggles do not.
    void setCoordinatorIdle(bool idle);

    CaptureSourceKind sourceKind() const { return m_sourceKind; }
    // The kind whose popover is open, if any. Opening one closes any other.
    std::optional<CaptureSourceKind> sourcePickerKind() const { return m_pickerKind; }
    void setSourcePickerKind(std::optional<CaptureSourceKind> kind);

    CompactInputToggles* toggles() const { return m_toggles; }
    CompactSourceButton* sourceButton(CaptureSourceKind kind) const { return m_sourceButtons[std::size_t(kind)]; }
    QWidget* returnButton() const;
    QWidget* reviewButton() const;
    QWidget* controls() const { return m_controls; }
    QWidget* warning() const { return m_warning; }
    SourcePopover* popover() const { return m_popover; }

signals:
    void returnRequested();
    void reviewRequested();
    // A source button was pressed; the bar has already opened the popover of a window or device.
    void sourceKindPressed(pal::CaptureSourceKind kind);
    void sourcePickerKindChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showSelection();

    CaptureSourceListModel& m_sources;
    CaptureSourceKind m_sourceKind = CaptureSourceKind::display;
    std::optional<CaptureSourceKind> m_pickerKind;
    GhostIconButton* m_return = nullptr;
    QWidget* m_controls = nullptr;
    QWidget* m_warning = nullptr;
    SecondaryButton* m_review = nullptr;
    std::array<CompactSourceButton*, 4> m_sourceButtons{};
    CompactInputToggles* m_toggles = nullptr;
    QHBoxLayout* m_recordSlot = nullptr;
    GhostIconButton* m_notesButton = nullptr;
    SourcePopover* m_popover = nullptr;
};

// The list of windows (or devices) under a source button: a title with a reload button, then a spinner
// while listing, the failure in red, an empty message, or the rows to choose from.
class SourcePopover : public QWidget {
    Q_OBJECT
public:
    SourcePopover(CaptureSourceListModel& sources, CaptureSourceKind kind, QWidget* parent = nullptr);

    CaptureSourceKind kind() const { return m_kind; }
    QString title() const;
    // What the body shows now: "loading", "failed", "empty" or "list".
    QString bodyState() const { return m_bodyState; }
    QWidget* reloadButton() const;
    // The rows of the list, in order (empty unless the list shows).
    QList<QWidget*> rows() const;
    // Places the popover under `anchor`, its arrow edge on the anchor's bottom.
    void showUnder(QWidget* anchor);

signals:
    void sourceChosen(const pal::CaptureSource& source);
    void dismissed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void rebuildBody();

    CaptureSourceListModel& m_sources;
    CaptureSourceKind m_kind;
    QWidget* m_reload = nullptr;
    QWidget* m_body = nullptr;
    QString m_bodyState;
    QList<QWidget*> m_rows;
    bool m_closingQuietly = false;
    friend class CompactRecorderBar;
};

} // namespace pal

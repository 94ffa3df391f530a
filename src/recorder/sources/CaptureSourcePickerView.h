#pragma once
// The recorder's "Source" section: four tiles choose the kind of source and, under them, the chosen
// kind's list shows what can be recorded with the selection marked. Picking a row selects that source in
// the shared list model (which remembers it); the area kind starts the area selection instead. The
// kind belongs to the recorder screen: setKind shows it, kindEdited reports a click on a tile.

#include "capture/sources/CaptureSourceKind.h"

#include <QAbstractButton>
#include <QWidget>

#include <array>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace pal {

class AreaSelectionController;
class CaptureSourceListModel;
class GlassIconButton;
class SelectableRow;

QString sourceKindTitle(CaptureSourceKind kind);
QString sourceKindSymbol(CaptureSourceKind kind);

// What the area under the tiles shows for the model's load state and the chosen kind.
enum class SourcePickerContent { progress, failure, list, emptyNote, areaPrompt, selectedArea };
SourcePickerContent sourcePickerContent(const CaptureSourceListModel& model, CaptureSourceKind kind);
// The symbol and text of a kind's note when its list is empty (for phones, always: their screens
// can't be recorded on Linux, and the phones found are listed under the note).
std::pair<QString, QString> emptySourceNote(CaptureSourceKind kind);
QString phoneRecordingUnavailableNote();
// How a phone that was found but can't be recorded is described under its name.
QString foundPhoneSubtitle();
// A phone that was found, as a line of text (its name over foundPhoneSubtitle); nothing to choose.
QWidget* foundPhoneLine(const QString& name);

// One kind's tile: badge with the kind's symbol, the title, the chip look, and the check badge when chosen.
class SourceTypeTile : public QAbstractButton {
    Q_OBJECT
public:
    SourceTypeTile(CaptureSourceKind kind, bool isSelected, QWidget* parent = nullptr);
    CaptureSourceKind kind() const { return m_kind; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    bool isHovering() const { return m_hovering; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void nextCheckState() override {}

private:
    CaptureSourceKind m_kind;
    bool m_selected;
    bool m_hovering = false;
};

class CaptureSourcePickerView : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* refreshHelp = "Look for sources again";

    CaptureSourcePickerView(CaptureSourceListModel& model, AreaSelectionController& areaSelection,
                            CaptureSourceKind kind = CaptureSourceKind::display, QWidget* parent = nullptr);

    CaptureSourceKind kind() const { return m_kind; }
    void setKind(CaptureSourceKind kind);
    // Starts the area selection; a confirmed area becomes the selection, a cancelled one changes nothing.
    void beginAreaSelection();

    SourcePickerContent shownContent() const { return m_shown; }
    SourceTypeTile* tile(CaptureSourceKind kind) const { return m_tiles[std::size_t(kind)]; }
    GlassIconButton* refreshButton() const { return m_refresh; }
    // The rows of the list on show, in the model's order; empty when no list shows.
    const std::vector<SelectableRow*>& rows() const { return m_rows; }
    // The phones listed under the phone note, by name.
    QStringList foundPhones() const;
    // The text on show under the tiles (failure, empty note or area prompt); empty otherwise.
    QString shownText() const;
    // The button on show in the area content ("Select Area…" or "Select a Different Area…").
    QAbstractButton* areaButton() const { return m_areaButton; }

signals:
    void kindEdited(pal::CaptureSourceKind kind);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuildContent();
    // The content's Tab stops in their order on screen: the rows, then the area button.
    std::vector<QWidget*> contentStops() const;

    CaptureSourceListModel& m_model;
    AreaSelectionController& m_areaSelection;
    CaptureSourceKind m_kind;
    std::array<SourceTypeTile*, 4> m_tiles{};
    GlassIconButton* m_refresh = nullptr;
    QVBoxLayout* m_contentLayout = nullptr;
    QWidget* m_content = nullptr;
    SourcePickerContent m_shown = SourcePickerContent::progress;
    std::vector<SelectableRow*> m_rows;
    std::vector<QWidget*> m_found;
    QLabel* m_text = nullptr;
    QAbstractButton* m_areaButton = nullptr;
};

} // namespace pal

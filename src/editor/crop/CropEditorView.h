#pragma once
// The whole content of the crop window: a top bar to pick the crop being edited (the recording or
// the selected piece), its size and position in whole source pixels and the aspect lock; the
// recording's picture, large and zoomable, under the crop overlay; and a bottom bar with a hint and
// the Discard and Confirm buttons (Escape and Return). Every edit goes to the draft session; the
// view keeps no crop of its own.

#include "editor/preview/PreviewViewportController.h"

#include <QLineEdit>
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;

namespace pal {

class CompositionPlayer;
class CropDraftSession;
class CropRegionOverlay;
class GlassIconButton;
class GlassMenu;
class SegmentedGlass;
class ShortcutSettingsStore;

// A whole-number field: Return or leaving the field hands a value of digits only to `commit`;
// anything else ("-5", "3.5", "") puts the last value back and changes nothing.
class CropNumericField : public QLineEdit {
    Q_OBJECT
public:
    CropNumericField(const QString& accessibleName, std::function<void(long long)> commit, QWidget* parent = nullptr);
    void showValue(long long value);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void commitText();

    std::function<void(long long)> m_commit;
    long long m_value = 0;
};

// The picture of the recording at the playhead with the crop overlay over it. It zooms and pans as
// the editor's stage does (the user's zoom-scroll keys with the wheel, a plain scroll or a middle
// drag, a pinch); without a shortcut store it stays unzoomed.
class CropPreviewArea : public QWidget {
    Q_OBJECT
public:
    CropPreviewArea(std::shared_ptr<CompositionPlayer> player, CropDraftSession& session,
                    ShortcutSettingsStore* shortcuts, QWidget* parent = nullptr);
    ~CropPreviewArea() override;

    const PreviewViewportController& viewport() const { return m_viewport; }
    CropRegionOverlay& overlay() const { return *m_overlay; }
    // The picture fitted at scale 1, and where it is drawn now.
    QRectF fittedFrame() const;
    QRectF displayedFrame() const;

signals:
    void zoomChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRectF availableRect() const;
    QPixmap backdrop(const QRectF& frame);
    void layOutOverlay();
    void watchFrames();

    std::shared_ptr<CompositionPlayer> m_player;
    CropDraftSession& m_session;
    CropRegionOverlay* m_overlay;
    PreviewViewportController m_viewport;
    std::uint64_t m_frameConsumer = 0;
    bool m_hasFrameConsumer = false;
    QPixmap m_backdrop;
    QRectF m_backdropFrame;
};

class CropEditorView : public QWidget {
    Q_OBJECT
public:
    CropEditorView(std::shared_ptr<CompositionPlayer> player, CropDraftSession& session,
                   ShortcutSettingsStore* shortcuts, std::function<void()> onConfirm, std::function<void()> onCancel,
                   QWidget* parent = nullptr);

    CropPreviewArea& previewArea() const { return *m_preview; }
    QString hintText() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* buildTopBar();
    QWidget* buildBottomBar();
    QWidget* fieldSection(const QString& caption, CropNumericField* first, const QString& separator,
                          CropNumericField* second, QWidget* parent);
    void rebuildAspectMenu();
    void refresh();

    CropDraftSession& m_session;
    std::function<void()> m_onConfirm;
    std::function<void()> m_onCancel;
    CropPreviewArea* m_preview = nullptr;
    SegmentedGlass* m_targetPicker = nullptr;
    QWidget* m_aspectSlot = nullptr;
    GlassMenu* m_aspectMenu = nullptr;
    CropNumericField* m_width = nullptr;
    CropNumericField* m_height = nullptr;
    CropNumericField* m_x = nullptr;
    CropNumericField* m_y = nullptr;
    GlassIconButton* m_useRecordingCrop = nullptr;
    QLabel* m_hint = nullptr;
};

} // namespace pal

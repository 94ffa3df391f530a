#pragma once
// The "Add an audio file" area of the Audio tab: a click opens a file chooser, and audio files and
// MP4 or QuickTime movies can be dropped on it. It reports what was picked; the tab imports it.

#include <QWidget>

#include <filesystem>
#include <vector>

namespace pal {

class AudioDropZone : public QWidget {
    Q_OBJECT
public:
    explicit AudioDropZone(QWidget* parent = nullptr);
    QSize sizeHint() const override;

    // Audio of any kind, MP4 movies and QuickTime movies, told by content and name.
    static bool isAccepted(const std::filesystem::path& file);

signals:
    void filesPicked(const std::vector<std::filesystem::path>& files);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void choose();
    bool m_targeted = false;
};

} // namespace pal

#pragma once
// The place of a panel where the user hands over files: a click browses for them, and files
// dropped on it or pasted (Ctrl+V) while the pointer is over it count the same. Only local files of
// the allowed kinds are passed on; a hand-over with none of them is dropped.

#include <QAbstractButton>
#include <QStringList>
#include <QUrl>

#include <filesystem>
#include <vector>

namespace pal {

class MediaDropZone : public QAbstractButton {
    Q_OBJECT
public:
    // `suffixes` are the allowed file name extensions, lower case ("png"); `compact` is the small,
    // one-line look.
    MediaDropZone(const QString& title, const QString& symbol, QStringList suffixes, bool allowsMultiple, bool compact,
                  QWidget* parent = nullptr);

    QString title() const { return m_title; }
    bool isCompact() const { return m_compact; }
    bool isDropTargeted() const { return m_targeted; }
    // The files of the allowed kinds among `urls` (the first one alone unless several are allowed).
    std::vector<std::filesystem::path> acceptedFiles(const QList<QUrl>& urls) const;
    // Hands the accepted files on, as a drop of `urls` does.
    void takeUrls(const QList<QUrl>& urls);
    // The file dialog's name filter, "Images (*.png *.jpg)".
    QString nameFilter() const;

    QSize sizeHint() const override;

signals:
    void picked(const std::vector<std::filesystem::path>& files);

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void browse();

    QString m_title;
    QString m_symbol;
    QStringList m_suffixes;
    bool m_allowsMultiple;
    bool m_compact;
    bool m_targeted = false;
    bool m_hovering = false;
};

} // namespace pal

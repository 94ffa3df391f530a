#pragma once
// The place of a panel where the user hands over files: a click (or Space or Enter) browses for
// them, and files dropped on it or pasted (Ctrl+V) while the pointer is over it count the same.
// Only local files that the zone's rule allows are passed on; a hand-over with none is dropped, and
// a drop with none says so on the zone for a few seconds.

#include <QAbstractButton>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <filesystem>
#include <functional>
#include <vector>

class QTimer;

namespace pal {

// Which files a zone takes, and how its file chooser offers them.
struct MediaFileRule {
    std::function<bool(const std::filesystem::path&)> allows;
    // The file chooser's name filters, ";;" between them ("Images (*.png *.jpg)").
    QString nameFilter;

    // By the file name's extension, compared lower case ("png").
    static MediaFileRule bySuffix(QStringList suffixes);
};

class MediaDropZone : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int noticeMilliseconds = 2800;

    // `compact` is the small, one-line look.
    MediaDropZone(const QString& title, const QString& symbol, MediaFileRule rule, bool allowsMultiple, bool compact,
                  QWidget* parent = nullptr);
    // `suffixes` are the allowed file name extensions, lower case ("png").
    MediaDropZone(const QString& title, const QString& symbol, QStringList suffixes, bool allowsMultiple, bool compact,
                  QWidget* parent = nullptr);

    QString title() const { return m_title; }
    bool isCompact() const { return m_compact; }
    bool isDropTargeted() const { return m_targeted; }
    // The files of the allowed kinds among `urls` (the first one alone unless several are allowed).
    std::vector<std::filesystem::path> acceptedFiles(const QList<QUrl>& urls) const;
    // Hands the accepted files on, as a drop of `urls` does; with none, says the zone takes no such file.
    void takeUrls(const QList<QUrl>& urls);
    // The file dialog's name filter, "Images (*.png *.jpg)".
    QString nameFilter() const { return m_rule.nameFilter; }
    // The line under the title of the full zone.
    static QString hint();
    // What the zone says after a drop it could take nothing from; empty once it has gone (after
    // `noticeMilliseconds`, or at the next file handed on).
    QString notice() const { return m_notice; }
    static QString unsupportedNotice();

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
    void setNotice(const QString& notice);
    // The line under the title: one line of the hint, or the notice wrapped to the zone's width.
    qreal thirdLineHeight(int zoneWidth) const;

    QString m_title;
    QString m_symbol;
    MediaFileRule m_rule;
    bool m_allowsMultiple;
    bool m_compact;
    bool m_targeted = false;
    bool m_hovering = false;
    QString m_notice;
    QTimer* m_noticeTimer;
};

} // namespace pal

#pragma once
// Small views that show a picture loaded off the main thread through the editor image cache:
// a placeholder colour until it arrives, then the picture covering the view (centred, the
// overflow cut off). A view shows only the picture of what it currently shows: changing that
// clears the old picture at once, and a load that finishes for an earlier identity is dropped.

#include "features/decorations/background/EditorImageCache.h"

#include <QColor>
#include <QImage>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <optional>

template <typename T>
class QFutureWatcher;

namespace pal {

// The newest picture asked for, loaded off the main thread through the editor image cache: asking
// for another key drops the old picture at once, and a load that finishes for an earlier key is
// dropped. For views that draw the picture themselves (a tile with its own frame, a menu icon).
class AsyncPicture : public QObject {
    Q_OBJECT
public:
    explicit AsyncPicture(QObject* parent = nullptr);
    ~AsyncPicture() override;

    // Starts showing what the key names, loading it with startLoad; the same key as now keeps the
    // current picture or load.
    void request(const QString& key, const std::function<QFuture<EditorImageCache::Result>()>& startLoad);
    const QString& key() const { return key_; }
    // The picture on show; null while loading or when there is none.
    const QImage& image() const { return image_; }
    bool isLoading() const { return watcher_ != nullptr; }

signals:
    // The picture was replaced (by a finished load, or dropped for a new key).
    void changed();

private:
    void finish(const QFuture<EditorImageCache::Result>& load);

    QString key_;
    QImage image_;
    QFutureWatcher<EditorImageCache::Result>* watcher_ = nullptr;
};

class AsyncImageView : public QWidget {
    Q_OBJECT
public:
    // The picture on show; null while loading or when there is none.
    const QImage& image() const { return picture_->image(); }
    // Whether a load for the current identity is still running.
    bool isLoading() const { return picture_->isLoading(); }
    // Rounds the view's corners (the picture and the placeholder are cut to them) and draws a
    // 1-point border of `border` just inside the edge; radius 0 and no border by default.
    void setFrame(qreal radius, QColor border);

signals:
    void imageChanged();

protected:
    AsyncImageView(QColor placeholder, EditorImageCache& cache, QWidget* parent);
    ~AsyncImageView() override;

    EditorImageCache& cache() const { return cache_; }
    // Starts showing what the key names, loading it with startLoad; the same key as now keeps the
    // current picture or load.
    void present(const QString& key, const std::function<QFuture<EditorImageCache::Result>()>& startLoad);

    void paintEvent(QPaintEvent* event) override;

private:
    QColor placeholder_;
    EditorImageCache& cache_;
    AsyncPicture* picture_;
    qreal radius_ = 0;
    QColor border_;
};

// The picture of an image-overlay file.
class AsyncEditorFileImage : public AsyncImageView {
    Q_OBJECT
public:
    explicit AsyncEditorFileImage(EditorImageCache& cache = EditorImageCache::shared(), QWidget* parent = nullptr);

    void setFile(const std::filesystem::path& file);
    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
};

// A background tile: the picture file when one is given, else the background's own picture.
class AsyncBackgroundThumbnail : public AsyncImageView {
    Q_OBJECT
public:
    explicit AsyncBackgroundThumbnail(EditorImageCache& cache = EditorImageCache::shared(),
                                      QWidget* parent = nullptr);

    void setBackground(const CanvasBackground& background,
                       const std::optional<std::filesystem::path>& file = std::nullopt);

    QSize sizeHint() const override { return backgroundThumbnailSize; }
};

} // namespace pal

#include "features/decorations/background/AsyncImageViews.h"

#include <QFutureWatcher>
#include <QPainter>

#include <algorithm>

namespace pal {
namespace {

// Gray at 0.3 for files, black at 0.3 for background tiles.
constexpr QColor filePlaceholder{128, 128, 128, 77};
constexpr QColor tilePlaceholder{0, 0, 0, 77};

// The part of the picture that covers the target with its aspect ratio kept, centred.
QRectF coveringSource(QSizeF picture, QSizeF target)
{
    const double scale = std::max(target.width() / picture.width(), target.height() / picture.height());
    const QSizeF used(target.width() / scale, target.height() / scale);
    return {(picture.width() - used.width()) / 2, (picture.height() - used.height()) / 2, used.width(),
            used.height()};
}

} // namespace

AsyncPicture::AsyncPicture(QObject* parent) : QObject(parent) {}

AsyncPicture::~AsyncPicture() = default;

void AsyncPicture::request(const QString& key, const std::function<QFuture<EditorImageCache::Result>()>& startLoad)
{
    if (key == key_ && (watcher_ || !image_.isNull()))
        return;
    key_ = key;
    const QFuture<EditorImageCache::Result> load = startLoad();
    delete watcher_; // its load, if any, is for the old identity
    watcher_ = nullptr;
    const bool hadImage = !image_.isNull();
    image_ = {};
    if (load.isFinished()) {
        finish(load);
        return;
    }
    if (hadImage)
        emit changed();
    watcher_ = new QFutureWatcher<EditorImageCache::Result>(this);
    connect(watcher_, &QFutureWatcherBase::finished, this, [this, watcher = watcher_] {
        if (watcher != watcher_)
            return;
        watcher_ = nullptr;
        watcher->deleteLater();
        finish(watcher->future());
    });
    watcher_->setFuture(load);
}

void AsyncPicture::finish(const QFuture<EditorImageCache::Result>& load)
{
    const EditorImageCache::Result result = load.isValid() && load.resultCount() > 0 ? load.result() : std::nullopt;
    image_ = result ? *result : QImage();
    emit changed();
}

AsyncImageView::AsyncImageView(QColor placeholder, EditorImageCache& cache, QWidget* parent)
    : QWidget(parent)
    , placeholder_(placeholder)
    , cache_(cache)
    , picture_(new AsyncPicture(this))
{
    connect(picture_, &AsyncPicture::changed, this, [this] {
        update();
        emit imageChanged();
    });
}

AsyncImageView::~AsyncImageView() = default;

void AsyncImageView::present(const QString& key, const std::function<QFuture<EditorImageCache::Result>()>& startLoad)
{
    picture_->request(key, startLoad);
}

void AsyncImageView::setFrame(qreal radius, QColor border)
{
    radius_ = radius;
    border_ = border;
    update();
}

void AsyncImageView::paintEvent(QPaintEvent*)
{
    const auto paintContent = [this](QPainter& painter) {
        const QImage& image = picture_->image();
        if (image.isNull() || image.width() <= 0 || image.height() <= 0) {
            painter.fillRect(rect(), placeholder_);
            return;
        }
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(rect()), image, coveringSource(image.size(), size()));
    };
    QPainter painter(this);
    if (radius_ <= 0) {
        paintContent(painter);
    } else {
        // Drawn through an antialiased mask: a clip path would leave the corners jagged.
        const qreal scale = devicePixelRatioF();
        QImage layer((QSizeF(size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
        layer.setDevicePixelRatio(scale);
        layer.fill(Qt::transparent);
        QPainter masked(&layer);
        masked.setRenderHint(QPainter::Antialiasing);
        masked.setPen(Qt::NoPen);
        masked.setBrush(Qt::white);
        masked.drawRoundedRect(QRectF(rect()), radius_, radius_);
        masked.setCompositionMode(QPainter::CompositionMode_SourceIn);
        paintContent(masked);
        masked.end();
        painter.drawImage(QPointF(0, 0), layer);
    }
    if (border_.isValid() && border_.alpha() > 0) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(border_, 1));
        const qreal corner = std::max(0.0, radius_ - 0.5);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), corner, corner);
    }
}

AsyncEditorFileImage::AsyncEditorFileImage(EditorImageCache& cache, QWidget* parent)
    : AsyncImageView(filePlaceholder, cache, parent)
{
}

void AsyncEditorFileImage::setFile(const std::filesystem::path& file)
{
    file_ = file;
    present(EditorImageCache::fileKey(file), [&] { return cache().image(file); });
}

AsyncBackgroundThumbnail::AsyncBackgroundThumbnail(EditorImageCache& cache, QWidget* parent)
    : AsyncImageView(tilePlaceholder, cache, parent)
{
}

void AsyncBackgroundThumbnail::setBackground(const CanvasBackground& background,
                                             const std::optional<std::filesystem::path>& file)
{
    present(EditorImageCache::backgroundThumbnailKey(background, file),
         [&] { return cache().backgroundThumbnail(background, file); });
}

} // namespace pal

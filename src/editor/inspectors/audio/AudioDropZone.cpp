#include "editor/inspectors/audio/AudioDropZone.h"

#include "ui/controls/TextAndSymbol.h"
#include "ui/surfaces/GlassSurfaces.h"
#include "ui/tokens/Theme.h"

#include <QDragEnterEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPainter>
#include <QVBoxLayout>

namespace pal {

namespace {

constexpr qreal cornerRadius = 14;

std::vector<std::filesystem::path> localFiles(const QMimeData* data)
{
    std::vector<std::filesystem::path> files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            files.emplace_back(url.toLocalFile().toStdString());
    return files;
}

} // namespace

AudioDropZone::AudioDropZone(QWidget* parent) : QWidget(parent)
{
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("Add an audio file"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(int(Theme::spaceM), int(Theme::spaceL), int(Theme::spaceM), int(Theme::spaceL));
    layout->setSpacing(int(Theme::spaceS));
    layout->addWidget(new SymbolLabel(QStringLiteral("waveform"), 22, Theme::textSecondary(), 30, this), 0, Qt::AlignHCenter);
    auto* title = makePlainLabel(QStringLiteral("Add an audio file"), Theme::font(13, QFont::DemiBold), Theme::textPrimary(), this);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    auto* hint = makePlainLabel(QStringLiteral("Drop a sound file or a movie here, or click to choose one."),
                                Theme::font(11, QFont::Normal), Theme::textTertiary(), this);
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    layout->addWidget(hint);
}

QSize AudioDropZone::sizeHint() const { return {280, 120}; }

bool AudioDropZone::isAccepted(const std::filesystem::path& file)
{
    static const QMimeDatabase mimes;
    const QMimeType type = mimes.mimeTypeForFile(QString::fromStdString(file.string()));
    return type.name().startsWith(QLatin1String("audio/")) || type.inherits(QStringLiteral("video/mp4")) ||
           type.inherits(QStringLiteral("video/quicktime"));
}

void AudioDropZone::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    paintGlassInset(painter, frame, cornerRadius, m_targeted ? Theme::accentWash() : Theme::controlFill());
    QPen dashed(m_targeted ? Theme::accent() : Theme::hairlineStrong(), 1, Qt::DashLine);
    painter.setPen(dashed);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(frame, cornerRadius, cornerRadius);
}

void AudioDropZone::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        choose();
}

void AudioDropZone::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        choose();
    else
        QWidget::keyPressEvent(event);
}

void AudioDropZone::dragEnterEvent(QDragEnterEvent* event)
{
    const auto files = localFiles(event->mimeData());
    if (!files.empty() && isAccepted(files.front())) {
        m_targeted = true;
        update();
        event->acceptProposedAction();
    }
}

void AudioDropZone::dragLeaveEvent(QDragLeaveEvent*)
{
    m_targeted = false;
    update();
}

void AudioDropZone::dropEvent(QDropEvent* event)
{
    m_targeted = false;
    update();
    const auto files = localFiles(event->mimeData());
    if (files.empty())
        return;
    event->acceptProposedAction();
    emit filesPicked(files);
}

void AudioDropZone::choose()
{
    const QString file = QFileDialog::getOpenFileName(
        window(), QStringLiteral("Add an audio file"), QString(),
        QStringLiteral("Audio and movies (*.m4a *.mp3 *.wav *.aac *.flac *.ogg *.opus *.aif *.aiff *.mp4 *.m4v *.mov);;All files (*)"));
    if (!file.isEmpty())
        emit filesPicked({std::filesystem::path(file.toStdString())});
}

} // namespace pal

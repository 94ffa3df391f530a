#include "editor/inspectors/audio/AudioInspector.h"

#include "audio/AudioTimelineEngine.h"
#include "editor/inspectors/audio/AudioBindings.h"
#include "editor/inspectors/audio/PanelStack.h"
#include "editor/inspectors/audio/KeyboardInspector.h"
#include "editor/inspectors/audio/AudioInspectorRules.h"
#include "editor/inspectors/support/BoundControls.h"
#include "editor/inspectors/support/InspectorChrome.h"
#include "editor/inspectors/support/MediaDropZone.h"
#include "editor/inspectors/support/ReadoutFormats.h"
#include "editor/model/EditorViewModel.h"
#include "platform/audio/AudioFilePlayer.h"
#include "platform/audio/AudioOutput.h"
#include "project/AudioTrackRemoval.h"
#include "ui/controls/ButtonStyles.h"
#include "ui/controls/OptionPickers.h"
#include "ui/controls/PanelSection.h"
#include "ui/controls/SettingSlider.h"
#include "ui/controls/TextAndSymbol.h"
#include "ui/controls/ToggleRows.h"
#include "ui/surfaces/GlassSurfaces.h"
#include "ui/tokens/Theme.h"

#include <QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QVBoxLayout>

#include <system_error>

#include <algorithm>
#include <string>

namespace pal {

namespace {

constexpr int panelSpacing = int(Theme::spaceXL) - 6;
constexpr int groupSpacing = int(Theme::spaceL);
constexpr int rowSpacing = int(Theme::spaceS);

QWidget* stack(int spacing, QWidget* parent = nullptr) { return panelStack(spacing, parent); }
void add(QWidget* stackWidget, QWidget* child) { addToStack(stackWidget, child); }

SettingSlider* volumeSlider(const QString& title, DocumentBinding<double> binding)
{
    return bindSlider(new SettingSlider(title, {0, 1}, truncatingPercentLabel), std::move(binding));
}

SettingToggle* toggle(const QString& title, const QString& icon, DocumentBinding<bool> binding)
{
    return bindToggle(new SettingToggle(title, false, icon), std::move(binding));
}

const AudioTrack* findTrack(const RecordingProject& project, const std::optional<Uuid>& id)
{
    if (!id)
        return nullptr;
    const auto found = std::ranges::find(project.audioTracks, *id, &AudioTrack::id);
    return found != project.audioTracks.end() ? &*found : nullptr;
}

const AudioClip* findClip(const AudioTrack& track, const std::optional<Uuid>& id)
{
    if (!id)
        return nullptr;
    const auto found = std::ranges::find(track.clips, *id, &AudioClip::id);
    return found != track.clips.end() ? &*found : nullptr;
}

} // namespace

// What decides which controls the panel holds. While it stays the same the controls stay (a drag
// keeps its slider) and only show the document's new values; when it changes the panel is rebuilt.
struct AudioInspector::Shape {
    struct CapturedRow {
        Uuid id;
        std::string name;
        AudioTrackKind kind;
        bool operator==(const CapturedRow&) const = default;
    };
    std::vector<CapturedRow> captured;
    std::optional<Uuid> trackID;
    std::string trackName;
    AudioTrackKind trackKind = AudioTrackKind::imported;
    AudioTimeBase timeBase = AudioTimeBase::sourceLocked;
    std::optional<Uuid> clipID;
    bool singlePiece = false;
    bool pieceSection = false;
    bool cutBefore = false;
    bool cutAfter = false;
    double fadeLimit = 0;
    bool duckingEnabled = false;

    bool operator==(const Shape&) const = default;
};

AudioInspector::AudioInspector(EditorContext& context, std::vector<AudioLibraryItem> library, AudioOutput& output,
                               QWidget* parent)
    : QWidget(parent), m_context(context), m_layout(new QVBoxLayout(this)), m_library(std::move(library)), m_output(output)
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    connect(&context.document, &ProjectDocument::projectChanged, this, &AudioInspector::refresh);
    connect(&context.selection, &EditorSelection::selectionChanged, this, [this](EditorSelection::Slot slot) {
        if (slot == EditorSelection::Slot::audioTrack || slot == EditorSelection::Slot::audioClip)
            refresh();
    });
    connect(&context.viewModel, &EditorViewModel::durationChanged, this, &AudioInspector::updateCutButtons);
    connect(&context.viewModel, &EditorViewModel::audioAssetDurationsChanged, this, &AudioInspector::updateCutButtons);
    refresh();
}

AudioInspector::~AudioInspector() = default;

void AudioInspector::setImportError(std::optional<QString> message)
{
    m_importError = std::move(message);
    emit importErrorChanged();
    if (!m_importError) {
        if (m_alert)
            m_alert->close();
        return;
    }
    if (!m_alert) {
        m_alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Couldn't Add Audio"), QString(), QMessageBox::Ok, this);
        m_alert->setWindowModality(Qt::WindowModal);
        // However the alert goes, the error goes with it.
        connect(m_alert, &QMessageBox::finished, this, [this] {
            if (m_importError) {
                m_importError.reset();
                emit importErrorChanged();
            }
        });
    }
    m_alert->setText(m_importError->isEmpty() ? QStringLiteral("The audio file couldn't be imported.") : *m_importError);
    m_alert->open();
}

void AudioInspector::hideEvent(QHideEvent* event)
{
    // No library preview plays on once the tab is left.
    stopLibraryPreview();
    QWidget::hideEvent(event);
}

AudioInspector::Shape AudioInspector::currentShape() const
{
    const RecordingProject& project = m_context.document.project();
    Shape shape;
    for (const AudioTrack& track : audioinspector::capturedTracks(project))
        shape.captured.push_back({track.id, track.name, track.kind});
    shape.duckingEnabled = project.audioDuckingSettings.isEnabled;
    const AudioTrack* track = findTrack(project, m_context.selection.selectedAudioTrackID());
    if (!track)
        return shape;
    shape.trackID = track->id;
    shape.trackName = track->name;
    shape.trackKind = track->kind;
    shape.timeBase = track->timeBase;
    const AudioClip* clip = findClip(*track, m_context.selection.selectedAudioClipID());
    if (!clip)
        return shape;
    shape.clipID = clip->id;
    shape.singlePiece = track->clips.size() < 2;
    shape.pieceSection = !shape.singlePiece;
    shape.fadeLimit = audioinspector::fadeLimit(*clip);
    if (shape.pieceSection) {
        const double duration = fileDuration(track->id);
        shape.cutBefore = AudioTimelineEngine::cutRemovalStatus(*track, clip->id, CutSide::before, duration) !=
                          AudioCutRemovalStatus::noPieceOnThatSide;
        shape.cutAfter = AudioTimelineEngine::cutRemovalStatus(*track, clip->id, CutSide::after, duration) !=
                         AudioCutRemovalStatus::noPieceOnThatSide;
    }
    return shape;
}

void AudioInspector::refresh()
{
    Shape shape = currentShape();
    if (m_shape && *m_shape == shape) {
        updateCutButtons();
        return;
    }
    m_shape = std::make_unique<Shape>(std::move(shape));
    rebuild(*m_shape);
}

void AudioInspector::rebuild(const Shape& shape)
{
    if (m_content) {
        // The old controls may be in the middle of reporting the change that led here.
        m_content->hide();
        m_content->setParent(nullptr);
        m_content->deleteLater();
    }
    m_cutBefore = m_cutAfter = nullptr;
    m_previewButtons.clear();
    m_content = stack(panelSpacing, this);
    if (shape.trackID) {
        add(m_content, selectedTrackGroup(shape));
        if (!shape.captured.empty()) {
            add(m_content, new InspectorSectionDivider);
            add(m_content, capturedSection(shape));
        }
    } else {
        if (!shape.captured.empty())
            add(m_content, capturedSection(shape));
        add(m_content, yourAudioSection());
        add(m_content, musicLibrarySection());
    }
    add(m_content, new InspectorSectionDivider);
    add(m_content, duckingSection(shape));
    static_cast<QVBoxLayout*>(m_content->layout())->addStretch(1);
    m_layout->addWidget(m_content);
    updateCutButtons();
}

void AudioInspector::syncPlayers()
{
    if (EditorPlaybackFollower* follower = m_context.viewModel.follower())
        follower->syncAudioTrackPlayers();
}

QWidget* AudioInspector::capturedSection(const Shape& shape)
{
    QWidget* rows = stack(panelSpacing);
    for (std::size_t i = 0; i < shape.captured.size(); ++i) {
        const Shape::CapturedRow& row = shape.captured[i];
        const auto track = bindAudioTrack(m_context.document, row.id, [this] { syncPlayers(); });
        QWidget* controls = stack(rowSpacing);
        add(controls, new InspectorSectionLabel(QString::fromStdString(row.name).toUpper()));
        add(controls, volumeSlider(QStringLiteral("Volume"), bindMember(track, &AudioTrack::volume)));
        add(controls, toggle(QStringLiteral("Mute"), QStringLiteral("speaker.slash"), bindMember(track, &AudioTrack::isMuted)));
        add(controls, toggle(QStringLiteral("Show as Separate Track"), QStringLiteral("rectangle.split.2x1"),
                             bindMember(track, &AudioTrack::isDetached)));
        if (row.kind == AudioTrackKind::microphone) {
            add(controls, toggle(QStringLiteral("Normalize Voice"), QStringLiteral("waveform.badge.plus"),
                                 bindEnhancement(track, &MicrophoneEnhancementSettings::normalizationEnabled)));
            add(controls, toggle(QStringLiteral("Noise Reduction"), QStringLiteral("speaker.wave.1"),
                                 bindEnhancement(track, &MicrophoneEnhancementSettings::noiseReductionEnabled)));
        }
        add(rows, controls);
        if (i + 1 < shape.captured.size())
            add(rows, new InspectorSectionDivider);
    }
    return new PanelSection(QStringLiteral("Captured Audio"), rows);
}

QWidget* AudioInspector::selectedTrackGroup(const Shape& shape)
{
    const auto track = bindAudioTrack(m_context.document, *shape.trackID, [this] { syncPlayers(); });
    QWidget* group = stack(panelSpacing);
    QWidget* content = stack(groupSpacing);
    if (shape.singlePiece) {
        const auto clip = bindAudioClip(track, *shape.clipID);
        add(content, volumeSlider(QStringLiteral("Volume"), bindSharedVolume(track, clip)));
        add(content, toggle(QStringLiteral("Mute"), QStringLiteral("speaker.slash"), bindSharedMute(track, clip)));
    } else {
        add(content, volumeSlider(QStringLiteral("Track Volume"), bindMember(track, &AudioTrack::volume)));
        add(content, toggle(QStringLiteral("Mute Track"), QStringLiteral("speaker.slash"), bindMember(track, &AudioTrack::isMuted)));
    }
    if (shape.trackKind == AudioTrackKind::imported || shape.trackKind == AudioTrackKind::library) {
        add(content, new InspectorSectionDivider);
        QWidget* role = stack(rowSpacing);
        add(role, new InspectorSectionLabel(QStringLiteral("ROLE")));
        add(role, bindSegments(new SegmentedGlass({{QStringLiteral("music"), QStringLiteral("Music"), QStringLiteral("music.note")},
                                                   {QStringLiteral("voice"), QStringLiteral("Voice"), QStringLiteral("waveform")}}),
                               bindRawValue(bindMember(track, &AudioTrack::role))));
        add(content, role);
    }
    if (shape.singlePiece) {
        add(content, new InspectorSectionDivider);
        add(content, new InspectorSectionLabel(QStringLiteral("FADES")));
        const auto clip = bindAudioClip(track, *shape.clipID);
        add(content, bindSlider(new SettingSlider(QStringLiteral("Fade In"), {0, shape.fadeLimit}, secondsLabel),
                                bindMember(clip, &AudioClip::fadeIn)));
        add(content, bindSlider(new SettingSlider(QStringLiteral("Fade Out"), {0, shape.fadeLimit}, secondsLabel),
                                bindMember(clip, &AudioClip::fadeOut)));
        if (shape.timeBase == AudioTimeBase::outputLocked)
            add(content, toggle(QStringLiteral("Loop"), QStringLiteral("repeat"), bindMember(clip, &AudioClip::loops)));
    }
    add(group, new PanelSection(QString::fromStdString(shape.trackName), content));
    if (shape.pieceSection) {
        add(group, new InspectorSectionDivider);
        add(group, pieceSection(shape));
        auto* remove = fullWidthLabel(QStringLiteral("Delete This Piece"), QStringLiteral("trash"), true);
        connect(remove, &QAbstractButton::clicked, this, &AudioInspector::deleteSelectedPiece);
        add(group, remove);
    }
    if (shape.trackKind == AudioTrackKind::imported || shape.trackKind == AudioTrackKind::library) {
        add(group, new InspectorSectionDivider);
        auto* remove = fullWidthLabel(QStringLiteral("Remove Audio Track"), QStringLiteral("trash"), true);
        connect(remove, &QAbstractButton::clicked, this, &AudioInspector::removeSelectedTrack);
        add(group, remove);
    }
    return group;
}

QWidget* AudioInspector::pieceSection(const Shape& shape)
{
    const auto track = bindAudioTrack(m_context.document, *shape.trackID, [this] { syncPlayers(); });
    const auto clip = bindAudioClip(track, *shape.clipID);
    QWidget* content = stack(groupSpacing);
    add(content, volumeSlider(QStringLiteral("Piece Volume"), bindPieceVolume(track, clip)));
    add(content, toggle(QStringLiteral("Mute Piece"), QStringLiteral("speaker.slash"), bindMember(clip, &AudioClip::isMuted)));
    add(content, new InspectorSectionDivider);
    add(content, new InspectorSectionLabel(QStringLiteral("FADES")));
    add(content, bindSlider(new SettingSlider(QStringLiteral("Fade In"), {0, shape.fadeLimit}, secondsLabel),
                            bindMember(clip, &AudioClip::fadeIn)));
    add(content, bindSlider(new SettingSlider(QStringLiteral("Fade Out"), {0, shape.fadeLimit}, secondsLabel),
                            bindMember(clip, &AudioClip::fadeOut)));
    if (shape.timeBase == AudioTimeBase::outputLocked)
        add(content, toggle(QStringLiteral("Loop"), QStringLiteral("repeat"), bindMember(clip, &AudioClip::loops)));
    add(content, new InspectorSectionDivider);
    add(content, new InspectorSectionLabel(QStringLiteral("PIECE BOUNDARIES")));
    if (shape.cutBefore || shape.cutAfter) {
        QWidget* buttons = stack(rowSpacing);
        const auto cutButton = [&](const QString& title, const QString& symbol, bool after) {
            auto* button = new SecondaryButton(title, false);
            button->setSymbol(symbol);
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            connect(button, &QAbstractButton::clicked, this, [this, after] { removeCut(after); });
            add(buttons, button);
            return button;
        };
        if (shape.cutBefore)
            m_cutBefore = cutButton(QStringLiteral("Remove Cut Before"), QStringLiteral("arrow.left"), false);
        if (shape.cutAfter)
            m_cutAfter = cutButton(QStringLiteral("Remove Cut After"), QStringLiteral("arrow.right"), true);
        add(content, buttons);
    }
    return new PanelSection(QStringLiteral("Selected Audio Piece"), content);
}

QWidget* AudioInspector::duckingSection(const Shape& shape)
{
    ProjectDocument& document = m_context.document;
    QWidget* content = stack(groupSpacing);
    add(content, bindToggle(new SettingToggle(QStringLiteral("Duck Music Under Voice"), false, QStringLiteral("waveform.badge.minus"),
                                              QStringLiteral("Automatically lowers music while microphone or voice audio is present.")),
                            bindField(document, &RecordingProject::audioDuckingSettings, &AudioDuckingSettings::isEnabled)));
    if (shape.duckingEnabled) {
        add(content, bindSlider(new SettingSlider(QStringLiteral("Music Reduction"), {-30, -6}, decibelLabel),
                                bindField(document, &RecordingProject::audioDuckingSettings, &AudioDuckingSettings::reductionDB)));
        QWidget* sensitivity = stack(rowSpacing);
        add(sensitivity, new InspectorSectionLabel(QStringLiteral("VOICE SENSITIVITY")));
        add(sensitivity,
            bindSegments(new SegmentedGlass({{QStringLiteral("low"), QStringLiteral("Low"), std::nullopt},
                                             {QStringLiteral("medium"), QStringLiteral("Medium"), std::nullopt},
                                             {QStringLiteral("high"), QStringLiteral("High"), std::nullopt}}),
                         bindRawValue(bindField(document, &RecordingProject::audioDuckingSettings,
                                                &AudioDuckingSettings::sensitivity))));
        add(content, sensitivity);
    }
    return new PanelSection(QStringLiteral("Voice Ducking"), content);
}

double AudioInspector::fileDuration(const Uuid& trackID) const
{
    const auto& durations = m_context.viewModel.audioAssetDurations();
    const auto found = durations.find(trackID);
    return found != durations.end() && found->second > 0 ? found->second : m_context.viewModel.duration();
}

void AudioInspector::updateCutButtons()
{
    if (!m_shape || !m_shape->pieceSection)
        return;
    const RecordingProject& project = m_context.document.project();
    const AudioTrack* track = findTrack(project, m_shape->trackID);
    if (!track)
        return;
    const double duration = fileDuration(track->id);
    const auto show = [&](SecondaryButton* button, CutSide side) {
        if (!button)
            return;
        const AudioCutRemovalStatus status = AudioTimelineEngine::cutRemovalStatus(*track, *m_shape->clipID, side, duration);
        button->setEnabled(status == AudioCutRemovalStatus::removable);
        button->setToolTip(audioinspector::cutHelpText(status));
        button->setAccessibleDescription(button->toolTip());
    };
    show(m_cutBefore, CutSide::before);
    show(m_cutAfter, CutSide::after);
}

void AudioInspector::removeSelectedTrack()
{
    const AudioTrack* track = findTrack(m_context.document.project(), m_context.selection.selectedAudioTrackID());
    if (!track)
        return;
    std::optional<RecordingProject> removed = removingAudioTrack(m_context.document.project(), *track);
    if (!removed)
        return;
    m_context.document.setProject(std::move(*removed));
    m_context.selection.setSelected(EditorSelection::Slot::audioTrack, std::nullopt);
    m_context.selection.setSelected(EditorSelection::Slot::audioClip, std::nullopt);
    syncPlayers();
}

void AudioInspector::deleteSelectedPiece()
{
    const SelectedID trackID = m_context.selection.selectedAudioTrackID();
    const SelectedID clipID = m_context.selection.selectedAudioClipID();
    if (!trackID || !clipID)
        return;
    std::optional<RecordingProject> removed = removingAudioClip(m_context.document.project(), *trackID, *clipID);
    if (!removed)
        return;
    m_context.document.setProject(std::move(*removed));
    m_context.selection.setSelected(EditorSelection::Slot::audioClip, std::nullopt);
    if (!findTrack(m_context.document.project(), trackID))
        m_context.selection.setSelected(EditorSelection::Slot::audioTrack, std::nullopt);
    syncPlayers();
}

void AudioInspector::removeCut(bool after)
{
    if (!m_shape || !m_shape->trackID || !m_shape->clipID)
        return;
    const auto binding = bindAudioTrack(m_context.document, *m_shape->trackID, [this] { syncPlayers(); });
    AudioTrack track = binding.get();
    const std::optional<Uuid> joined = AudioTimelineEngine::removeCut(track, *m_shape->clipID, after ? CutSide::after : CutSide::before,
                                                                      fileDuration(track.id));
    if (!joined)
        return;
    binding.set(track);
    m_context.selection.setSelected(EditorSelection::Slot::audioClip, *joined);
    m_context.document.commitCheckpoint();
}

QWidget* AudioInspector::yourAudioSection()
{
    auto* zone = new MediaDropZone(QStringLiteral("Add an audio file"), QStringLiteral("waveform"), importableAudioFiles(), false, false);
    connect(zone, &MediaDropZone::picked, this, &AudioInspector::importPickedFiles);
    return new PanelSection(QStringLiteral("Your Audio"), zone);
}

QWidget* AudioInspector::musicLibrarySection()
{
    QWidget* rows = stack(rowSpacing);
    const bool canPreview = canPreviewSounds(m_output);
    for (const AudioLibraryItem& item : m_library) {
        auto* row = new GlassInset(18, Theme::controlFill());
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(int(Theme::spaceS), int(Theme::spaceS), int(Theme::spaceS), int(Theme::spaceS));
        line->setSpacing(int(Theme::spaceS));
        auto* play = new GlassIconButton(QStringLiteral("play.fill"), 26, QStringLiteral("Preview ") + QString::fromStdString(item.title));
        play->setEnabled(canPreview);
        if (!canPreview)
            play->setToolTip(QString::fromUtf8(previewUnavailableText));
        connect(play, &QAbstractButton::clicked, this, [this, item] { togglePreview(item); });
        m_previewButtons[item.id] = play;
        line->addWidget(play, 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(makePlainLabel(QString::fromStdString(item.title),
                                        Theme::font(12, QFont::DemiBold, Theme::FontDesign::rounded), Theme::textPrimary(), row));
        texts->addWidget(makePlainLabel(QString::fromStdString(item.style), Theme::font(10, QFont::Normal), QColor::fromRgbF(0.42, 0.42, 0.42), row));
        line->addLayout(texts, 1);
        auto* addButton = new PlainTextButton(QStringLiteral("Add"));
        addButton->setFont(Theme::font(11, QFont::DemiBold));
        addButton->setAccessibleName(QStringLiteral("Add ") + QString::fromStdString(item.title));
        connect(addButton, &QAbstractButton::clicked, this, [this, item] { addLibraryTrack(item); });
        line->addWidget(addButton, 0, Qt::AlignVCenter);
        add(rows, row);
    }
    if (m_library.empty())
        add(rows, new InspectorNote(QStringLiteral("The bundled music manifest could not be loaded.")));
    else if (!canPreview)
        add(rows, new InspectorNote(QString::fromUtf8(previewUnavailableText)));
    showPreviewState();
    return new PanelSection(QStringLiteral("Music Library"), rows);
}

void AudioInspector::showPreviewState()
{
    for (const auto& [id, button] : m_previewButtons) {
        const bool playing = m_previewingLibraryID == id;
        button->setSymbol(playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"));
    }
}

void AudioInspector::stopLibraryPreview()
{
    if (m_previewPlayer)
        m_previewPlayer->pause();
    m_previewPlayer.reset();
    m_previewingLibraryID.reset();
    showPreviewState();
}

void AudioInspector::togglePreview(const AudioLibraryItem& item)
{
    if (m_previewingLibraryID == item.id) {
        stopLibraryPreview();
        return;
    }
    const std::optional<std::filesystem::path> file = item.fileURL();
    if (!file || !canPreviewSounds(m_output))
        return;
    stopLibraryPreview();
    m_previewPlayer = std::make_unique<AudioFilePlayer>(m_output, *file);
    m_previewPlayer->setVolume(0.35f);
    m_previewPlayer->setRate(1.0);
    m_previewingLibraryID = item.id;
    showPreviewState();
}

void AudioInspector::addLibraryTrack(const AudioLibraryItem& item)
{
    stopLibraryPreview();
    const std::optional<std::filesystem::path> file = item.fileURL();
    if (!file)
        return;
    copyIntoPackage(*file, Source::library, item);
}

void AudioInspector::importPickedFiles(const std::vector<std::filesystem::path>& files)
{
    if (files.empty())
        return;
    stopLibraryPreview();
    copyIntoPackage(files.front(), Source::importedFile, std::nullopt);
}

void AudioInspector::copyIntoPackage(const std::filesystem::path& file, Source source, std::optional<AudioLibraryItem> item)
{
    ++m_pendingCopies;
    // The file is examined and copied on the pool; the panel stays usable meanwhile.
    QCoro::connect(AudioMediaStore::importAudioAsync(file, m_context.document.packagePath()), this,
                   [this, source, item = std::move(item)](const std::expected<AudioMediaStore::ImportedAudio, AudioMediaStore::StoreError>& copy) {
                       --m_pendingCopies;
                       if (copy)
                           appendAudioTrack(*copy, source, item);
                       else
                           setImportError(QString::fromStdString(copy.error().description()));
                       emit copyFinished();
                   });
}

void AudioInspector::appendAudioTrack(const AudioMediaStore::ImportedAudio& copy, Source source,
                                      const std::optional<AudioLibraryItem>& item)
{
    const double playhead = m_context.viewModel.currentTime();
    const double timelineEnd = m_context.viewModel.screenMapper().timelineDuration();
    double end = audioinspector::libraryPieceEnd(playhead, timelineEnd);
    if (source == Source::importedFile) {
        const std::optional<double> fileEnd = audioinspector::importedPieceEnd(playhead, copy.duration, timelineEnd);
        if (!fileEnd) {
            // Refused: the copy made for it goes too.
            std::error_code ignored;
            std::filesystem::remove(m_context.document.packagePath() / copy.mediaPath, ignored);
            setImportError(QString::fromStdString(
                AudioMediaStore::StoreError{AudioMediaStore::StoreError::Kind::unreadableDuration, {}}.description()));
            return;
        }
        end = *fileEnd;
    }
    AudioClip piece;
    piece.id = Uuid::random();
    piece.timelineStart = playhead;
    piece.timelineEnd = std::max(end, playhead);
    piece.sourceStart = 0;
    piece.loops = source == Source::library;
    AudioTrack track;
    track.id = Uuid::random();
    track.name = source == Source::library && item ? item->title : copy.name;
    track.kind = source == Source::library ? AudioTrackKind::library : AudioTrackKind::imported;
    track.role = AudioTrackRole::music;
    track.timeBase = AudioTimeBase::outputLocked;
    track.mediaPath = copy.mediaPath;
    track.volume = 0.2;
    track.isMuted = false;
    track.clips = {piece};
    if (source == Source::library && item)
        track.libraryID = item->id;
    track.isDetached = true;
    m_context.document.modify([&](RecordingProject& project) { project.audioTracks.push_back(track); });
    m_context.selection.setSelected(EditorSelection::Slot::audioTrack, track.id);
    m_context.selection.setSelected(EditorSelection::Slot::audioClip, piece.id);
    syncPlayers();
}

QWidget* makeAudioInspector(EditorContext& context)
{
    return new AudioInspector(context, AudioLibraryItem::all(), AudioOutput::shared());
}

MediaFileRule importableAudioFiles()
{
    return {[](const std::filesystem::path& file) {
                static const QMimeDatabase types;
                const QMimeType type = types.mimeTypeForFile(QString::fromStdString(file.string()));
                return type.name().startsWith(QLatin1String("audio/")) || type.inherits(QStringLiteral("video/mp4"))
                       || type.inherits(QStringLiteral("video/quicktime"));
            },
            QStringLiteral("Audio and movies (*.m4a *.mp3 *.wav *.aac *.flac *.ogg *.opus *.aif *.aiff *.mp4 *.m4v *.mov)")};
}

} // namespace pal

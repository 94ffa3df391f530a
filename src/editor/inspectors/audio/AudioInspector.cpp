#include "editor/inspectors/audio/AudioInspector.h"

#include "audio/AudioTimelineEngine.h"
#include "editor/inspectors/audio/AudioBindings.h"
#include "editor/inspectors/audio/AudioInspectorRules.h"
#include "editor/inspectors/support/BoundControls.h"
#include "editor/inspectors/support/InspectorChrome.h"
#include "editor/inspectors/support/ReadoutFormats.h"
#include "editor/model/EditorViewModel.h"
#include "project/AudioTrackRemoval.h"
#include "ui/controls/ButtonStyles.h"
#include "ui/controls/OptionPickers.h"
#include "ui/controls/PanelSection.h"
#include "ui/controls/SettingSlider.h"
#include "ui/controls/ToggleRows.h"
#include "ui/tokens/Theme.h"

#include <QVBoxLayout>

#include <algorithm>
#include <string>

namespace pal {

namespace {

constexpr int panelSpacing = int(Theme::spaceXL) - 6;
constexpr int groupSpacing = int(Theme::spaceL);
constexpr int rowSpacing = int(Theme::spaceS);

QWidget* stack(int spacing, QWidget* parent = nullptr)
{
    auto* widget = new QWidget(parent);
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return widget;
}

void add(QWidget* stackWidget, QWidget* child) { stackWidget->layout()->addWidget(child); }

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

AudioInspector::AudioInspector(EditorContext& context, QWidget* parent)
    : QWidget(parent), m_context(context), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    connect(&context.document, &ProjectDocument::projectChanged, this, &AudioInspector::refresh);
    connect(&context.selection, &EditorSelection::selectionChanged, this, [this](EditorSelection::Slot slot) {
        if (slot == EditorSelection::Slot::audioTrack || slot == EditorSelection::Slot::audioClip)
            refresh();
    });
    connect(&context.viewModel, &EditorViewModel::durationChanged, this, &AudioInspector::updateCutButtons);
    refresh();
}

AudioInspector::~AudioInspector() = default;

void AudioInspector::setImportError(std::optional<QString> message)
{
    m_importError = std::move(message);
    emit importErrorChanged();
}

void AudioInspector::hideEvent(QHideEvent* event) { QWidget::hideEvent(event); }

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
        const double duration = m_context.viewModel.duration();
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
    m_content = stack(panelSpacing, this);
    if (shape.trackID) {
        add(m_content, selectedTrackGroup(shape));
        if (!shape.captured.empty()) {
            add(m_content, new InspectorSectionDivider);
            add(m_content, capturedSection(shape));
        }
    } else if (!shape.captured.empty()) {
        add(m_content, capturedSection(shape));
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

void AudioInspector::updateCutButtons()
{
    if (!m_shape || !m_shape->pieceSection)
        return;
    const RecordingProject& project = m_context.document.project();
    const AudioTrack* track = findTrack(project, m_shape->trackID);
    if (!track)
        return;
    const double duration = m_context.viewModel.duration();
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
                                                                      m_context.viewModel.duration());
    if (!joined)
        return;
    binding.set(track);
    m_context.selection.setSelected(EditorSelection::Slot::audioClip, *joined);
    m_context.document.commitCheckpoint();
}

QWidget* makeAudioInspector(EditorContext& context) { return new AudioInspector(context); }

} // namespace pal

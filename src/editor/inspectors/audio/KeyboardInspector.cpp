#include "editor/inspectors/audio/KeyboardInspector.h"

#include "audio/LiveSoundPlayers.h"
#include "editor/inspectors/audio/AudioBindings.h"
#include "editor/inspectors/audio/PanelStack.h"
#include "editor/inspectors/pieces/PieceInspectorControls.h"
#include "editor/inspectors/support/BoundControls.h"
#include "editor/inspectors/support/InspectorChrome.h"
#include "editor/inspectors/support/ReadoutFormats.h"
#include "editor/model/EditorViewModel.h"
#include "platform/audio/AudioOutput.h"
#include "project/TimelineMapper.h"
#include "ui/controls/ButtonStyles.h"
#include "ui/controls/OptionPickers.h"
#include "ui/controls/PanelSection.h"
#include "ui/controls/SettingSlider.h"
#include "ui/controls/ToggleRows.h"
#include "ui/tokens/Theme.h"

#include <QVBoxLayout>

#include <algorithm>

namespace pal {

namespace {

using Settings = KeyboardOverlaySettings;

constexpr int panelSpacing = int(Theme::spaceXL) - 6;
constexpr int sectionSpacing = int(Theme::spaceL) - 4;
constexpr double labelScaleReset = 1.0;
constexpr double displayDurationFallback = 1.2;

QWidget* stack(int spacing, QWidget* parent = nullptr) { return panelStack(spacing, parent); }
void add(QWidget* stackWidget, QWidget* child) { addToStack(stackWidget, child); }

KeySoundPack shownPack(const RecordingProject& project)
{
    return project.keyboardOverlaySettings.keySoundPack.value_or(KeySoundPack::none);
}

bool keySoundsDetached(const RecordingProject& project)
{
    return project.keyboardOverlaySettings.keySoundIsDetached.value_or(false);
}

double shownKeySoundVolume(const RecordingProject& project)
{
    return project.keyboardOverlaySettings.keySoundVolume.value_or(Settings::defaultKeySoundVolume);
}

std::vector<Uuid> keySoundPieceIDs(const RecordingProject& project)
{
    std::vector<Uuid> ids;
    for (const ClipSegment& piece : project.keySoundSegments)
        ids.push_back(piece.id);
    return ids;
}

// A field of the keyboard settings shown through `shown` (its fallback and clamp); writing stores
// the value as given, as present, and leaves every other field as it was.
template <class T, class Stored>
DocumentBinding<T> bindSetting(ProjectDocument& document, Stored Settings::*field, std::function<T(const Settings&)> shown)
{
    return DocumentBinding<T>(
        document, [shown](const RecordingProject& project) { return shown(project.keyboardOverlaySettings); },
        [field](RecordingProject& project, const T& value) { project.keyboardOverlaySettings.*field = value; });
}

QString quoted(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

} // namespace

struct KeyboardInspector::Shape {
    bool isVisible = true;
    KeySoundPack pack = KeySoundPack::none;
    bool detached = false;
    std::optional<Uuid> selectedPiece;
    bool operator==(const Shape&) const = default;
};

bool canPreviewSounds(const AudioOutput& output) { return output.backend() != AudioOutput::Backend::nullRealtime; }

KeyboardInspector::KeyboardInspector(EditorContext& context, AudioOutput& output, QWidget* parent)
    : QWidget(parent), m_context(context), m_output(output), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    connect(&context.document, &ProjectDocument::projectChanged, this, &KeyboardInspector::projectChanged);
    connect(&context.selection, &EditorSelection::selectionChanged, this, [this](EditorSelection::Slot slot) {
        if (slot == EditorSelection::Slot::keySoundPiece)
            refresh();
    });
    refresh();
    ensureKeySoundSelection();
}

KeyboardInspector::~KeyboardInspector() = default;

KeyboardInspector::Shape KeyboardInspector::currentShape() const
{
    const RecordingProject& project = m_context.document.project();
    Shape shape;
    shape.isVisible = project.keyboardOverlaySettings.isVisible;
    shape.pack = shownPack(project);
    shape.detached = keySoundsDetached(project);
    const SelectedID& selected = m_context.selection.selectedKeySoundSegmentID();
    if (selected && std::ranges::find(project.keySoundSegments, *selected, &ClipSegment::id) != project.keySoundSegments.end())
        shape.selectedPiece = selected;
    return shape;
}

void KeyboardInspector::refresh()
{
    Shape shape = currentShape();
    if (m_shape && *m_shape == shape)
        return;
    m_shape = std::make_unique<Shape>(std::move(shape));
    rebuild(*m_shape);
}

void KeyboardInspector::projectChanged(const RecordingProject& previous)
{
    refresh();
    followBaseVolume();
    // The upkeep runs when a pack is chosen, when the key sounds get their own track and when the
    // pieces come or go; it sees the values already stored.
    const RecordingProject& project = m_context.document.project();
    const bool packChosen = shownPack(project) != shownPack(previous) && shownPack(project) != KeySoundPack::none;
    const bool detached = keySoundsDetached(project) && !keySoundsDetached(previous);
    const bool piecesChanged = keySoundPieceIDs(project) != keySoundPieceIDs(previous);
    if (packChosen || detached || piecesChanged)
        ensureKeySoundSelection();
}

std::pair<double, double> KeyboardInspector::keySoundRange()
{
    const TimelineMapper& clips = m_context.viewModel.screenMapper();
    if (!clips.contentRuns().empty()) {
        const auto& runs = clips.contentRuns();
        return {std::ranges::min(runs, {}, &TimelineMapper::Run::sourceStart).sourceStart,
                std::ranges::max(runs, {}, &TimelineMapper::Run::sourceEnd).sourceEnd};
    }
    const TrimRange& trim = m_context.document.project().trimRange;
    return {trim.start, trim.end};
}

void KeyboardInspector::ensureKeySoundSelection()
{
    const RecordingProject& project = m_context.document.project();
    if (shownPack(project) == KeySoundPack::none || !keySoundsDetached(project))
        return;
    if (m_context.selection.selectedKeySoundSegmentID())
        return;
    const auto [start, end] = keySoundRange();
    const TimelineMapper mapper(project.keySoundSegments.items(), start, end);
    if (mapper.runs().size() != 1)
        return;
    const TimelineMapper::Run& run = mapper.runs().front();
    if (run.segmentID) {
        m_context.selection.setSelected(EditorSelection::Slot::keySoundPiece, run.segmentID);
        return;
    }
    ClipSegment piece;
    piece.id = Uuid::random();
    piece.sourceStart = run.sourceStart;
    piece.sourceEnd = run.sourceEnd;
    piece.timelineStart = run.timelineStart;
    piece.speed = 1.0;
    // Selected first, so the change of the pieces that follows finds a selection and stops there.
    m_context.selection.setSelected(EditorSelection::Slot::keySoundPiece, piece.id);
    m_context.document.modify([&](RecordingProject& p) { p.keySoundSegments = {piece}; });
}

void KeyboardInspector::playPreview()
{
    const RecordingProject& project = m_context.document.project();
    const KeySoundPack pack = shownPack(project);
    if (pack == KeySoundPack::none || !canPreviewSounds(m_output))
        return;
    if (!m_previewPlayer)
        m_previewPlayer = std::make_unique<LiveKeySoundPlayer>(m_output);
    m_previewPlayer->play(pack, shownKeySoundVolume(project));
}

void KeyboardInspector::rebuild(const Shape& shape)
{
    if (m_content) {
        // The old controls may be in the middle of reporting the change that led here.
        m_content->hide();
        m_content->setParent(nullptr);
        m_content->deleteLater();
    }
    m_content = stack(panelSpacing, this);
    add(m_content, new PanelSection(QStringLiteral("Keyboard Shortcuts"), shortcutsSection(shape)));
    add(m_content, new InspectorSectionDivider);
    add(m_content, new PanelSection(QStringLiteral("Key Sound"), keySoundSection(shape)));
    m_pieceArea = nullptr;
    m_pieceBaseVolume.reset();
    if (shape.pack != KeySoundPack::none && shape.detached) {
        add(m_content, new InspectorSectionDivider);
        m_pieceArea = pieceArea(shape);
        add(m_content, m_pieceArea);
    }
    static_cast<QVBoxLayout*>(m_content->layout())->addStretch(1);
    m_layout->addWidget(m_content);
}

QWidget* KeyboardInspector::shortcutsSection(const Shape& shape)
{
    ProjectDocument& document = m_context.document;
    QWidget* content = stack(sectionSpacing);
    add(content, bindToggle(new SettingToggle(QStringLiteral("Show Shortcuts"), true, QStringLiteral("keyboard")),
                            bindSetting<bool>(document, &Settings::isVisible, [](const Settings& s) { return s.isVisible; })));
    if (!shape.isVisible) {
        add(content, new InspectorNote(QStringLiteral("Recorded key presses stay in the project — turn this back on to "
                                                      "label them again in the preview and the export.")));
        return content;
    }
    add(content, bindSlider(new SettingSlider(QStringLiteral("Label Size"), {0.6, 2.2}, percentLabel, labelScaleReset),
                            bindSetting<double>(document, &Settings::labelScale,
                                                [](const Settings& s) { return std::clamp(s.labelScale, 0.6, 2.2); })));
    add(content, bindSlider(new SettingSlider(QStringLiteral("Duration"), {0.3, 5.0}, secondsLabel, displayDurationFallback),
                            bindSetting<double>(document, &Settings::displayDuration, [](const Settings& s) {
                                return std::clamp(s.displayDuration.value_or(displayDurationFallback), 0.3, 5.0);
                            })));
    add(content, bindToggle(new SettingToggle(QStringLiteral("Show Single Keys"), false, QStringLiteral("character.cursor.ibeam")),
                            bindSetting<bool>(document, &Settings::showsSingleKeys, [](const Settings& s) { return s.showsSingleKeys; })));
    add(content, new InspectorNote(QStringLiteral("Only shortcuts with a modifier (Super, Alt, Ctrl, Shift) are shown by "
                                                  "default. Turn this on to label single key presses too.")));
    add(content, bindToggle(new SettingToggle(QStringLiteral("Show as Separate Track"), false, QStringLiteral("rectangle.split.2x1")),
                            bindSetting<bool>(document, &Settings::shortcutsIsDetached,
                                              [](const Settings& s) { return s.shortcutsIsDetached.value_or(false); })));
    add(content, new InspectorNote(QStringLiteral("Gives the recorded-shortcuts overlay its own timeline row to hide or "
                                                  "show individual key presses.")));
    return content;
}

QWidget* KeyboardInspector::keySoundSection(const Shape& shape)
{
    ProjectDocument& document = m_context.document;
    QWidget* content = stack(sectionSpacing);
    std::vector<SegmentOption> packs;
    for (const KeySoundPack pack : allCases<KeySoundPack>())
        packs.push_back({quoted(rawValue(pack)), quoted(displayName(pack)), std::nullopt});
    add(content, bindTiles(new OptionTileGrid(std::move(packs), 3),
                           bindRawValue(bindSetting<KeySoundPack>(document, &Settings::keySoundPack, [](const Settings& s) {
                               return s.keySoundPack.value_or(KeySoundPack::none);
                           }))));
    if (shape.pack != KeySoundPack::none) {
        auto* preview = new SecondaryButton(QStringLiteral("Preview ") + quoted(displayName(shape.pack)), false);
        preview->setSymbol(QStringLiteral("play.fill"));
        preview->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(preview, &QAbstractButton::clicked, this, &KeyboardInspector::playPreview);
        add(content, preview);
        if (!canPreviewSounds(m_output)) {
            preview->setEnabled(false);
            preview->setToolTip(QString::fromUtf8(previewUnavailableText));
            add(content, new InspectorNote(QString::fromUtf8(previewUnavailableText)));
        }
        add(content, bindSlider(new SettingSlider(QStringLiteral("Volume"), {0, 1}, truncatingPercentLabel,
                                                  Settings::defaultKeySoundVolume),
                                bindSetting<double>(document, &Settings::keySoundVolume,
                                                    [](const Settings& s) { return s.keySoundVolume.value_or(Settings::defaultKeySoundVolume); })));
        EditorSelection& selection = m_context.selection;
        add(content, bindToggle(new SettingToggle(QStringLiteral("Show as Separate Track"), false, QStringLiteral("rectangle.split.2x1")),
                                DocumentBinding<bool>::storing(
                                    document, [](const RecordingProject& p) { return keySoundsDetached(p); },
                                    [&selection](ProjectDocument& d, const bool& on) {
                                        d.modify([&](RecordingProject& p) { p.keyboardOverlaySettings.keySoundIsDetached = on; });
                                        if (on)
                                            return;
                                        d.modify([](RecordingProject& p) { p.keySoundSegments = {}; });
                                        selection.setSelected(EditorSelection::Slot::keySoundPiece, std::nullopt);
                                    })));
    }
    add(content, new InspectorNote(QStringLiteral("Plays a mechanical key sound for every recorded key press, baked into the export.")));
    return content;
}

QWidget* KeyboardInspector::pieceArea(const Shape& shape)
{
    m_pieceBaseVolume.reset();
    if (!shape.selectedPiece)
        return new InspectorEmptyState(QStringLiteral("keyboard"),
                                       QStringLiteral("Select a Key Sound piece on the timeline to mute it or change its volume."));
    ProjectDocument& document = m_context.document;
    EditorSelection& selection = m_context.selection;
    PieceInspectorConfiguration configuration;
    configuration.segments = &RecordingProject::keySoundSegments;
    configuration.trimRange = [this](const RecordingProject&) {
        const auto [start, end] = keySoundRange();
        return TrimRange{start, end};
    };
    configuration.sectionTitle = QStringLiteral("Selected Key Sound Piece");
    configuration.clearSelection = [&selection] { selection.setSelected(EditorSelection::Slot::keySoundPiece, std::nullopt); };
    configuration.selectSegment = [&selection](const Uuid& id) { selection.setSelected(EditorSelection::Slot::keySoundPiece, id); };
    m_pieceBaseVolume = shownKeySoundVolume(document.project());
    configuration.keySoundBaseVolume = m_pieceBaseVolume;
    configuration.preferredSliceDeleteMode = [] { return SliceDeleteMode::ripple; };
    configuration.onDragEnd = [&document] { document.commitCheckpoint(); };
    return new PieceInspectorControls(document, *shape.selectedPiece, std::move(configuration));
}

void KeyboardInspector::followBaseVolume()
{
    // The piece controls show the pack's volume for a piece without its own; only they are made
    // again, so a drag of the pack's slider keeps its slider.
    if (!m_pieceArea || !m_pieceBaseVolume || *m_pieceBaseVolume == shownKeySoundVolume(m_context.document.project()))
        return;
    auto* layout = static_cast<QVBoxLayout*>(m_content->layout());
    const int index = layout->indexOf(m_pieceArea);
    QWidget* replaced = m_pieceArea;
    m_pieceArea = pieceArea(*m_shape);
    layout->insertWidget(index, m_pieceArea);
    replaced->hide();
    layout->removeWidget(replaced);
    replaced->deleteLater();
}

QWidget* makeKeyboardInspector(EditorContext& context) { return new KeyboardInspector(context, AudioOutput::shared()); }

} // namespace pal

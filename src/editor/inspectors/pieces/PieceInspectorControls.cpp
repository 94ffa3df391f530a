#include "editor/inspectors/pieces/PieceInspectorControls.h"

#include "editor/inspectors/support/BoundControls.h"
#include "editor/inspectors/support/InspectorChrome.h"
#include "editor/inspectors/support/ReadoutFormats.h"
#include "editor/timeline/model/TimelineLabels.h"
#include "project/ProjectDocument.h"
#include "ui/controls/ButtonStyles.h"
#include "ui/controls/PanelSection.h"
#include "ui/controls/SettingSlider.h"
#include "ui/controls/ToggleRows.h"
#include "ui/tokens/SymbolIcons.h"
#include "ui/tokens/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace pal {

namespace {

using clipedit::CutRemovalIssue;
using clipedit::CutSide;

constexpr int outerSpacing = 26; // the largest spacing step less 6
constexpr int sectionSpacing = 16;
const QString onlyPieceText = QStringLiteral("This is the only piece left \u2014 it can't be deleted");

QString sourceTitle(AudioTrackKind kind)
{
    switch (kind) {
    case AudioTrackKind::system: return QStringLiteral("System Audio Volume");
    case AudioTrackKind::microphone: return QStringLiteral("Microphone Volume");
    case AudioTrackKind::device: return QStringLiteral("Device Audio Volume");
    default: return QStringLiteral("Volume");
    }
}

std::optional<double> ClipSegment::*sourceField(AudioTrackKind kind)
{
    switch (kind) {
    case AudioTrackKind::system: return &ClipSegment::systemAudioVolume;
    case AudioTrackKind::microphone: return &ClipSegment::microphoneVolume;
    default: return &ClipSegment::deviceAudioVolume;
    }
}

double unit(double value) { return std::min(std::max(value, 0.0), 1.0); }

// A delete button: a symbol and a title across the width, the primary one in the destructive
// colour and semibold, the other quieter.
class DeleteButton : public QAbstractButton {
public:
    DeleteButton(const QString& title, const QString& symbol, bool primary, QWidget* parent)
        : QAbstractButton(parent), m_symbol(symbol), m_primary(primary)
    {
        setText(title);
        setAccessibleName(title);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    bool isPrimary() const { return m_primary; }
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        return {int(metrics.horizontalAdvance(text())) + 40, int(metrics.height()) + 12};
    }

protected:
    QFont font() const { return Theme::font(12, m_primary ? QFont::DemiBold : QFont::Medium, Theme::FontDesign::rounded); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor color = !isEnabled() ? Theme::textTertiary() : m_primary ? Theme::danger() : Theme::textSecondary();
        if (isDown())
            color = Theme::withOpacity(color, 0.6);
        const QFont f = font();
        const QFontMetricsF metrics(f);
        constexpr qreal symbolSize = 12;
        const qreal width = symbolSize + 6 + metrics.horizontalAdvance(text());
        const qreal left = (this->width() - width) / 2;
        const QPixmap glyph = tintedSymbol(m_symbol, symbolSize, color, devicePixelRatioF());
        if (!glyph.isNull())
            painter.drawPixmap(QRectF(left, (height() - symbolSize) / 2, symbolSize, symbolSize), glyph, QRectF(glyph.rect()));
        painter.setFont(f);
        painter.setPen(color);
        painter.drawText(QRectF(left + symbolSize + 6, 0, width, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    QString m_symbol;
    bool m_primary;
};

} // namespace

QString PieceInspectorControls::cutIssueText(std::optional<CutRemovalIssue> issue)
{
    if (!issue)
        return QStringLiteral("Removes this cut without changing playback or piece settings");
    switch (*issue) {
    case CutRemovalIssue::noNeighbour: return QStringLiteral("There is no piece on this side");
    case CutRemovalIssue::notAdjacent:
        return QStringLiteral("Move the pieces together on the timeline before removing this cut");
    case CutRemovalIssue::sourceGap:
        return QStringLiteral("The deleted range between these pieces must be restored before the cut can be removed");
    case CutRemovalIssue::incompatibleSettings:
        return QStringLiteral("Make both pieces use compatible speed, crop, and 3D Motion settings before removing the cut");
    }
    return {};
}

PieceInspectorControls::PieceInspectorControls(ProjectDocument& document, Uuid pieceID,
                                               PieceInspectorConfiguration configuration, QWidget* parent)
    : QWidget(parent)
    , m_document(document)
    , m_pieceID(pieceID)
    , m_configuration(std::move(configuration))
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    connect(&document, &ProjectDocument::projectChanged, this, &PieceInspectorControls::projectChanged);
    build();
}

const std::vector<ClipSegment>& PieceInspectorControls::segments() const
{
    return m_document.project().*m_configuration.segments;
}

TrimRange PieceInspectorControls::trimRange() const
{
    const RecordingProject& project = m_document.project();
    return m_configuration.trimRange ? m_configuration.trimRange(project) : project.trimRange;
}

ClipSegment PieceInspectorControls::piece() const
{
    for (const ClipSegment& p : segments()) {
        if (p.id == m_pieceID)
            return p;
    }
    ClipSegment standBy;
    standBy.id = Uuid::random();
    return standBy;
}

PieceInspectorControls::Shape PieceInspectorControls::shapeNow() const
{
    Shape shape;
    if (m_configuration.showsSourceVolumes) {
        const auto& tracks = m_document.project().audioTracks;
        for (const AudioTrackKind kind : {AudioTrackKind::system, AudioTrackKind::microphone, AudioTrackKind::device}) {
            const auto first =
                std::find_if(tracks.begin(), tracks.end(), [kind](const AudioTrack& t) { return t.kind == kind; });
            if (first != tracks.end() && !first->isDetached)
                shape.sourceKinds.push_back(kind);
        }
    }
    const auto& list = segments();
    shape.hasBefore = clipedit::cutRemovalIssue(list, m_pieceID, CutSide::before) != CutRemovalIssue::noNeighbour;
    shape.hasAfter = clipedit::cutRemovalIssue(list, m_pieceID, CutSide::after) != CutRemovalIssue::noNeighbour;
    if (m_configuration.preferredSliceDeleteMode)
        shape.preferred = m_configuration.preferredSliceDeleteMode();
    return shape;
}

void PieceInspectorControls::projectChanged()
{
    if (shapeNow() != m_shape)
        build();
    else
        updateButtons();
}

void PieceInspectorControls::updateButtons()
{
    const auto& list = segments();
    for (auto [button, side] : {std::pair{m_cutBefore, CutSide::before}, std::pair{m_cutAfter, CutSide::after}}) {
        if (!button)
            continue;
        const auto issue = clipedit::cutRemovalIssue(list, m_pieceID, side);
        button->setEnabled(!issue);
        button->setToolTip(cutIssueText(issue));
    }
    const bool canDelete = list.size() >= 2;
    for (const auto& [button, mode] : m_deleteButtons) {
        button->setEnabled(canDelete);
        if (!canDelete)
            button->setToolTip(onlyPieceText);
        else if (!mode)
            button->setToolTip(QStringLiteral("Removes this piece and leaves its time span blank"));
        else if (*mode == SliceDeleteMode::ripple)
            button->setToolTip(QStringLiteral("Closes the gap \u2014 the rest of the timeline slides back and the edit gets shorter."));
        else
            button->setToolTip(QStringLiteral("Leaves the removed span blank \u2014 the edit keeps its current length."));
    }
}

void PieceInspectorControls::build()
{
    // A button of the old controls may be the one whose click changed what shows.
    if (m_content) {
        m_content->hide();
        m_column->removeWidget(m_content);
        m_content->deleteLater();
    }
    m_cutBefore = nullptr;
    m_cutAfter = nullptr;
    m_deleteButtons.clear();
    m_content = new QWidget(this);
    m_column->addWidget(m_content);
    auto* outer = new QVBoxLayout(m_content);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(outerSpacing);
    const Shape shape = shapeNow();
    m_shape = shape;
    ProjectDocument& document = m_document;
    const Uuid id = m_pieceID;
    const auto member = m_configuration.segments;
    const auto pieceOf = [member, id](const RecordingProject& p) -> std::optional<ClipSegment> {
        for (const ClipSegment& s : p.*member) {
            if (s.id == id)
                return s;
        }
        return std::nullopt;
    };
    const auto editPiece = [member, id](RecordingProject& p, const std::function<void(ClipSegment&)>& change) {
        auto& list = (p.*member).edit();
        const auto found = std::find_if(list.begin(), list.end(), [&](const ClipSegment& s) { return s.id == id; });
        if (found != list.end())
            change(*found);
    };

    // First section: speed, or the key clicks; then hiding the cursor.
    auto* first = new QWidget;
    auto* firstColumn = new QVBoxLayout(first);
    firstColumn->setContentsMargins(0, 0, 0, 0);
    firstColumn->setSpacing(sectionSpacing);
    if (m_configuration.showsSpeedControl) {
        auto edit = m_configuration.projectSpeedEdit;
        const auto trim = [this](const RecordingProject& p) {
            return m_configuration.trimRange ? m_configuration.trimRange(p) : p.trimRange;
        };
        DocumentBinding<double> speed(
            document, [pieceOf](const RecordingProject& p) { return pieceOf(p).value_or(ClipSegment{}).speed; },
            [edit, member, id, trim, pieceOf](RecordingProject& p, const double& v) {
                if (!pieceOf(p))
                    return;
                if (edit) {
                    if (auto changed = edit(p, id, v))
                        p = std::move(*changed);
                    return;
                }
                p.*member = clipedit::setSpeed(p.*member, id, trim(p), v);
            });
        auto* slider = new SettingSlider(QStringLiteral("Speed"), SliderRange{0.25, 4.0},
                                         [](double v) { return QString::fromStdString(timeline::speedLabel(v)); });
        slider->setObjectName(QStringLiteral("pieceSpeed"));
        firstColumn->addWidget(bindSlider(slider, speed));
        firstColumn->addWidget(new InspectorNote(QStringLiteral("Above 1\u00D7 speeds this piece up; below 1\u00D7 slows it "
                                                                "down. Audio pitch shifts along with it.")));
    } else if (m_configuration.keySoundBaseVolume) {
        const double base = *m_configuration.keySoundBaseVolume;
        DocumentBinding<double> volume(
            document,
            [pieceOf, base](const RecordingProject& p) {
                const auto s = pieceOf(p);
                return s ? s->keySoundVolume.value_or(base) : base;
            },
            [editPiece](RecordingProject& p, const double& v) {
                editPiece(p, [&](ClipSegment& s) { s.keySoundVolume = unit(v); });
            });
        auto* slider = new SettingSlider(QStringLiteral("Volume"), SliderRange{0, 1}, truncatingPercentLabel, base);
        slider->setObjectName(QStringLiteral("pieceKeyVolume"));
        firstColumn->addWidget(bindSlider(slider, volume));
        DocumentBinding<bool> mute(
            document, [pieceOf](const RecordingProject& p) { return pieceOf(p).value_or(ClipSegment{}).keySoundIsMuted.value_or(false); },
            [editPiece](RecordingProject& p, const bool& on) {
                editPiece(p, [&](ClipSegment& s) { s.keySoundIsMuted = on ? std::optional<bool>(true) : std::nullopt; });
            });
        firstColumn->addWidget(bindToggle(new SettingToggle(QStringLiteral("Mute"), false, QStringLiteral("speaker.slash")), mute));
    }
    if (m_configuration.showsCursorVisibilityControl) {
        DocumentBinding<bool> hides(
            document, [pieceOf](const RecordingProject& p) { return pieceOf(p).value_or(ClipSegment{}).hidesCursor.value_or(false); },
            [editPiece](RecordingProject& p, const bool& on) {
                editPiece(p, [&](ClipSegment& s) { s.hidesCursor = on ? std::optional<bool>(true) : std::nullopt; });
            });
        auto* toggle = new SettingToggle(
            QStringLiteral("Hide Mouse Cursor"), false, QStringLiteral("cursorarrow.slash"),
            QStringLiteral("Leaves the cursor out of this piece only. Click effects and click sounds are unaffected."));
        toggle->setObjectName(QStringLiteral("pieceHidesCursor"));
        firstColumn->addWidget(bindToggle(toggle, hides));
    }
    outer->addWidget(new PanelSection(m_configuration.sectionTitle, first));

    // The captured sources' volumes within this piece.
    if (!shape.sourceKinds.empty()) {
        outer->addWidget(new InspectorSectionDivider);
        auto* sources = new QWidget;
        auto* sourceColumn = new QVBoxLayout(sources);
        sourceColumn->setContentsMargins(0, 0, 0, 0);
        sourceColumn->setSpacing(sectionSpacing);
        for (const AudioTrackKind kind : shape.sourceKinds) {
            const auto field = sourceField(kind);
            DocumentBinding<double> volume(
                document, [pieceOf, field](const RecordingProject& p) { return (pieceOf(p).value_or(ClipSegment{}).*field).value_or(1.0); },
                [editPiece, field](RecordingProject& p, const double& v) {
                    editPiece(p, [&](ClipSegment& s) { s.*field = unit(v); });
                });
            auto* slider = new SettingSlider(sourceTitle(kind), SliderRange{0, 1}, truncatingPercentLabel);
            slider->setObjectName(QStringLiteral("pieceSourceVolume"));
            sourceColumn->addWidget(bindSlider(slider, volume));
        }
        outer->addWidget(new PanelSection(QStringLiteral("Piece Audio"), sources));
    }

    // Removing the cuts at the piece's ends.
    if (shape.hasBefore || shape.hasAfter) {
        outer->addWidget(new InspectorSectionDivider);
        auto* boundaries = new QWidget;
        auto* boundaryColumn = new QVBoxLayout(boundaries);
        boundaryColumn->setContentsMargins(0, 0, 0, 0);
        boundaryColumn->setSpacing(8);
        const auto addCutButton = [&](const char* title, const char* symbol, CutSide side) {
            auto* button = new SecondaryButton(QString::fromLatin1(title));
            button->setSymbol(QString::fromLatin1(symbol));
            connect(button, &QAbstractButton::clicked, this, [this, side] { removeCut(side); });
            boundaryColumn->addWidget(button, 0, Qt::AlignHCenter);
            return button;
        };
        if (shape.hasBefore)
            m_cutBefore = addCutButton("Remove Cut Before", "arrow.left", CutSide::before);
        if (shape.hasAfter)
            m_cutAfter = addCutButton("Remove Cut After", "arrow.right", CutSide::after);
        outer->addWidget(new PanelSection(QStringLiteral("Piece Boundaries"), boundaries));
    }

    // Deleting the piece.
    outer->addWidget(new InspectorSectionDivider);
    auto* deleting = new QWidget;
    auto* deleteColumn = new QVBoxLayout(deleting);
    deleteColumn->setContentsMargins(0, 6, 0, 6);
    deleteColumn->setSpacing(2);
    if (m_configuration.sliceDelete) {
        const SliceDeleteMode preferred = shape.preferred;
        const SliceDeleteMode other = preferred == SliceDeleteMode::ripple ? SliceDeleteMode::lift : SliceDeleteMode::ripple;
        for (const SliceDeleteMode mode : {preferred, other}) {
            const bool ripple = mode == SliceDeleteMode::ripple;
            auto* button = new DeleteButton(ripple ? QStringLiteral("Ripple Delete This Piece") : QStringLiteral("Delete, Leave Gap"),
                                            ripple ? QStringLiteral("arrow.left.to.line") : QStringLiteral("rectangle.dashed"),
                                            mode == preferred, deleting);
            connect(button, &QAbstractButton::clicked, this, [this, mode] { m_configuration.sliceDelete(mode); });
            deleteColumn->addWidget(button);
            m_deleteButtons.emplace_back(button, mode);
        }
    } else {
        auto* button = new DeleteButton(QStringLiteral("Delete This Piece"), QStringLiteral("trash"), true, deleting);
        connect(button, &QAbstractButton::clicked, this, &PieceInspectorControls::deletePiece);
        deleteColumn->addWidget(button);
        m_deleteButtons.emplace_back(button, std::nullopt);
    }
    outer->addWidget(deleting);
    outer->addStretch(1);
    updateButtons();
}

void PieceInspectorControls::removeCut(CutSide side)
{
    std::vector<ClipSegment> list = clipedit::normalizedSegments(segments(), trimRange());
    const auto merged = clipedit::removeCut(list, m_pieceID, side);
    if (!merged)
        return;
    auto member = m_configuration.segments;
    m_document.modify([&](RecordingProject& p) { p.*member = std::move(list); });
    if (m_configuration.selectSegment)
        m_configuration.selectSegment(*merged);
    if (m_configuration.onDragEnd)
        m_configuration.onDragEnd();
}

void PieceInspectorControls::deletePiece()
{
    if (segments().size() < 2)
        return;
    auto member = m_configuration.segments;
    auto list = clipedit::removeSegment(segments(), m_pieceID, trimRange());
    m_document.modify([&](RecordingProject& p) { p.*member = std::move(list); });
    if (m_configuration.clearSelection)
        m_configuration.clearSelection();
}

} // namespace pal

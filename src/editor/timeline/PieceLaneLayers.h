#pragma once
// The rows whose blocks are pieces: the Clip, Camera and Key Sound rows over their piece lists, and
// one row per detached audio track. Each wraps the row's controller of the timeline model, draws its
// layout and forwards the pointer to the controller's gestures.

#include "editor/timeline/LaneLayer.h"
#include "editor/timeline/model/AudioLane.h"
#include "editor/timeline/model/ClipLane.h"

#include <QColor>

#include <map>
#include <memory>
#include <tuple>

namespace pal::timeline {

class ClipLaneLayer final : public LaneLayer {
public:
    ClipLaneLayer(ProjectDocument& document, ClipLaneRow row, ClipLaneHooks hooks, QColor blockColor, double height);

    ClipLaneController& controller() { return m_controller; }
    const ClipLaneLayout& layout() const { return m_layout; }
    void setMedia(std::shared_ptr<const LaneMedia> media);

    void setFrame(const LaneFrame& frame) override;
    bool refresh() override;
    void render(QPainter& painter, double from, double to) const override;
    void paintLive(QPainter& painter, double from, double to) const override;
    LanePress press(QPointF at) override;
    void doubleClick(QPointF at) override;
    QCursor hover(std::optional<QPointF> at) override;
    std::vector<PieceMenuEntry> contextMenu(QPointF at) override;
    QString toolTip(QPointF at) const override;
    bool followsPointer() const override { return m_frame.cutToolActive; }
    // Each block: "Clip piece 2, 0:04 to 0:09, 2×" (Camera and Key sound pieces alike).
    std::vector<LaneAccessibleItem> accessibleItems() override;

    // How many times the waveform bars of a block were worked out (a repeated drawing of the same
    // block at the same size reuses them).
    int waveformComputations() const { return m_waveformComputations; }

private:
    const std::vector<BlockBar>& waveformFor(const ClipLaneBlock& block, double from, double to, double ratio) const;

    ProjectDocument& m_document;
    ClipLaneController m_controller;
    QColor m_blockColor;
    LaneFrame m_frame;
    ClipLaneLayout m_layout;
    LevelScale m_level;
    // What the loudness was worked out from.
    CowList<ClipSegment> m_levelPieces;
    CowList<AudioTrack> m_levelTracks;
    bool m_mediaChanged = true;
    std::optional<double> m_hoverX;
    // Waveform bars by run and width (and the stretch drawn, for blocks too wide to keep whole).
    using BarKey = std::tuple<double, double, double, double, double, double>;
    mutable std::map<BarKey, std::vector<BlockBar>> m_bars;
    mutable int m_waveformComputations = 0;
};

class AudioLaneLayer final : public LaneLayer {
public:
    AudioLaneLayer(AudioTrackBinding track, AudioLaneHooks hooks, double height);

    AudioLaneController& controller() { return m_controller; }
    const AudioLaneLayout& layout() const { return m_layout; }
    void setMedia(std::shared_ptr<const LaneMedia> media);

    void setFrame(const LaneFrame& frame) override;
    bool refresh() override;
    void render(QPainter& painter, double from, double to) const override;
    void paintLive(QPainter& painter, double from, double to) const override;
    LanePress press(QPointF at) override;
    void doubleClick(QPointF at) override;
    QCursor hover(std::optional<QPointF> at) override;
    std::vector<PieceMenuEntry> contextMenu(QPointF at) override;
    bool followsPointer() const override { return m_frame.cutToolActive; }
    // Each block: "Soft Piano piece 1, 0:00 to 0:05".
    std::vector<LaneAccessibleItem> accessibleItems() override;

private:
    AudioLaneController m_controller;
    std::shared_ptr<const LaneMedia> m_media;
    LaneFrame m_frame;
    AudioLaneLayout m_layout;
    bool m_mediaChanged = true;
    std::optional<double> m_hoverX;
};

} // namespace pal::timeline

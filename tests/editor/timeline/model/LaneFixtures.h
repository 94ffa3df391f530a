#pragma once
// An open document on a real package with a hand-driven clock, and the selections and callbacks
// that the editor screen gives the lanes, recorded for the tests to look at.

#include "support/ManualScheduler.h"

#include "editor/timeline/model/LaneTypes.h"
#include "project/AudioTrack.h"
#include "project/PieceFixtures.h"
#include "project/ProjectDocument.h"
#include "project/ProjectStore.h"
#include "project/RecordingProject.h"
#include "project/TimelineMapper.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pal::timeline::testing {

using namespace std::chrono_literals;

// A project of a 20 s recording with the given clip pieces and nothing else.
inline RecordingProject projectWithPieces(std::vector<ClipSegment> pieces, TrimRange trim = {0, 20})
{
    RecordingProject p;
    p.id = Uuid::random();
    p.media.screen = "screen.mov";
    p.source = {1920, 1080, 60};
    p.trimRange = trim;
    p.clipSegments = std::move(pieces);
    return p;
}

// Audio clip n (its id is fixtures::idNumber(n)) over [start, end] of its track, playing its file
// from sourceStart.
inline AudioClip audioClip(int n, double start, double end, double sourceStart = 0)
{
    AudioClip c;
    c.id = fixtures::idNumber(n);
    c.timelineStart = start;
    c.timelineEnd = end;
    c.sourceStart = sourceStart;
    return c;
}

class OpenDocument {
public:
    explicit OpenDocument(RecordingProject project)
    {
        package = ProjectStore::createPackage("Lane", std::filesystem::path(dir.path().toStdString())).value();
        document = std::make_unique<ProjectDocument>(std::move(project), package, scheduler);
    }
    ~OpenDocument() { document->finishSaves(); }

    const RecordingProject& project() const { return document->project(); }
    std::size_t undoSteps() const { return document->history().undoEntries().size(); }
    std::optional<std::string> undoName() const { return document->undoActionName(); }
    void advance(std::chrono::milliseconds by) { scheduler.advance(by); }

    // The Clip track's mapper for a project, as the editor's model keeps it.
    const TimelineMapper& screenMapper(const RecordingProject& p)
    {
        m_screen = TimelineMapper(p.clipSegments, p.trimRange.start, p.trimRange.end);
        return m_screen;
    }

    QTemporaryDir dir;
    std::filesystem::path package;
    pal::testing::ManualScheduler scheduler;
    std::unique_ptr<ProjectDocument> document;

private:
    TimelineMapper m_screen;
};

// The editor screen's selections and the calls the lanes make, in order.
struct SelectionRecorder {
    std::optional<Uuid> selected;
    std::optional<Uuid> other;
    std::vector<std::string> calls;

    IDSelection selectedSlot()
    {
        return {[this] { return selected; }, [this](std::optional<Uuid> id) { selected = id; }};
    }
    IDSelection otherSlot()
    {
        return {[this] { return other; }, [this](std::optional<Uuid> id) { other = id; }};
    }
    std::function<void()> record(std::string name)
    {
        return [this, name] { calls.push_back(name); };
    }
};

} // namespace pal::timeline::testing

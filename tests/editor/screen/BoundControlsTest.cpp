// Controls bound to the open document: every change of a drag is written, the same control lives
// through the drag, the drag's end is one undo step (a pause longer than the checkpoint delay makes
// two), and changes from elsewhere — undo, another control — show in the control.
#include "editor/inspectors/support/BoundControls.h"
#include "project/ProjectFixtures.h"
#include "support/ManualScheduler.h"
#include "ui/controls/GlassSlider.h"
#include "ui/controls/SettingSlider.h"
#include "ui/controls/ToggleRows.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>

namespace pal {
namespace {

using namespace std::chrono_literals;

class BoundControls : public ::testing::Test {
protected:
    BoundControls()
    {
        RecordingProject project = testing::sampleProject();
        project.canvas.padding = 40;
        // Saves stay out of the way; the checkpoint delay is the editor's.
        document = std::make_unique<ProjectDocument>(project, m_folder.path().toStdString(), clock, 1h,
                                                     ProjectDocument::editorCheckpointDelay);
        QObject::connect(document.get(), &ProjectDocument::projectChanged, [this] { ++writes; });
        host.setLayout(new QVBoxLayout);
        host.resize(320, 200);
    }

    DocumentBinding<double> padding() { return bindField(*document, &RecordingProject::canvas, &CanvasSettings::padding); }

    SettingSlider* addSlider(DocumentBinding<double> binding)
    {
        auto* slider = bindSlider(new SettingSlider(QStringLiteral("Padding"), {0, 200},
                                                    [](double v) { return QString::number(v); }, 0),
                                  std::move(binding));
        host.layout()->addWidget(slider);
        host.show();
        return slider;
    }

    static void send(QWidget* target, QEvent::Type type, double x, Qt::MouseButtons buttons)
    {
        const QPointF local(x, target->height() / 2.0);
        QMouseEvent event(type, local, target->mapToGlobal(local), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &event);
    }

    // Presses, moves `steps − 1` times across the track and releases; `between(i)` runs after step i.
    void drag(GlassSlider* slider, int steps, const std::function<void(int)>& between = {})
    {
        const double from = 0, to = slider->width();
        const auto x = [&](int i) { return from + (to - from) * i / (steps - 1); };
        send(slider, QEvent::MouseButtonPress, x(0), Qt::LeftButton);
        for (int i = 1; i < steps; ++i) {
            if (between)
                between(i);
            send(slider, QEvent::MouseMove, x(i), Qt::LeftButton);
        }
        send(slider, QEvent::MouseButtonRelease, x(steps - 1), Qt::NoButton);
    }

    std::size_t undoSteps() const { return document->history().undoEntries().size(); }

    QTemporaryDir m_folder;
    testing::ManualScheduler clock;
    std::unique_ptr<ProjectDocument> document;
    QWidget host;
    int writes = 0;
};

TEST_F(BoundControls, ADragWritesEveryStepKeepsItsSliderAndIsOneUndoStep)
{
    SettingSlider* row = addSlider(padding());
    EXPECT_EQ(row->value(), 40);
    QPointer<GlassSlider> slider = row->slider();
    int sameSliderEverywhere = 0;
    drag(slider, 120, [&](int) { sameSliderEverywhere += host.findChild<GlassSlider*>() == slider.data(); });

    EXPECT_EQ(writes, 120);
    EXPECT_EQ(sameSliderEverywhere, 119);
    ASSERT_FALSE(slider.isNull());
    EXPECT_EQ(slider->value(), document->project().canvas.padding);
    EXPECT_EQ(document->project().canvas.padding, 200);
    ASSERT_EQ(undoSteps(), 1u);
    EXPECT_EQ(document->undoActionName(), "Edit Canvas");
    // The step closed at the release: the timer has nothing left to add.
    clock.advance(1s);
    EXPECT_EQ(undoSteps(), 1u);

    // Undo comes back into the control.
    document->undo();
    EXPECT_EQ(document->project().canvas.padding, 40);
    EXPECT_EQ(row->value(), 40);
}

TEST_F(BoundControls, APauseLongerThanTheCheckpointDelayMidDragMakesTwoSteps)
{
    SettingSlider* row = addSlider(padding());
    drag(row->slider(), 120, [&](int i) {
        if (i == 60)
            clock.advance(500ms);
    });
    EXPECT_EQ(writes, 120);
    EXPECT_EQ(undoSteps(), 2u);
    document->undo();
    document->undo();
    EXPECT_EQ(row->value(), 40);
}

TEST_F(BoundControls, AControlIsNotFedItsOwnWritesButShowsEveryOtherChange)
{
    // The field keeps whole points: the dragged knob stays under the pointer, the other row shows
    // what was stored.
    DocumentBinding<double> wholePoints(
        *document, [](const RecordingProject& p) { return p.canvas.padding; },
        [](RecordingProject& p, const double& v) { p.canvas.padding = std::round(v); });
    SettingSlider* dragged = addSlider(wholePoints);
    SettingSlider* other = addSlider(padding());
    int otherFollowed = 0, stored = 0, fractional = 0;
    drag(dragged->slider(), 30, [&](int) {
        const double padding = document->project().canvas.padding;
        otherFollowed += other->value() == padding;
        stored += std::round(dragged->value()) == padding;
        fractional += dragged->value() != padding;
    });
    EXPECT_EQ(otherFollowed, 29);
    EXPECT_EQ(stored, 29);
    EXPECT_GT(fractional, 0) << "the dragged row keeps the pointer's value, not the stored one";

    // Reset on the other row only sets the value; its step closes on the document's timer.
    other->resetButton()->click();
    EXPECT_EQ(dragged->value(), 0);
    EXPECT_EQ(undoSteps(), 1u);
    clock.advance(ProjectDocument::editorCheckpointDelay);
    EXPECT_EQ(undoSteps(), 2u);
}

TEST_F(BoundControls, AnAbsentOptionalFieldShowsItsFallbackUntilTheUserChangesIt)
{
    ASSERT_FALSE(document->project().cursor.loopPosition.has_value());
    auto* toggle = bindToggle(new SettingToggle(QStringLiteral("Loop Position"), true),
                              bindField(*document, &RecordingProject::cursor, &CursorSettings::loopPosition, false));
    host.layout()->addWidget(toggle);
    EXPECT_FALSE(toggle->isOn());
    EXPECT_EQ(writes, 0);
    EXPECT_FALSE(document->project().cursor.loopPosition.has_value());

    toggle->toggleSwitch()->click();
    EXPECT_EQ(document->project().cursor.loopPosition, true);
    EXPECT_EQ(undoSteps(), 0u);
    clock.advance(ProjectDocument::editorCheckpointDelay);
    EXPECT_EQ(undoSteps(), 1u);
    document->undo();
    EXPECT_FALSE(toggle->isOn());
    EXPECT_FALSE(document->project().cursor.loopPosition.has_value());
}

} // namespace
} // namespace pal

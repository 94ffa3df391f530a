#pragma once
// What the look inspectors' widget tests share: a project package with a real screen recording (and
// a camera recording when asked) opened in an editor session on a hand-moved clock, the panel shown
// in a column as wide as the inspector's, and the rows of the panel as a person reads them.

#include "editor/screen/EditorScreenFixture.h"
#include "editor/inspectors/support/InspectorChrome.h"
#include "editor/inspectors/support/InspectorColorRow.h"
#include "editor/inspectors/look/CursorStyleGrid.h"
#include "project/ColorComponentsQt.h"
#include "support/ManualScheduler.h"
#include "ui/controls/GlassMenu.h"
#include "ui/controls/GlassSlider.h"
#include "ui/controls/MicroLabel.h"
#include "ui/controls/OptionPickers.h"
#include "ui/controls/SettingSlider.h"
#include "ui/controls/TextAndSymbol.h"
#include "ui/controls/ToggleRows.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace pal::testing {

using namespace std::chrono_literals;

struct OpenOptions {
    RecordingExtras extras{};
    // The screen recording's length; 0 for the fixture's usual one.
    double seconds = 0;
    bool camera = false;
    std::vector<CursorEvent> cursorEvents{};
};

class LookInspectorTest : public ::testing::Test {
protected:
    static constexpr double recordingSeconds = 3;
    static constexpr int columnWidth = 296;

    ~LookInspectorTest() override { close(); }

    // The panel goes, then the project.
    void close()
    {
        delete m_panel;
        m_panel = nullptr;
        if (session)
            session->tearDown();
        session.reset();
    }

    // A project of a recording `recordingSeconds` long, in one piece.
    static RecordingProject project() { return EditorScreenFixture::recordingProject(recordingSeconds); }

    void open(RecordingProject project, OpenOptions options = {})
    {
        if (options.camera)
            project.media.camera = "camera.mp4";
        const double seconds = options.seconds > 0 ? options.seconds : recordingSeconds;
        const auto package = files.package("Look", project, seconds);
        if (options.camera)
            std::filesystem::copy_file(files.media.frameNumberVideo("look-camera.mp4", 30, recordingSeconds, 30),
                                       package / "camera.mp4");
        LoadedEditorProject loaded = EditorScreenFixture::loaded(std::move(project), options.extras);
        if (!options.cursorEvents.empty())
            loaded.cursorEvents = options.cursorEvents;
        session = files.session(std::move(loaded), package, clock);
    }

    // Shows the panel in a column of the inspector's width, as the inspector column does.
    template <class Panel>
    Panel* show(Panel* panel)
    {
        delete m_panel;
        m_panel = new QWidget;
        auto* column = new QVBoxLayout(m_panel);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(panel);
        column->addStretch(1);
        m_panel->resize(columnWidth, 1600);
        m_panel->show();
        QCoreApplication::processEvents();
        return panel;
    }

    // Waits for the editor to have read the recording's length.
    void waitForDuration()
    {
        ASSERT_TRUE(QTest::qWaitFor([this] { return session->viewModel().duration() > 0; }, 120000));
    }

    EditorContext& context() { return session->context(); }
    ProjectDocument& document() { return session->document(); }
    EditorSelection& selection() { return session->selection(); }
    const RecordingProject& current() { return document().project(); }
    std::size_t undoSteps() { return document().history().undoEntries().size(); }
    // Lets the document's undo timer run out.
    void settle() { clock.advance(ProjectDocument::editorCheckpointDelay); }

    // The panel's rows as a person reads them, top to bottom: section titles, switches with their
    // state, sliders with their readout, pickers with their choice, notes and colour rows.
    static std::vector<std::string> rows(QWidget* panel)
    {
        std::vector<std::string> result;
        collect(panel, panel, result);
        return result;
    }

    template <class Widget, class Match>
    static Widget* find(QWidget* panel, Match match)
    {
        for (Widget* widget : panel->findChildren<Widget*>())
            if (widget->isVisibleTo(panel) && match(widget))
                return widget;
        return nullptr;
    }
    static SettingSlider* slider(QWidget* panel, const QString& title)
    {
        return find<SettingSlider>(panel, [&](SettingSlider* s) { return s->title() == title; });
    }
    static SettingToggle* toggle(QWidget* panel, const QString& title)
    {
        return find<SettingToggle>(panel, [&](SettingToggle* t) { return t->titleLabel()->text() == title; });
    }
    static QAbstractButton* button(QWidget* panel, const QString& title)
    {
        return find<QAbstractButton>(panel, [&](QAbstractButton* b) {
            return b->text() == title && !qobject_cast<GlassMenu*>(b) && !qobject_cast<OptionTile*>(b);
        });
    }
    static OptionTile* tile(QWidget* panel, const QString& title)
    {
        return find<OptionTile>(panel, [&](OptionTile* t) { return t->option().title == title; });
    }
    // Chooses the segment titled `title` of the visible picker that offers it, as a click does.
    static void choose(QWidget* panel, const QString& title)
    {
        for (SegmentedGlass* picker : panel->findChildren<SegmentedGlass*>()) {
            if (!picker->isVisibleTo(panel))
                continue;
            const auto& options = picker->options();
            for (std::size_t i = 0; i < options.size(); ++i)
                if (options[i].title == title) {
                    picker->chooseOption(i);
                    return;
                }
        }
        ADD_FAILURE() << "no segment " << title.toStdString();
    }

    // A drag of the slider from `from` to `to` in `steps` moves, released at the end.
    static void drag(SettingSlider* row, double from, double to, int steps = 12)
    {
        GlassSlider* slider = row->slider();
        const auto x = [slider](double value) {
            return sliderKnobCentreX(value, slider->range(), slider->width(), slider->knobDiameter());
        };
        send(slider, QEvent::MouseButtonPress, x(from), Qt::LeftButton);
        for (int i = 1; i <= steps; ++i)
            send(slider, QEvent::MouseMove, x(from + (to - from) * i / steps), Qt::LeftButton);
        send(slider, QEvent::MouseButtonRelease, x(to), Qt::NoButton);
    }

    ManualScheduler clock;
    EditorScreenFixture files;
    std::unique_ptr<EditorSession> session;

private:
    static void send(QWidget* target, QEvent::Type type, double x, Qt::MouseButtons buttons)
    {
        const QPointF local(x, target->height() / 2.0);
        QMouseEvent event(type, local, target->mapToGlobal(local), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &event);
    }

    static void collect(QWidget* panel, QObject* object, std::vector<std::string>& out)
    {
        for (QObject* child : object->children()) {
            auto* widget = qobject_cast<QWidget*>(child);
            if (!widget || !widget->isVisibleTo(panel))
                continue;
            if (auto* heading = qobject_cast<MicroLabel*>(widget)) {
                out.push_back("[" + heading->text().toStdString() + "]");
            } else if (auto* row = qobject_cast<SettingToggle*>(widget)) {
                out.push_back(row->titleLabel()->text().toStdString() + (row->isOn() ? ": on" : ": off"));
            } else if (auto* row = qobject_cast<SettingSlider*>(widget)) {
                out.push_back(row->title().toStdString() + ": " + row->formattedValue().toStdString());
            } else if (auto* picker = qobject_cast<SegmentedGlass*>(widget)) {
                const auto chosen = picker->chosenIndex();
                out.push_back("picker: " + (chosen ? picker->options()[*chosen].title.toStdString() : std::string("none")));
            } else if (auto* grid = qobject_cast<OptionTileGrid*>(widget)) {
                std::string selected = "none";
                for (OptionTile* tile : grid->tiles())
                    if (tile->isSelected())
                        selected = tile->option().title.toStdString();
                out.push_back("tiles: " + selected);
            } else if (auto* styles = qobject_cast<CursorStyleGrid*>(widget)) {
                const auto& style = styles->selection();
                out.push_back("styles: " + (style ? std::string(rawValue(*style)) : std::string("System")));
            } else if (auto* note = qobject_cast<InspectorNote*>(widget)) {
                out.push_back("note: " + note->text().toStdString());
            } else if (auto* empty = qobject_cast<InspectorEmptyState*>(widget)) {
                out.push_back("empty: " + empty->message().toStdString());
            } else if (auto* well = widget->findChild<ColorWell*>(QString(), Qt::FindDirectChildrenOnly)) {
                // A colour row: its label names the well.
                out.push_back(well->accessibleName().toStdString() + ": " + well->color().name(QColor::HexArgb).toStdString());
            } else if (auto* row = qobject_cast<SelectableRow*>(widget)) {
                out.push_back("row: " + row->titleLabel()->text().toStdString() + " / "
                              + (row->subtitleLabel() ? row->subtitleLabel()->text().toStdString() : std::string())
                              + (row->isSelected() ? " (selected)" : ""));
            } else if (auto* menu = qobject_cast<GlassMenu*>(widget)) {
                out.push_back("menu: " + menu->text().toStdString());
            } else if (qobject_cast<InspectorSectionDivider*>(widget)) {
                out.push_back("---");
            } else if (auto* label = qobject_cast<InspectorSectionLabel*>(widget)) {
                out.push_back("label: " + label->text().toStdString());
            } else if (auto* button = qobject_cast<QAbstractButton*>(widget); button && !button->text().isEmpty()) {
                out.push_back("button: " + button->text().toStdString() + (button->isEnabled() ? "" : " (disabled)"));
            } else if (auto* label = qobject_cast<QLabel*>(widget); label && !label->text().isEmpty()) {
                out.push_back("text: " + label->text().toStdString());
            } else {
                collect(panel, widget, out);
            }
        }
    }

    QWidget* m_panel = nullptr;
};

} // namespace pal::testing

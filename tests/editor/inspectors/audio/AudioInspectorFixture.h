#pragma once
// An editor session over a real package for the audio and keyboard tabs, with ways to find the
// tab's controls by what a person reads on them.

#include "editor/screen/EditorScreenFixture.h"
#include "support/ManualScheduler.h"
#include "ui/controls/ButtonStyles.h"
#include "ui/controls/GlassSlider.h"
#include "ui/controls/MicroLabel.h"
#include "ui/controls/OptionPickers.h"
#include "ui/controls/PanelSection.h"
#include "ui/controls/SettingSlider.h"
#include "ui/controls/TextAndSymbol.h"
#include "ui/controls/ToggleRows.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace pal::testing {

inline AudioClip audioPiece(double start, double end, double sourceStart = 0)
{
    AudioClip clip;
    clip.id = Uuid::random();
    clip.timelineStart = start;
    clip.timelineEnd = end;
    clip.sourceStart = sourceStart;
    return clip;
}

inline AudioTrack audioTrack(AudioTrackKind kind, std::string name, std::vector<AudioClip> clips = {})
{
    AudioTrack track;
    track.id = Uuid::random();
    track.name = std::move(name);
    track.kind = kind;
    track.role = kind == AudioTrackKind::microphone ? AudioTrackRole::voice : AudioTrackRole::music;
    track.timeBase = kind == AudioTrackKind::imported || kind == AudioTrackKind::library ? AudioTimeBase::outputLocked
                                                                                        : AudioTimeBase::sourceLocked;
    track.mediaPath = "media/audio/" + track.name + ".m4a";
    track.clips = std::move(clips);
    return track;
}

class InspectorSessionFixture : public ::testing::Test {
public:
    // Opens `project` (a 60-second recording unless it says otherwise) in an editor session.
    void open(RecordingProject project, RecordingExtras extras = {})
    {
        // A fresh package each time: a table of cases opens one per case.
        m_package = fixture.package("Inspected " + std::to_string(++m_opened), project, 0);
        session = fixture.session(EditorScreenFixture::loaded(std::move(project), extras), m_package, clock);
    }
    static RecordingProject project(double seconds = 60) { return EditorScreenFixture::recordingProject(seconds); }

    ProjectDocument& document() { return session->document(); }
    EditorSelection& selection() { return session->selection(); }
    const RecordingProject& current() { return session->document().project(); }
    std::size_t undoSteps() { return document().history().undoEntries().size(); }
    void settle() { clock.advance(ProjectDocument::editorCheckpointDelay); }
    // The project as saved in the package once the autosave ran.
    RecordingProject saved()
    {
        clock.advance(ProjectDocument::editorAutosaveDelay);
        document().finishSaves();
        auto loaded = ProjectStore::load(m_package);
        EXPECT_TRUE(loaded.has_value());
        return loaded ? *loaded : RecordingProject{};
    }
    const std::filesystem::path& package() const { return m_package; }

    template <class Widget, class Title>
    static Widget* find(QWidget& panel, const QString& title, Title titleOf)
    {
        for (Widget* widget : panel.findChildren<Widget*>())
            if (titleOf(widget) == title)
                return widget;
        return nullptr;
    }
    static SettingSlider* slider(QWidget& panel, const QString& title)
    {
        return find<SettingSlider>(panel, title, [](SettingSlider* s) { return s->title(); });
    }
    static SettingToggle* toggle(QWidget& panel, const QString& title)
    {
        return find<SettingToggle>(panel, title, [](SettingToggle* t) { return t->titleLabel()->text(); });
    }
    static QAbstractButton* button(QWidget& panel, const QString& title)
    {
        return find<QAbstractButton>(panel, title, [](QAbstractButton* b) { return b->text(); });
    }
    // The titles of the panel's sections, top to bottom.
    static QStringList sections(QWidget& panel)
    {
        QStringList titles;
        for (PanelSection* section : panel.findChildren<PanelSection*>())
            for (MicroLabel* heading : section->findChildren<MicroLabel*>(Qt::FindDirectChildrenOnly))
                titles << heading->text();
        return titles;
    }
    // A person's edit of a slider: the knob moves to the value, then the drag ends.
    static void drag(SettingSlider* slider, double value)
    {
        ASSERT_NE(slider, nullptr);
        move(slider, value);
        emit slider->dragEnded();
    }
    static void move(SettingSlider* slider, double value)
    {
        slider->setValue(value);
        emit slider->valueEdited(value);
    }
    static void flip(SettingToggle* toggle)
    {
        ASSERT_NE(toggle, nullptr);
        toggle->toggleSwitch()->click();
    }

    EditorScreenFixture fixture;
    ManualScheduler clock;
    std::unique_ptr<EditorSession> session;

private:
    std::filesystem::path m_package;
    int m_opened = 0;
};

} // namespace pal::testing

// The Overlays tab as a person uses it: the layers list and its drop zones, adding overlays from the
// Add menu at the playhead, selecting rows, the controls each kind of overlay offers and what they
// store, the font block, stacking and deleting, all checked on the document and the saved project.
#include "editor/inspectors/support/InspectorColorRow.h"
#include "features/overlays/MediaOverlayEngine.h"
#include "features/overlays/OverlayFonts.h"
#include "project/ProjectStore.h"

#include "OverlayInspectorFixture.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <nlohmann/json.hpp>

namespace pal {
namespace {

namespace fs = std::filesystem;
using Slot = EditorSelection::Slot;

class MediaOverlayInspectorTest : public testing::OverlayInspectorFixture {
protected:
    QAction* menuItem(const QString& title)
    {
        for (QAction* action : panel->addMenu()->actions())
            if (action->text() == title)
                return action;
        return nullptr;
    }
    void add(const QString& item)
    {
        QAction* action = menuItem(item);
        ASSERT_NE(action, nullptr) << item.toStdString();
        action->trigger();
    }
    static MediaOverlay withEffect(std::optional<OverlayEffect> effect, std::int64_t zIndex = 0, std::string path = "")
    {
        MediaOverlay overlay = overlayedits::placeholderOverlay(Uuid::random());
        overlay.duration = 3;
        overlay.zIndex = zIndex;
        overlay.mediaPath = std::move(path);
        overlay.effect = std::move(effect);
        return overlay;
    }
    static MediaOverlay textOverlay(OverlayTextStyle style = overlayedits::defaultTextStyle())
    {
        return withEffect(OverlayEffect{OverlayEffect::Text{std::move(style)}});
    }
    ColorWell* well(const QString& title)
    {
        for (ColorWell* well : panel->findChildren<ColorWell*>())
            if (well->isVisibleTo(panel.get()) && well->accessibleName() == title)
                return well;
        return nullptr;
    }
    const OverlayTextStyle& styleOf(std::size_t index)
    {
        return std::get<OverlayEffect::Text>(overlay(index).effect->value).style;
    }
};

TEST_F(MediaOverlayInspectorTest, AnEmptyProjectOffersTheLargeDropZoneUntilTheFirstOverlay)
{
    inspect();
    MediaDropZone* zone = dropZone();
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->title(), "Add images or video");
    EXPECT_FALSE(zone->isCompact());
    EXPECT_TRUE(showsText("Or use Add for text, a highlight, or a blur mask."));
    EXPECT_TRUE(rowTitles().empty());
    EXPECT_EQ(sections(*panel), QStringList{"Layers"});

    add("Text");
    EXPECT_EQ(rowTitles(), std::vector<QString>{"Your text"});
    zone = dropZone();
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->title(), "Add more media");
    EXPECT_TRUE(zone->isCompact());
    EXPECT_FALSE(showsText("Or use Add for text, a highlight, or a blur mask."));
    EXPECT_EQ(sections(*panel), (QStringList{"Layers", "Appearance", "Animation", "Stacking"}));
    EXPECT_EQ(row("Your text")->subtitleLabel()->text(), "3s");
    EXPECT_TRUE(row("Your text")->isSelected());
}

TEST_F(MediaOverlayInspectorTest, AddedOverlaysLieAtThePlayheadAboveTheOthersAndAreSelected)
{
    const struct {
        double playhead, start, duration;
    } cases[] = {{5, 5, 3}, {19.2, 19.2, 20 - 19.2}, {20, 19.5, 0.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.playhead);
        inspect();
        playheadAt(c.playhead);
        add("Highlight");
        ASSERT_EQ(current().mediaOverlays.size(), 1u);
        EXPECT_DOUBLE_EQ(overlay(0).startTime, c.start);
        EXPECT_DOUBLE_EQ(overlay(0).duration, c.duration);
        EXPECT_EQ(overlay(0).zIndex, 0);
        EXPECT_EQ(overlay(0).opacity, 0.55);
        EXPECT_EQ(selection().selectedOverlayID(), overlay(0).id);
    }
    add("Blur Mask");
    add("Text");
    ASSERT_EQ(current().mediaOverlays.size(), 3u);
    EXPECT_EQ(overlay(1).zIndex, 1);
    EXPECT_EQ(overlay(2).zIndex, 2);
    EXPECT_EQ(overlay(1).effect, OverlayEffect{OverlayEffect::Blur{0.55}});
    EXPECT_EQ(rowTitles(), (std::vector<QString>{"Your text", "Blur Mask", "Highlight"}));
    EXPECT_EQ(selection().selectedOverlayID(), overlay(2).id);

    // Stored as added, in the saved project too.
    const RecordingProject saved = this->saved();
    ASSERT_EQ(saved.mediaOverlays.size(), 3u);
    EXPECT_EQ(saved.mediaOverlays[2], overlay(2));
}

TEST_F(MediaOverlayInspectorTest, RowsOfEqualStackingAreListedByTheGreaterIdFirst)
{
    MediaOverlay a = withEffect(OverlayEffect{OverlayEffect::Highlight{}}, 2);
    MediaOverlay b = textOverlay();
    b.zIndex = 2;
    a.id = *Uuid::fromString("10000000-0000-0000-0000-000000000000");
    b.id = *Uuid::fromString("E0000000-0000-0000-0000-000000000000");
    MediaOverlay bottom = withEffect(std::nullopt, 0, "media/clip.mov");
    inspect({a, bottom, b});
    EXPECT_EQ(rowTitles(), (std::vector<QString>{"Your text", "Highlight", "clip.mov"}));
}

TEST_F(MediaOverlayInspectorTest, ChoosingARowMakesItTheOnlySelection)
{
    const MediaOverlay text = textOverlay();
    const MediaOverlay blur = withEffect(OverlayEffect{OverlayEffect::Blur{0.3}}, 1);
    inspect({text, blur});
    const Uuid zoom = Uuid::random();
    selection().setSelected(Slot::zoom, zoom);
    selection().setSelected(Slot::audioTrack, Uuid::random());
    EXPECT_EQ(sections(*panel), QStringList{"Layers"});
    ASSERT_NE(row("Blur Mask"), nullptr);
    row("Blur Mask")->click();
    EXPECT_EQ(selection().selectedOverlayID(), blur.id);
    EXPECT_FALSE(selection().selectedZoomID());
    EXPECT_FALSE(selection().selectedAudioTrackID());
    EXPECT_EQ(sections(*panel), (QStringList{"Layers", "Appearance", "Animation", "Stacking"}));
    EXPECT_TRUE(row("Blur Mask")->isSelected());
    EXPECT_FALSE(row("Your text")->isSelected());
    row("Blur Mask")->click();
    EXPECT_EQ(selection().selectedOverlayID(), blur.id) << "a click on the selected row keeps it selected";
}

TEST_F(MediaOverlayInspectorTest, EachKindOffersItsOwnAppearanceControls)
{
    const struct {
        const char* kind;
        MediaOverlay overlay;
        std::vector<QString> sliders;
        bool dimmingCaption;
    } cases[] = {
        {"media", withEffect(std::nullopt, 0, "media/a.png"), {"Opacity", "Corner Radius"}, false},
        {"highlight", withEffect(OverlayEffect{OverlayEffect::Highlight{}}), {"Background Dimming", "Corner Radius"}, true},
        {"blur", withEffect(OverlayEffect{OverlayEffect::Blur{0.3}}), {"Opacity", "Corner Radius", "Blur Strength"}, false},
        {"text", textOverlay(), {"Opacity", "Corner Radius", "Font Size", "Background Opacity"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        inspect({c.overlay});
        select(c.overlay);
        // The Animation section adds no slider while nothing animates.
        EXPECT_EQ(visibleSliders(), c.sliders);
        EXPECT_EQ(showsText("Controls how dark the canvas becomes outside the highlighted area."), c.dimmingCaption);
        const bool isText = std::string(c.kind) == "text";
        EXPECT_EQ(picker<SegmentedGlass>("Weight") != nullptr, isText);
        EXPECT_EQ(picker<SegmentedGlass>("Alignment") != nullptr, isText);
        EXPECT_EQ(well("Text Color") != nullptr, isText);
        EXPECT_EQ(kinds("Typing") != nullptr, isText);
    }
}

TEST_F(MediaOverlayInspectorTest, SlidersWriteTheirFieldAndADragIsOneUndoStep)
{
    MediaOverlay highlight = withEffect(OverlayEffect{OverlayEffect::Highlight{}});
    highlight.opacity = 0.999;
    inspect({highlight});
    select(highlight);
    SettingSlider* dimming = visibleSlider("Background Dimming");
    ASSERT_NE(dimming, nullptr);
    EXPECT_EQ(dimming->formattedValue(), "99%");
    move(dimming, 0.2);
    move(dimming, 0.4);
    SettingSlider* same = visibleSlider("Background Dimming");
    EXPECT_EQ(same, dimming) << "the slider stays the same widget during a drag";
    drag(dimming, 0.8);
    EXPECT_EQ(overlay(0).opacity, 0.8);
    EXPECT_EQ(undoSteps(), 1u);
    EXPECT_EQ(dimming->formattedValue(), "80%");
    drag(visibleSlider("Corner Radius"), 12.9);
    EXPECT_EQ(overlay(0).cornerRadius, 12.9);
    EXPECT_EQ(visibleSlider("Corner Radius")->formattedValue(), "12");
    EXPECT_EQ(undoSteps(), 2u);
    document().undo();
    EXPECT_EQ(overlay(0).cornerRadius, 0);
    EXPECT_EQ(visibleSlider("Corner Radius")->formattedValue(), "0") << "an undo shows in the slider";
}

TEST_F(MediaOverlayInspectorTest, TextControlsEditTheStyleAndTheRowFollowsTheText)
{
    OverlayTextStyle style = overlayedits::defaultTextStyle();
    style.backgroundColor = {0.2, 0.2, 0.2, 0.3};
    style.fontSize = 8; // outside the slider's range: kept until the slider moves
    inspect({textOverlay(style)});
    select(overlay(0));
    auto* field = panel->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), "Your text");
    field->setFocus();
    QTest::keyClicks(field, "!!");
    EXPECT_EQ(styleOf(0).text, "Your text!!");
    EXPECT_EQ(panel->findChild<QLineEdit*>(), field) << "typing keeps the same field";
    EXPECT_EQ(rowTitles(), std::vector<QString>{"Your text!!"});
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(styleOf(0).text, "");
    EXPECT_EQ(rowTitles(), std::vector<QString>{"Text"});
    EXPECT_EQ(styleOf(0).fontSize, 8);

    picker<SegmentedGlass>("Weight")->chooseOption(3);
    picker<SegmentedGlass>("Alignment")->chooseOption(0);
    EXPECT_EQ(styleOf(0).weight, OverlayTextWeight::bold);
    EXPECT_EQ(styleOf(0).alignment, OverlayTextAlignment::leading);

    // Background takes the colour and keeps its opacity; the text colour takes its opacity too.
    emit well("Background")->colorEdited(QColor::fromRgbF(1, 0, 0, 1));
    EXPECT_EQ(styleOf(0).backgroundColor, (ColorComponents{1, 0, 0, 0.3}));
    emit well("Text Color")->colorEdited(QColor::fromRgbF(0, 0, 1, 0.5));
    EXPECT_NEAR(styleOf(0).textColor.opacity, 0.5, 1.0 / 255);
    EXPECT_EQ(styleOf(0).textColor.blue, 1);
    EXPECT_EQ(well("Background")->opacityChoice(), ColorWellOpacity::hidden);
    EXPECT_EQ(well("Text Color")->opacityChoice(), ColorWellOpacity::shown);

    drag(visibleSlider("Background Opacity"), 0.75);
    EXPECT_EQ(styleOf(0).backgroundColor, (ColorComponents{1, 0, 0, 0.75}));
    drag(visibleSlider("Font Size"), 64);
    EXPECT_EQ(styleOf(0).fontSize, 64);
    const RecordingProject saved = this->saved();
    EXPECT_EQ(saved.mediaOverlays[0], overlay(0));
}

TEST_F(MediaOverlayInspectorTest, TheFontBlockNamesTheStoredFontAndSaysWhenItIsMissing)
{
    const auto fontMenu = [&]() -> GlassMenu* {
        for (GlassMenu* menu : panel->findChildren<GlassMenu*>())
            if (menu->isVisibleTo(panel.get()) && menu->accessibleName() == "Font")
                return menu;
        return nullptr;
    };
    const QString note = "This font isn't installed on this computer — the system font is used instead.";
    const std::string installed = installedFontFamilies().isEmpty() ? "" : installedFontFamilies().front().toStdString();
    const struct {
        std::optional<std::string> stored;
        QString title;
        bool noted;
    } cases[] = {
        {std::nullopt, "System", false},
        {"", "System", false},
        {"No Such Family Anywhere", "No Such Family Anywhere", true},
        {installed, installed.empty() ? "System" : QString::fromStdString(installed), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        OverlayTextStyle style = overlayedits::defaultTextStyle();
        style.fontName = c.stored;
        inspect({textOverlay(style)});
        select(overlay(0));
        ASSERT_NE(fontMenu(), nullptr);
        EXPECT_EQ(fontMenu()->text(), c.title);
        EXPECT_EQ(showsText(note), c.noted);
    }
    // Choosing "System" from the menu forgets the stored name, and the note goes.
    GlassMenu* menu = fontMenu();
    OverlayTextStyle missing = overlayedits::defaultTextStyle();
    missing.fontName = "No Such Family Anywhere";
    inspect({textOverlay(missing)});
    select(overlay(0));
    menu = fontMenu();
    menu->openMenu(GlassMenu::Opening::keyboard);
    QAction* system = menu->menu()->actions().value(0);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->text(), "System");
    QMenu* all = nullptr;
    for (QAction* action : menu->menu()->actions())
        if (action->menu() && action->text() == "All Fonts")
            all = action->menu();
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->actions().size(), qsizetype(fontFamilyGroups().size()));
    system->trigger();
    menu->menu()->hide();
    EXPECT_FALSE(styleOf(0).fontName);
    EXPECT_FALSE(showsText(note));
    EXPECT_EQ(fontMenu()->text(), "System");
}

TEST_F(MediaOverlayInspectorTest, ForwardAndBackRenumberTheStackAndStoreItBottomFirst)
{
    MediaOverlay bottom = withEffect(OverlayEffect{OverlayEffect::Highlight{}}, 0);
    MediaOverlay middle = withEffect(OverlayEffect{OverlayEffect::Blur{0.2}}, 5);
    MediaOverlay top = textOverlay();
    top.zIndex = 9;
    inspect({top, bottom, middle});
    select(top);
    ASSERT_NE(button(*panel, "Forward"), nullptr);
    button(*panel, "Forward")->click();
    ASSERT_EQ(current().mediaOverlays.size(), 3u);
    EXPECT_EQ(overlay(0).id, bottom.id);
    EXPECT_EQ(overlay(1).id, middle.id);
    EXPECT_EQ(overlay(2).id, top.id);
    EXPECT_EQ(MediaOverlayEngine::zIndices(current().mediaOverlays), (std::vector<std::int64_t>{0, 1, 2}));

    button(*panel, "Back")->click();
    EXPECT_EQ(overlay(1).id, top.id);
    EXPECT_EQ(rowTitles(), (std::vector<QString>{"Blur Mask", "Your text", "Highlight"}));
    EXPECT_EQ(undoSteps(), 0u) << "the step waits for the document's timer";
    settle();
    EXPECT_EQ(undoSteps(), 1u);
    const RecordingProject saved = this->saved();
    EXPECT_EQ(MediaOverlayEngine::zIndices(saved.mediaOverlays), (std::vector<std::int64_t>{0, 1, 2}));
    EXPECT_EQ(saved.mediaOverlays[1].id, top.id);
}

TEST_F(MediaOverlayInspectorTest, DeletingRemovesTheOverlayButLeavesItsFile)
{
    MediaOverlay picture = withEffect(std::nullopt, 1, "media/keep.png");
    MediaOverlay text = textOverlay();
    inspect({picture, text});
    fs::create_directories(package() / "media");
    QFile file(QString::fromStdString((package() / "media" / "keep.png").string()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("png bytes");
    file.close();
    selection().setSelected(Slot::zoom, Uuid::random());
    select(picture);
    ASSERT_NE(button(*panel, "Delete Overlay"), nullptr);
    button(*panel, "Delete Overlay")->click();
    ASSERT_EQ(current().mediaOverlays.size(), 1u);
    EXPECT_EQ(overlay(0).id, text.id);
    EXPECT_FALSE(selection().selectedOverlayID());
    EXPECT_TRUE(selection().selectedZoomID()) << "only the overlay selection goes";
    EXPECT_TRUE(fs::exists(package() / "media" / "keep.png"));
    EXPECT_EQ(sections(*panel), QStringList{"Layers"});
    settle();
    document().undo();
    EXPECT_EQ(current().mediaOverlays.size(), 2u) << "undo brings it back, file and all";
}

TEST_F(MediaOverlayInspectorTest, EditsOfAnOverlayDeletedMeanwhileAreDropped)
{
    const MediaOverlay text = textOverlay();
    inspect({text});
    const DocumentBinding<MediaOverlay> binding = panel->overlayBinding(text.id);
    panel->deleteOverlay(text.id);
    EXPECT_EQ(binding.get(), overlayedits::placeholderOverlay(text.id));
    MediaOverlay late = text;
    late.opacity = 0.1;
    binding.set(late);
    EXPECT_TRUE(current().mediaOverlays.empty());
    panel->moveOverlay(text.id, 1);
    EXPECT_TRUE(current().mediaOverlays.empty());
}

} // namespace
} // namespace pal

// Writes one PNG per control and state of the interface kit, plus a contact sheet of all of
// them, into the folder given on the command line. Exits non-zero when a picture is missing.
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QDir>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <functional>
#include <vector>

#include "ui/controls/ButtonStyles.h"
#include "ui/controls/ElegantScrollBar.h"
#include "ui/controls/GlassMenu.h"
#include "ui/controls/GlassSlider.h"
#include "ui/controls/MicroLabel.h"
#include "ui/controls/OptionPickers.h"
#include "ui/controls/PanelSection.h"
#include "ui/controls/SettingSlider.h"
#include "ui/controls/ToggleRows.h"
#include "ui/guides/SmartGuideOverlay.h"
#include "ui/surfaces/AmbientBackdrop.h"
#include "ui/surfaces/GlassSurfaces.h"
#include "ui/surfaces/PlayheadBeam.h"
#include "ui/surfaces/SelectionBadge.h"
#include "ui/tokens/DarkLook.h"
#include "ui/tokens/SymbolIcons.h"
#include "ui/tokens/Theme.h"

namespace {

using namespace pal;

// When a picture is taken: with all the others once every animation has settled, or on its own
// at the moment its state is entered (focus needs its window to be the active one, and some
// states are caught in passing).
enum class Timing { settled, atOnce };

// One picture: a control on the ambient backdrop, and what puts it into its state.
struct Shot {
    QString name;
    std::unique_ptr<AmbientBackdrop> cell;
    QWidget* control = nullptr;
    std::function<void(QWidget*)> enterState;
    Timing timing = Timing::settled;
};

class Gallery {
public:
    template <typename W>
    W* add(const QString& name, W* control, std::function<void(W*)> enterState = {}, int width = 0,
           Qt::LayoutDirection direction = Qt::LeftToRight, Timing timing = Timing::settled)
    {
        Shot shot;
        shot.name = name;
        shot.cell = std::make_unique<AmbientBackdrop>();
        shot.cell->setLayoutDirection(direction);
        auto* layout = new QVBoxLayout(shot.cell.get());
        layout->setContentsMargins(24, 24, 24, 24);
        layout->addWidget(control, 0, width > 0 ? Qt::Alignment() : Qt::AlignCenter);
        if (width > 0)
            shot.cell->setFixedWidth(width + 48);
        shot.control = control;
        if (enterState)
            shot.enterState = [enterState](QWidget* w) { enterState(static_cast<W*>(w)); };
        shot.timing = timing;
        shots_.push_back(std::move(shot));
        return control;
    }

    // A picture made by hand (a stock popup, which cannot sit in a cell).
    void addPicture(const QString& name, std::function<QImage()> take) { pictures_.emplace_back(name, take); }

    int write(const QString& folder)
    {
        QDir().mkpath(folder);
        for (Shot& shot : shots_) {
            shot.cell->adjustSize();
            shot.cell->show();
        }
        for (Shot& shot : shots_) {
            if (!QTest::qWaitForWindowExposed(shot.cell.get()))
                qWarning("%s was not shown", qPrintable(shot.name));
            if (shot.enterState && shot.timing == Timing::settled)
                shot.enterState(shot.control);
        }
        // Let press, hover, knob and fading animations settle before taking the pictures.
        QTest::qWait(std::max(Theme::springSnappy().durationMs + 200,
                              ElegantScrollBar::idleMilliseconds + Theme::easeQuick().durationMs + 300));

        std::vector<std::pair<QString, QImage>> pictures;
        for (Shot& shot : shots_) {
            if (shot.timing == Timing::atOnce) {
                shot.cell->activateWindow();
                if (!QTest::qWaitForWindowActive(shot.cell.get()))
                    qWarning("%s did not become active", qPrintable(shot.name));
                if (shot.enterState)
                    shot.enterState(shot.control);
                // Queued placements (the focus ring follows its control a turn later).
                QTest::qWait(30);
            }
            pictures.emplace_back(shot.name, shot.cell->grab().toImage());
        }
        for (const auto& [name, take] : pictures_)
            pictures.emplace_back(name, take());

        int failures = 0;
        for (const auto& [name, picture] : pictures) {
            const QString path = folder + "/" + name + ".png";
            if (picture.isNull() || !picture.save(path)) {
                qWarning("could not write %s", qPrintable(path));
                ++failures;
            }
        }
        if (!writeSheet(pictures, folder + "/contact-sheet.png"))
            ++failures;
        return failures;
    }

private:
    static bool writeSheet(const std::vector<std::pair<QString, QImage>>& pictures, const QString& path)
    {
        constexpr int captionHeight = 18;
        int width = 0;
        int height = 0;
        for (const auto& [name, image] : pictures) {
            width = std::max(width, static_cast<int>(image.deviceIndependentSize().width()));
            height += static_cast<int>(image.deviceIndependentSize().height()) + captionHeight;
        }
        QImage sheet(std::max(width, 1), std::max(height, 1), QImage::Format_ARGB32_Premultiplied);
        sheet.fill(Theme::windowBackground());
        QPainter painter(&sheet);
        painter.setFont(Theme::font(11, QFont::Medium));
        painter.setPen(Theme::textSecondary());
        int y = 0;
        for (const auto& [name, image] : pictures) {
            painter.drawText(QRect(6, y, width, captionHeight), Qt::AlignVCenter, name);
            y += captionHeight;
            painter.drawImage(QPoint(0, y), image);
            y += static_cast<int>(image.deviceIndependentSize().height());
        }
        painter.end();
        return sheet.save(path);
    }

    std::vector<Shot> shots_;
    std::vector<std::pair<QString, std::function<QImage()>>> pictures_;
};

void press(QAbstractButton* button)
{
    button->setDown(true);
}

void hover(QWidget* widget)
{
    const QPointF centre = QRectF(widget->rect()).center();
    QEnterEvent enter(centre, centre, widget->mapToGlobal(centre));
    QCoreApplication::sendEvent(widget, &enter);
}

template <typename W>
void disable(W* widget)
{
    widget->setEnabled(false);
}

// Focus as the Tab key gives it, on `target` inside the shot's control.
std::function<void(QWidget*)> keyboardFocus(std::function<QWidget*(QWidget*)> target = {})
{
    return [target](QWidget* control) {
        QWidget* w = target ? target(control) : control;
        // Activating the window already gave it focus, without the keyboard.
        w->clearFocus();
        w->setFocus(Qt::TabFocusReason);
    };
}

QString percent(double value)
{
    return QString::number(qRound(value * 100)) + "%";
}

QWidget* row(std::initializer_list<QWidget*> widgets, int spacing = 10)
{
    auto* container = new QWidget;
    auto* layout = new QHBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* w : widgets)
        layout->addWidget(w);
    return container;
}

const std::vector<SegmentOption>& fits()
{
    static const std::vector<SegmentOption> options{
        {QString("fit"), "Fit", std::nullopt},
        {QString("fill"), "Fill", QString("arrow.up.left.and.arrow.down.right")},
        {QString("stretch"), "Stretch", std::nullopt}};
    return options;
}

std::vector<SegmentOption> presets()
{
    std::vector<SegmentOption> seven;
    for (int i = 0; i < 7; ++i)
        seven.push_back({i, QString("Preset %1").arg(i + 1), i == 2 ? std::optional<QString>("star.fill") : std::nullopt});
    seven[4].title = "A preset with a long name";
    return seven;
}

void addMenuItems(QMenu& menu)
{
    menu.addAction("High");
    menu.addAction("Medium");
    menu.addSeparator();
    menu.addAction("Low")->setEnabled(false);
}

SelectableRow* displayRow(bool selected)
{
    return new SelectableRow("display", "Built-in Display", QString("2560 × 1600"), selected, new QLabel("60 Hz"));
}

QScrollArea* longList()
{
    auto* area = new QScrollArea;
    auto* list = new QWidget;
    auto* lines = new QVBoxLayout(list);
    for (int i = 0; i < 30; ++i)
        lines->addWidget(new QLabel(QString("Line %1 of a long list that runs under the bar").arg(i + 1)));
    area->setWidget(list);
    area->setFixedSize(220, 160);
    area->setFrameShape(QFrame::NoFrame);
    area->viewport()->setAutoFillBackground(false);
    list->setAutoFillBackground(false);
    installElegantScrollBars(*area);
    return area;
}

// Coloured shapes for glass to lie on, so that its blur can be seen.
class Scenery : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QColor colours[] = {Theme::trackZoom(), Theme::trackCamera(), Theme::trackAudio(), Theme::accent()};
        for (int i = 0; i < 4; ++i) {
            painter.setBrush(colours[i]);
            painter.drawEllipse(QPointF(40 + i * 90, i % 2 ? 150 : 60), 34, 34);
        }
    }
};

// A glass panel laid out the way screens use one: inside an ordinary container over coloured
// shapes, with a band that reaches into its rounded corners and a small button on it.
QWidget* nestedGlass(bool glassInGlass)
{
    auto* container = new QWidget;
    (new Scenery(container))->setGeometry(0, 0, 360, 190);
    auto* outer = new QVBoxLayout(container);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* panel = new GlassPanel(Theme::radiusXXL, glassInGlass ? 0.6 : 0.3, 18);
    outer->addWidget(panel);
    // The panel's own margins leave room for its shadow; the content starts at its edge.
    auto* content = new QVBoxLayout(panel);
    content->setContentsMargins(0, 0, 0, 12);
    auto* band = new QLabel("  A band that reaches into the corners");
    band->setAutoFillBackground(true);
    QPalette colours = band->palette();
    colours.setColor(QPalette::Window, Theme::trackZoom());
    colours.setColor(QPalette::WindowText, Qt::black);
    band->setPalette(colours);
    band->setFixedHeight(28);
    content->addWidget(band);
    if (glassInGlass) {
        auto* inner = new GlassPanel(Theme::radiusL, 0.0, 8);
        auto* innerContent = new QHBoxLayout(inner);
        innerContent->addWidget(new GhostIconButton("xmark", 22, "Close"));
        innerContent->addWidget(new QLabel("Glass on glass"));
        auto* padded = new QHBoxLayout;
        padded->setContentsMargins(12, 0, 12, 0);
        padded->addWidget(inner);
        content->addLayout(padded);
    } else {
        auto* controls = new QHBoxLayout;
        controls->setContentsMargins(12, 0, 12, 0);
        controls->addWidget(new GhostIconButton("xmark", 22, "Close"));
        controls->addWidget(new QLabel("The backdrop shows through"));
        controls->addStretch(1);
        content->addLayout(controls);
    }
    content->addStretch(1);
    container->setFixedSize(360, 190);
    return container;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    applyDarkLook(app);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("ui-gallery");
    constexpr Qt::LayoutDirection rtl = Qt::RightToLeft;
    constexpr Qt::LayoutDirection ltr = Qt::LeftToRight;

    Gallery g;
    g.add("primary-idle", new PrimaryButton("Export"));
    g.add<PrimaryButton>("primary-pressed", new PrimaryButton("Export"), press);
    g.add<PrimaryButton>("primary-disabled", new PrimaryButton("Export"), disable<PrimaryButton>);
    g.add("primary-danger-tint", new PrimaryButton("Delete", Theme::danger()));
    g.add<PrimaryButton>("primary-focused", new PrimaryButton("Export"), keyboardFocus(), 0, ltr, Timing::atOnce);

    g.add("secondary-idle", new SecondaryButton("Choose File…"));
    g.add<SecondaryButton>("secondary-pressed", new SecondaryButton("Choose File…"), press);
    g.add<SecondaryButton>("secondary-disabled", new SecondaryButton("Choose File…"), disable<SecondaryButton>);
    g.add("secondary-fills-width", new SecondaryButton("Open Project", true), {}, 280);
    g.add("secondary-rtl", new SecondaryButton("Choose File…"), {}, 0, rtl);

    g.add("button-row", row({new SecondaryButton("Cancel"), new PrimaryButton("Export"),
                             new GhostIconButton("gearshape", 28, "Settings")}),
          {}, 0);
    g.add("button-row-long-label", row({new SecondaryButton("Cancel"),
                                        new PrimaryButton("Export the whole recording as a movie file")}),
          {}, 260);

    g.add("ghost-idle", new GhostIconButton("xmark", 28, "Close"));
    g.add<GhostIconButton>("ghost-hovered", new GhostIconButton("xmark", 28, "Close"), hover);
    g.add<GhostIconButton>("ghost-pressed-hovered", new GhostIconButton("xmark", 28, "Close"), [](GhostIconButton* b) {
        hover(b);
        press(b);
    });
    g.add<GhostIconButton>("ghost-disabled", new GhostIconButton("xmark", 28, "Close"), disable<GhostIconButton>);
    g.add<GhostIconButton>("ghost-focused", new GhostIconButton("xmark", 28, "Close"), keyboardFocus(), 0, ltr,
                           Timing::atOnce);

    g.add("glass-idle", new GlassIconButton("scissors", 32, "Cut"));
    g.add("glass-active", new GlassIconButton("scissors", 32, "Cut", true));
    g.add<GlassIconButton>("glass-pressed", new GlassIconButton("scissors", 32, "Cut"), press);
    g.add<GlassIconButton>("glass-disabled", new GlassIconButton("scissors", 32, "Cut"), disable<GlassIconButton>);
    g.add<GlassIconButton>("glass-active-disabled", new GlassIconButton("scissors", 32, "Cut", true),
                           disable<GlassIconButton>);

    const auto sliderAt = [](double value) {
        auto* slider = new GlassSlider(SliderRange{0, 1});
        slider->setValue(value);
        return slider;
    };
    g.add("slider-lower-bound", sliderAt(0.0), {}, 220);
    g.add("slider-middle", sliderAt(0.5), {}, 220);
    g.add("slider-upper-bound", sliderAt(1.0), {}, 220);
    g.add<GlassSlider>("slider-dragging", sliderAt(0.3), [](GlassSlider* s) {
        QTest::mousePress(s, Qt::LeftButton, {}, QPoint(s->width() * 3 / 5, s->height() / 2));
    }, 220);
    g.add<GlassSlider>("slider-disabled", sliderAt(0.6), disable<GlassSlider>, 220);
    g.add("slider-equal-bounds", new GlassSlider(SliderRange{2, 2}), {}, 220);
    g.add("slider-rtl-0.3", sliderAt(0.3), {}, 220, rtl);
    g.add<GlassSlider>("slider-focused", sliderAt(0.3), keyboardFocus(), 220, ltr, Timing::atOnce);

    auto* atReset = new SettingSlider("Corner radius", {0, 1}, percent, 0.5);
    atReset->setValue(0.5);
    g.add("setting-slider-at-reset", atReset, {}, 260);
    auto* offReset = new SettingSlider("Corner radius", {0, 1}, percent, 0.5);
    offReset->setValue(0.8);
    g.add("setting-slider-off-reset", offReset, {}, 260);
    auto* noReset = new SettingSlider("Speed", {0.25, 4}, [](double v) { return QString::number(v, 'f', 2) + "×"; });
    noReset->setValue(1.5);
    g.add("setting-slider-no-reset", noReset, {}, 260);
    auto* longTitle = new SettingSlider("Shadow softness around the camera bubble", {0, 1}, percent, 0.5);
    longTitle->setValue(0.35);
    g.add("setting-slider-long-title", longTitle, {}, 200);
    auto* rtlSetting = new SettingSlider("Speed", {0.25, 4}, [](double v) { return QString::number(v, 'f', 2) + "×"; },
                                         1.0);
    rtlSetting->setValue(1.5);
    g.add("setting-slider-rtl", rtlSetting, {}, 260, rtl);
    auto* disabledSetting = new SettingSlider("Corner radius", {0, 1}, percent, 0.5);
    disabledSetting->setValue(0.8);
    g.add<SettingSlider>("setting-slider-disabled", disabledSetting, disable<SettingSlider>, 260);

    g.add("micro-label", new MicroLabel("Background", 10, Theme::textTertiary()));

    for (const qreal tint : {0.0, 0.82, 1.0}) {
        auto* panel = new GlassPanel(Theme::radiusXXL, tint, 18);
        panel->setFixedSize(260 + panel->contentsMargins().left() + panel->contentsMargins().right(),
                            90 + panel->contentsMargins().top() + panel->contentsMargins().bottom());
        auto* content = new QVBoxLayout(panel);
        content->addWidget(new MicroLabel("Glass panel", 10, Theme::textTertiary()), 0, Qt::AlignCenter);
        g.add(QString("glass-panel-tint-%1").arg(qRound(tint * 100)), panel);
    }
    g.add("glass-panel-nested", nestedGlass(false));
    g.add("glass-panel-in-glass", nestedGlass(true));
    auto* inset = new GlassInset(Theme::radiusS, Theme::surfaceRaised());
    inset->setFixedSize(200, 32);
    g.add("glass-inset", inset);
    for (const bool active : {false, true}) {
        auto* chip = new GlassChip(Theme::radiusM, active);
        chip->setFixedSize(120, 64);
        g.add(active ? "glass-chip-active" : "glass-chip-idle", chip);
    }
    g.add("selection-badge-17", new SelectionBadge(17));
    g.add("selection-badge-24", new SelectionBadge(24));
    g.add("playhead-beam-cap", new PlayheadBeam(90, true));
    g.add("playhead-beam-bare", new PlayheadBeam(90, false));

    g.add("toggle-off", new SettingToggle("Show clicks", false, QString("star.fill")), {}, 280);
    g.add("toggle-on-caption", new SettingToggle("Show clicks", true, QString("star.fill"),
                                                 QString("Draws a soft ring wherever you click while recording.")),
          {}, 280);
    g.add("toggle-no-icon-caption", new SettingToggle("Hide desktop icons", false, std::nullopt,
                                                      QString("Icons come back when the recording ends.")),
          {}, 280);
    g.add("toggle-long-title", new SettingToggle("Show a soft ring wherever the pointer clicks", true,
                                                 QString("star.fill")),
          {}, 220);
    g.add("toggle-rtl", new SettingToggle("Show clicks", true, QString("star.fill"),
                                          QString("Draws a soft ring wherever you click while recording.")),
          {}, 280, rtl);
    g.add<SettingToggle>("toggle-disabled", new SettingToggle("Show clicks", true, QString("star.fill")),
                         disable<SettingToggle>, 280);
    g.add<SettingToggle>("toggle-focused", new SettingToggle("Show clicks", true, QString("star.fill")),
                         keyboardFocus([](QWidget* w) { return static_cast<SettingToggle*>(w)->toggleSwitch(); }),
                         280, ltr, Timing::atOnce);

    g.add("row-idle", displayRow(false), {}, 320);
    g.add<SelectableRow>("row-hovered", displayRow(false), hover, 320);
    g.add("row-selected", displayRow(true), {}, 320);
    g.add<SelectableRow>("row-selected-hovered", displayRow(true), hover, 320);
    g.add("row-long-title", new SelectableRow("film", "A recording with a remarkably long name that cannot fit",
                                              QString("Recorded yesterday at a quarter past nine in the evening"),
                                              false),
          {}, 240);
    g.add("row-selected-rtl", displayRow(true), {}, 320, rtl);
    g.add<SelectableRow>("row-disabled", displayRow(false), disable<SelectableRow>, 320);
    g.add<SelectableRow>("row-selected-disabled", displayRow(true), disable<SelectableRow>, 320);
    g.add<SelectableRow>("row-focused", displayRow(false), keyboardFocus(), 320, ltr, Timing::atOnce);

    g.add("segmented-chosen", new SegmentedGlass(fits(), QString("fill")), {}, 280);
    g.add("segmented-none-chosen", new SegmentedGlass(fits(), QString("other")), {}, 280);
    g.add("segmented-empty", new SegmentedGlass({}, QVariant()));
    g.add("segmented-rtl-first-chosen", new SegmentedGlass(fits(), QString("fit")), {}, 280, rtl);
    g.add<SegmentedGlass>("segmented-disabled", new SegmentedGlass(fits(), QString("fill")),
                          disable<SegmentedGlass>, 280);
    g.add<SegmentedGlass>("segmented-focused-after-end-key", new SegmentedGlass(fits(), QString("fit")),
                          [](SegmentedGlass* s) {
                              s->clearFocus();
                              s->setFocus(Qt::TabFocusReason);
                              QTest::keyClick(s, Qt::Key_End);
                              // Let the marker glide over to the chosen segment.
                              QTest::qWait(Theme::springSnappy().durationMs + 100);
                          },
                          280, ltr, Timing::atOnce);
    g.add("tile-grid-7-in-3", new OptionTileGrid(presets(), 3, 1), {}, 360);
    g.add("tile-grid-rtl", new OptionTileGrid(presets(), 3, 2), {}, 360, rtl);
    g.add<OptionTileGrid>("tile-grid-disabled", new OptionTileGrid(presets(), 3, 1), disable<OptionTileGrid>, 360);
    g.add<OptionTileGrid>("tile-grid-focused", new OptionTileGrid(presets(), 3, 1),
                          keyboardFocus([](QWidget* w) { return static_cast<OptionTileGrid*>(w)->tiles()[3]; }), 360,
                          ltr, Timing::atOnce);
    g.add<OptionTileGrid>("tile-grid-changing-midway", new OptionTileGrid(presets(), 3, 1),
                          [](OptionTileGrid* grid) {
                              QTest::mouseClick(grid->tiles()[0], Qt::LeftButton);
                              QTest::qWait(Theme::easeQuick().durationMs / 2);
                          },
                          360, ltr, Timing::atOnce);

    auto* sectionContent = new SettingToggle("Show clicks", true);
    auto* accessory = new GhostIconButton("arrow.clockwise", 22, "Reset all");
    g.add("panel-section", new PanelSection("Cursor", sectionContent, accessory), {}, 280);
    g.add("panel-section-long-title",
          new PanelSection("Cursor look, motion and clicks", new SettingToggle("Show clicks", true),
                           new GhostIconButton("arrow.clockwise", 22, "Reset all")),
          {}, 180);
    g.add("panel-section-rtl",
          new PanelSection("Cursor", new SettingToggle("Show clicks", true),
                           new GhostIconButton("arrow.clockwise", 22, "Reset all")),
          {}, 280, rtl);

    g.add("glass-menu", new GlassMenu("Quality", QString("gearshape"), addMenuItems), {}, 200);
    g.add("glass-menu-long-title", new GlassMenu("An exceedingly long preset name", std::nullopt, addMenuItems), {},
          160);
    g.add("glass-menu-rtl", new GlassMenu("Quality", QString("gearshape"), addMenuItems), {}, 200, rtl);
    g.add<GlassMenu>("glass-menu-disabled", new GlassMenu("Quality", QString("gearshape"), addMenuItems),
                     disable<GlassMenu>, 200);
    g.add<GlassMenu>("glass-menu-focused", new GlassMenu("Quality", QString("gearshape"), addMenuItems),
                     keyboardFocus(), 200, ltr, Timing::atOnce);
    g.addPicture("glass-menu-open", [] {
        // The stock menu under the pill, in the application's dark palette.
        GlassMenu pill("Quality", QString("gearshape"), addMenuItems);
        pill.resize(200, pill.sizeHint().height());
        pill.show();
        (void)QTest::qWaitForWindowExposed(&pill);
        pill.openMenu(GlassMenu::Opening::keyboard);
        (void)QTest::qWaitForWindowExposed(pill.menu());
        QTest::qWait(50);
        const QImage picture = pill.menu()->grab().toImage();
        pill.menu()->close();
        return picture;
    });

    auto* stock = new QWidget;
    auto* stockLayout = new QVBoxLayout(stock);
    stockLayout->addWidget(new QLabel("Stock widgets in the dark palette"));
    stockLayout->addWidget(new QLineEdit("Recording 12"));
    stockLayout->addWidget(new QCheckBox("Remember this choice"));
    stockLayout->addWidget(new QPushButton("Stock button"));
    g.add("stock-widgets", stock, {}, 260);

    g.add("scroll-bar-idle-faded", longList());
    g.add<QScrollArea>("scroll-bar-hovered", longList(), [](QScrollArea* a) { hover(a->verticalScrollBar()); });
    g.add<QScrollArea>("scroll-bar-just-scrolled", longList(),
                       [](QScrollArea* a) { a->verticalScrollBar()->setValue(a->verticalScrollBar()->maximum()); },
                       0, ltr, Timing::atOnce);

    auto* guides = new SmartGuideOverlay;
    guides->setFixedSize(260, 150);
    guides->setGuides({{SmartGuideEngine::Axis::vertical, 130}, {SmartGuideEngine::Axis::horizontal, 0}});
    g.add("smart-guides", guides);

    auto* symbols = new QWidget;
    auto* grid = new QHBoxLayout(symbols);
    for (const QString& symbol : knownSymbols())
        grid->addWidget(new GlassIconButton(symbol, 28, symbol));
    g.add("symbols", symbols);

    const int failures = g.write(folder);
    return failures == 0 ? 0 : 1;
}

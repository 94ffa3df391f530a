// Writes one PNG per control and state of the interface kit, plus a contact sheet of all of
// them, into the folder given on the command line. Exits non-zero when a picture is missing.
#include <QApplication>
#include <QBoxLayout>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QEnterEvent>
#include <QPainter>
#include <QTest>

#include <functional>
#include <vector>

#include "ui/controls/ButtonStyles.h"
#include "ui/controls/ElegantScrollBar.h"
#include "ui/controls/GlassMenu.h"
#include "ui/controls/OptionPickers.h"
#include "ui/controls/PanelSection.h"
#include "ui/controls/ToggleRows.h"
#include "ui/guides/SmartGuideOverlay.h"
#include "ui/controls/GlassSlider.h"
#include "ui/controls/MicroLabel.h"
#include "ui/controls/SettingSlider.h"
#include "ui/surfaces/AmbientBackdrop.h"
#include "ui/surfaces/GlassSurfaces.h"
#include "ui/surfaces/PlayheadBeam.h"
#include "ui/surfaces/SelectionBadge.h"
#include "ui/tokens/SymbolIcons.h"
#include "ui/tokens/Theme.h"

namespace {

using namespace pal;

// One picture: a control on the ambient backdrop, and what puts it into its state.
struct Shot {
    QString name;
    std::unique_ptr<AmbientBackdrop> cell;
    QWidget* control = nullptr;
    std::function<void(QWidget*)> enterState;
};

class Gallery {
public:
    template <typename W>
    W* add(const QString& name, W* control, std::function<void(W*)> enterState = {}, int width = 0)
    {
        Shot shot;
        shot.name = name;
        shot.cell = std::make_unique<AmbientBackdrop>();
        auto* layout = new QVBoxLayout(shot.cell.get());
        layout->setContentsMargins(24, 24, 24, 24);
        layout->addWidget(control, 0, width > 0 ? Qt::Alignment() : Qt::AlignCenter);
        if (width > 0)
            shot.cell->setFixedWidth(width + 48);
        shot.control = control;
        if (enterState)
            shot.enterState = [enterState](QWidget* w) { enterState(static_cast<W*>(w)); };
        shots_.push_back(std::move(shot));
        return control;
    }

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
            if (shot.enterState)
                shot.enterState(shot.control);
        }
        // Let press, hover and knob animations settle before taking the pictures.
        QTest::qWait(Theme::springSnappy().durationMs + 200);

        int failures = 0;
        std::vector<std::pair<QString, QImage>> pictures;
        for (Shot& shot : shots_) {
            const QImage picture = shot.cell->grab().toImage();
            const QString path = folder + "/" + shot.name + ".png";
            if (picture.isNull() || !picture.save(path)) {
                qWarning("could not write %s", qPrintable(path));
                ++failures;
            }
            pictures.emplace_back(shot.name, picture);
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

QString percent(double value)
{
    return QString::number(qRound(value * 100)) + "%";
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("ui-gallery");

    Gallery g;
    g.add("primary-idle", new PrimaryButton("Export"));
    g.add<PrimaryButton>("primary-pressed", new PrimaryButton("Export"), press);
    g.add<PrimaryButton>("primary-disabled", new PrimaryButton("Export"), disable<PrimaryButton>);
    g.add("primary-danger-tint", new PrimaryButton("Delete", Theme::danger()));

    g.add("secondary-idle", new SecondaryButton("Choose File…"));
    g.add<SecondaryButton>("secondary-pressed", new SecondaryButton("Choose File…"), press);
    g.add<SecondaryButton>("secondary-disabled", new SecondaryButton("Choose File…"), disable<SecondaryButton>);
    g.add("secondary-fills-width", new SecondaryButton("Open Project", true), {}, 280);

    g.add("ghost-idle", new GhostIconButton("xmark", 28));
    g.add<GhostIconButton>("ghost-hovered", new GhostIconButton("xmark", 28), hover);
    g.add<GhostIconButton>("ghost-pressed-hovered", new GhostIconButton("xmark", 28), [](GhostIconButton* b) {
        hover(b);
        press(b);
    });
    g.add<GhostIconButton>("ghost-disabled", new GhostIconButton("xmark", 28), disable<GhostIconButton>);

    g.add("glass-idle", new GlassIconButton("scissors", 32));
    g.add("glass-active", new GlassIconButton("scissors", 32, true));
    g.add<GlassIconButton>("glass-pressed", new GlassIconButton("scissors", 32), press);
    g.add<GlassIconButton>("glass-disabled", new GlassIconButton("scissors", 32), disable<GlassIconButton>);
    g.add<GlassIconButton>("glass-active-disabled", new GlassIconButton("scissors", 32, true),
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

    auto* atReset = new SettingSlider("Corner radius", {0, 1}, percent, 0.5);
    atReset->setValue(0.5);
    g.add("setting-slider-at-reset", atReset, {}, 260);
    auto* offReset = new SettingSlider("Corner radius", {0, 1}, percent, 0.5);
    offReset->setValue(0.8);
    g.add("setting-slider-off-reset", offReset, {}, 260);
    auto* noReset = new SettingSlider("Speed", {0.25, 4}, [](double v) { return QString::number(v, 'f', 2) + "×"; });
    noReset->setValue(1.5);
    g.add("setting-slider-no-reset", noReset, {}, 260);

    g.add("micro-label", new MicroLabel("Background", 10, Theme::textTertiary()));

    for (const qreal tint : {0.0, 0.82, 1.0}) {
        auto* panel = new GlassPanel(Theme::radiusXXL, tint, 18);
        panel->setFixedSize(260 + panel->contentsMargins().left() + panel->contentsMargins().right(),
                            90 + panel->contentsMargins().top() + panel->contentsMargins().bottom());
        auto* content = new QVBoxLayout(panel);
        content->addWidget(new MicroLabel("Glass panel", 10, Theme::textTertiary()), 0, Qt::AlignCenter);
        g.add(QString("glass-panel-tint-%1").arg(qRound(tint * 100)), panel);
    }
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

    const auto row = [](bool selected) {
        return new SelectableRow("display", "Built-in Display", QString("2560 × 1600"), selected, new QLabel("60 Hz"));
    };
    g.add("row-idle", row(false), {}, 320);
    g.add<SelectableRow>("row-hovered", row(false), hover, 320);
    g.add("row-selected", row(true), {}, 320);
    g.add<SelectableRow>("row-selected-hovered", row(true), hover, 320);
    g.add("row-long-title", new SelectableRow("film", "A recording with a remarkably long name that cannot fit",
                                              QString("Recorded yesterday at a quarter past nine in the evening"),
                                              false),
          {}, 240);

    const std::vector<SegmentOption> fits{{QString("fit"), "Fit", std::nullopt},
                                          {QString("fill"), "Fill", QString("arrow.up.left.and.arrow.down.right")},
                                          {QString("stretch"), "Stretch", std::nullopt}};
    g.add("segmented-chosen", new SegmentedGlass(fits, QString("fill")), {}, 280);
    g.add("segmented-none-chosen", new SegmentedGlass(fits, QString("other")), {}, 280);
    g.add("segmented-empty", new SegmentedGlass({}, QVariant()));
    std::vector<SegmentOption> seven;
    for (int i = 0; i < 7; ++i)
        seven.push_back({i, QString("Preset %1").arg(i + 1), i == 2 ? std::optional<QString>("star.fill") : std::nullopt});
    seven[4].title = "A preset with a long name";
    g.add("tile-grid-7-in-3", new OptionTileGrid(seven, 3, 1), {}, 360);

    auto* sectionContent = new SettingToggle("Show clicks", true);
    auto* accessory = new GhostIconButton("arrow.clockwise", 22);
    g.add("panel-section", new PanelSection("Cursor", sectionContent, accessory), {}, 280);
    const auto items = [](QMenu& menu) {
        menu.addAction("High");
        menu.addAction("Medium");
    };
    g.add("glass-menu", new GlassMenu("Quality", QString("gearshape"), items), {}, 200);
    g.add("glass-menu-long-title", new GlassMenu("An exceedingly long preset name", std::nullopt, items), {}, 160);

    for (const bool hovered : {false, true}) {
        auto* area = new QScrollArea;
        auto* list = new QWidget;
        auto* lines = new QVBoxLayout(list);
        for (int i = 0; i < 30; ++i)
            lines->addWidget(new QLabel(QString("Line %1 of a long list").arg(i + 1)));
        area->setWidget(list);
        area->setFixedSize(220, 160);
        area->setFrameShape(QFrame::NoFrame);
        area->setStyleSheet("background: transparent; color: white;");
        installElegantScrollBars(*area);
        g.add<QScrollArea>(hovered ? "scroll-bar-hovered" : "scroll-bar-idle", area, [hovered](QScrollArea* a) {
            if (hovered)
                hover(a->verticalScrollBar());
        });
    }

    auto* guides = new SmartGuideOverlay;
    guides->setFixedSize(260, 150);
    guides->setGuides({{SmartGuideEngine::Axis::vertical, 130}, {SmartGuideEngine::Axis::horizontal, 0}});
    g.add("smart-guides", guides);

    auto* symbols = new QWidget;
    auto* grid = new QHBoxLayout(symbols);
    for (const QString& symbol : knownSymbols()) {
        auto* icon = new GlassIconButton(symbol, 28);
        icon->setToolTip(symbol);
        grid->addWidget(icon);
    }
    g.add("symbols", symbols);

    const int failures = g.write(folder);
    return failures == 0 ? 0 : 1;
}

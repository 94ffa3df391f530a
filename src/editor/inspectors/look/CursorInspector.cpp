#include "editor/inspectors/look/CursorInspector.h"

#include "editor/inspectors/look/CursorStyleGrid.h"
#include "editor/inspectors/look/LookLayout.h"
#include "editor/inspectors/support/BoundControls.h"
#include "editor/inspectors/support/DrawnBinding.h"
#include "editor/inspectors/support/InspectorChrome.h"
#include "editor/inspectors/support/InspectorColorRow.h"
#include "editor/inspectors/support/ReadoutFormats.h"
#include "project/ProjectDocument.h"
#include "ui/controls/OptionPickers.h"
#include "ui/controls/PanelSection.h"
#include "ui/controls/SettingSlider.h"
#include "ui/controls/TextAndSymbol.h"
#include "ui/controls/ToggleRows.h"
#include "ui/tokens/Theme.h"

#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace pal {

namespace cursorinspector {

double shownSystemBorderWidth(const CursorSettings& cursor)
{
    if (!cursor.systemBorderWidth)
        return CursorSettings::defaultSystemBorderWidth;
    const double width = *cursor.systemBorderWidth;
    return width > 0 ? std::min(width, 4.0) : 0.0;
}

QString smoothingNote(CursorSmoothingLevel level)
{
    switch (level) {
    case CursorSmoothingLevel::rapid: return QStringLiteral("Uses the captured path without curve smoothing.");
    case CursorSmoothingLevel::quick: return QStringLiteral("Softens velocity changes without adding temporal delay.");
    case CursorSmoothingLevel::standard: return QStringLiteral("Smooth, natural motion without lagging behind drags.");
    case CursorSmoothingLevel::slow:
        return QStringLiteral("The strongest jitter reduction while steady drags stay attached.");
    }
    return {};
}

} // namespace cursorinspector

namespace {

using namespace cursorinspector;

constexpr double minimumScale = minimumCursorSize;
constexpr double maximumScale = maximumCursorSize;
constexpr double maximumSystemBorderWidth = 4;
constexpr double minimumGlyphBorderWidth = 0.25;
constexpr double maximumGlyphBorderWidth = 2.5;

template <class Enum>
std::vector<SegmentOption> options(std::initializer_list<std::pair<Enum, const char*>> choices)
{
    std::vector<SegmentOption> result;
    for (const auto& [value, title] : choices)
        result.push_back({int(value), QString::fromUtf8(title), std::nullopt});
    return result;
}

// A picker over an optional enumeration field, showing `fallback` while the field is absent.
template <class Enum>
SegmentedGlass* enumPicker(ProjectDocument& document, std::optional<Enum> CursorSettings::*field, Enum fallback,
                           std::vector<SegmentOption> choices)
{
    return bindSegments(new SegmentedGlass(std::move(choices)),
                        DocumentBinding<QVariant>(
                            document,
                            [field, fallback](const RecordingProject& p) { return QVariant(int((p.cursor.*field).value_or(fallback))); },
                            [field](RecordingProject& p, const QVariant& value) { p.cursor.*field = Enum(value.toInt()); }));
}

template <class T>
DocumentBinding<T> cursorField(ProjectDocument& document, std::optional<T> CursorSettings::*field, T fallback)
{
    return bindField(document, &RecordingProject::cursor, field, fallback);
}

// A heading of a group inside a section: 12-point medium rounded text in the secondary grey.
QWidget* groupLabel(const QString& title)
{
    return makePlainLabel(title, Theme::font(12, QFont::Medium, Theme::FontDesign::rounded), Theme::textSecondary(), nullptr);
}

} // namespace

CursorInspector::CursorInspector(ProjectDocument& document, EditorImageCache& cache, QWidget* parent)
    : QWidget(parent), m_document(document)
{
    auto* showCursor = bindToggle(new SettingToggle(QStringLiteral("Show Cursor"), true, QStringLiteral("cursorarrow")),
                                  bindField(document, &RecordingProject::cursor, &CursorSettings::visible));

    // Size.
    auto* scale = bindSlider(new SettingSlider(QStringLiteral("Scale"), {minimumScale, maximumScale}, oneDecimalScaleLabel),
                             bindDrawnField(document, &RecordingProject::cursor, &CursorSettings::size, drawnCursor));

    // Style.
    m_styleGrid = new CursorStyleGrid(cache);
    const BoundValue<std::optional<CursorStyleID>> style(
        m_styleGrid, bindField(document, &RecordingProject::cursor, &CursorSettings::style),
        [grid = m_styleGrid](const std::optional<CursorStyleID>& value) { grid->setSelection(value); });
    connect(m_styleGrid, &CursorStyleGrid::selectionEdited, style.link(),
            [style](const std::optional<CursorStyleID>& value) { style.edit(value); });

    const auto fill = [&document] {
        return cursorField(document, &CursorSettings::styleColor, CursorSettings::defaultStyleColor);
    };
    m_systemColorRow = inspectorColorRow(QStringLiteral("Color"), fill());
    m_fillRow = inspectorColorRow(QStringLiteral("Fill"), fill());
    m_confettiNote = new InspectorNote(QStringLiteral("Confetti's fill comes from its own built-in gradient and can't be tinted."));
    auto* borderColor = inspectorColorRow(
        QStringLiteral("Border Color"),
        cursorField(document, &CursorSettings::styleBorderColor, CursorSettings::defaultStyleBorderColor));
    m_systemBorderWidth = bindSlider(
        new SettingSlider(QStringLiteral("Border Width"), {0, maximumSystemBorderWidth}, pixelsLabel,
                          CursorSettings::defaultSystemBorderWidth),
        DocumentBinding<double>(
            document, [](const RecordingProject& p) { return shownSystemBorderWidth(p.cursor); },
            [](RecordingProject& p, const double& width) { p.cursor.systemBorderWidth = width; }));
    m_glyphBorderWidth = bindSlider(
        new SettingSlider(QStringLiteral("Border Width"), {minimumGlyphBorderWidth, maximumGlyphBorderWidth}, scaleLabel,
                          CursorSettings::defaultStyleBorderWidthMultiplier),
        cursorField(document, &CursorSettings::styleBorderWidthMultiplier, CursorSettings::defaultStyleBorderWidthMultiplier));
    auto* styleSection = new PanelSection(
        QStringLiteral("Style"),
        looklayout::stacked({m_styleGrid, m_systemColorRow, m_fillRow, m_confettiNote, borderColor, m_systemBorderWidth,
                             m_glyphBorderWidth},
                            12));

    // Motion.
    m_smoothingNote = new InspectorNote(QString());
    auto* smoothing = enumPicker(document, &CursorSettings::smoothingLevel, CursorSmoothingLevel::standard,
                                 options<CursorSmoothingLevel>({{CursorSmoothingLevel::rapid, "Raw"},
                                                                {CursorSmoothingLevel::quick, "Light"},
                                                                {CursorSmoothingLevel::standard, "Natural"},
                                                                {CursorSmoothingLevel::slow, "Silky"}}));
    auto* motionBlur = enumPicker(document, &CursorSettings::trailLevel, CursorTrailLevel::off,
                                  options<CursorTrailLevel>({{CursorTrailLevel::off, "Off"},
                                                             {CursorTrailLevel::subtle, "Light"},
                                                             {CursorTrailLevel::standard, "Natural"},
                                                             {CursorTrailLevel::strong, "Strong"}}));
    auto* clickReaction = enumPicker(document, &CursorSettings::clickReactionLevel, CursorClickReactionLevel::standard,
                                     options<CursorClickReactionLevel>({{CursorClickReactionLevel::off, "Off"},
                                                                        {CursorClickReactionLevel::subtle, "Subtle"},
                                                                        {CursorClickReactionLevel::standard, "Default"},
                                                                        {CursorClickReactionLevel::strong, "Strong"}}));
    const auto group = [](const QString& title, QWidget* picker, QWidget* note) {
        return looklayout::stacked({groupLabel(title), picker, note}, 8);
    };
    auto* motionSection = new PanelSection(
        QStringLiteral("Motion"),
        looklayout::stacked(
            {group(QStringLiteral("Smoothing"), smoothing, m_smoothingNote),
             group(QStringLiteral("Motion Blur"), motionBlur,
                   new InspectorNote(QStringLiteral("Adds directional blur, with a soft trailing echo that appears only "
                                                    "during fast movement."))),
             group(QStringLiteral("Click Reaction"), clickReaction,
                   new InspectorNote(QStringLiteral("Squashes the cursor on every click, independent of Click Effect below.")))},
            20));

    // Behaviour.
    auto* hideWhenStatic = bindToggle(
        new SettingToggle(QStringLiteral("Hide When Static"), false, std::nullopt,
                          QStringLiteral("Fades the cursor out once it's sat in one place for a while.")),
        cursorField(document, &CursorSettings::autoHideStatic, false));
    auto* loopBack = bindToggle(
        new SettingToggle(QStringLiteral("Loop Back to Start"), false, std::nullopt,
                          QStringLiteral("Eases the cursor back to where it began, so the video loops cleanly.")),
        cursorField(document, &CursorSettings::loopPosition, false));
    auto* behaviorSection =
        new PanelSection(QStringLiteral("Behavior"), looklayout::stacked({hideWhenStatic, loopBack}, 16));

    // Click sound and effect.
    auto* clickSound = enumPicker(document, &CursorSettings::clickSoundOption, ClickSoundOption::none,
                                  options<ClickSoundOption>({{ClickSoundOption::none, "None"},
                                                             {ClickSoundOption::classic, "Classic"},
                                                             {ClickSoundOption::soft, "Soft"}}));
    m_clickSoundVolume = bindSlider(new SettingSlider(QStringLiteral("Volume"), {0, 1}, truncatingPercentLabel,
                                                      CursorSettings::defaultClickSoundVolume),
                                    cursorField(document, &CursorSettings::clickSoundVolume,
                                                CursorSettings::defaultClickSoundVolume));
    auto* clickEffect = enumPicker(document, &CursorSettings::clickVisualEffect, ClickVisualEffect::circle,
                                   options<ClickVisualEffect>({{ClickVisualEffect::none, "None"},
                                                               {ClickVisualEffect::circle, "Circle"},
                                                               {ClickVisualEffect::ripple, "Ripple"},
                                                               {ClickVisualEffect::shockwave, "Shockwave"}}));
    auto* clickSection = new PanelSection(
        QStringLiteral("Click Sound"),
        looklayout::stacked({clickSound, m_clickSoundVolume, new InspectorSectionDivider,
                             new InspectorSectionLabel(QStringLiteral("CLICK EFFECT")), clickEffect},
                            8));

    m_visibleSections = looklayout::stacked(
        {new PanelSection(QStringLiteral("Size"), scale), new InspectorSectionDivider, styleSection,
         new InspectorSectionDivider, motionSection, new InspectorSectionDivider, behaviorSection},
        looklayout::panelSpacing);

    auto* column = looklayout::panelColumn(this);
    column->addWidget(showCursor);
    column->addWidget(m_visibleSections);
    column->addWidget(new InspectorSectionDivider);
    column->addWidget(clickSection);
    column->addStretch(1);

    connect(&document, &ProjectDocument::projectChanged, this, &CursorInspector::refresh);
    refresh();
}

void CursorInspector::refresh()
{
    const CursorSettings& cursor = m_document.project().cursor;
    m_visibleSections->setVisible(cursor.visible);
    const bool system = !cursor.style;
    m_systemColorRow->setVisible(system);
    m_fillRow->setVisible(!system && cursor.style != CursorStyleID::confetti);
    m_confettiNote->setVisible(cursor.style == CursorStyleID::confetti);
    m_systemBorderWidth->setVisible(system);
    m_glyphBorderWidth->setVisible(!system);
    m_smoothingNote->setText(smoothingNote(cursor.effectiveSmoothingLevel()));
    m_clickSoundVolume->setVisible(cursor.effectiveClickSoundOption() != ClickSoundOption::none);
    m_styleGrid->systemTile()->showSystemCursor(cursor.effectiveStyleColor(), cursor.effectiveStyleBorderColor(),
                                                shownSystemBorderWidth(cursor));
}

} // namespace pal

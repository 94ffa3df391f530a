#include "editor/inspectors/overlays/MediaOverlayInspector.h"

#include "editor/inspectors/overlays/OverlayEdits.h"
#include "editor/inspectors/overlays/OverlayInspectorParts.h"
#include "editor/inspectors/overlays/OverlayPickers.h"
#include "editor/inspectors/support/BoundControls.h"
#include "editor/inspectors/support/InspectorChrome.h"
#include "editor/inspectors/support/InspectorColorRow.h"
#include "editor/inspectors/support/ReadoutFormats.h"
#include "editor/timeline/model/TimelineLabels.h"
#include "features/overlays/MediaOverlayEngine.h"
#include "features/overlays/OverlayFonts.h"
#include "project/ColorComponentsQt.h"
#include "project/EnumRawValue.h"
#include "ui/controls/ButtonStyles.h"
#include "ui/controls/GlassMenu.h"
#include "ui/controls/MenuTitle.h"
#include "ui/controls/OptionPickers.h"
#include "ui/controls/SettingSlider.h"
#include "ui/controls/TextAndSymbol.h"
#include "ui/surfaces/GlassSurfaces.h"
#include "ui/tokens/SymbolIcons.h"
#include "ui/tokens/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pal {
namespace {

using namespace overlayinspector;

constexpr int controlSpacing = 16;
constexpr int animationSpacing = 12;
constexpr int blockSpacing = 8;

// A full-width hairline between the phase blocks.
QWidget* hairline()
{
    auto* line = new QWidget;
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, QColor::fromRgbF(1, 1, 1, 0.08));
    line->setPalette(palette);
    return line;
}

QString wholeNumberLabel(double value) { return QString::number(static_cast<long long>(std::trunc(value))); }
QString oneDecimalSeconds(double seconds) { return QString::asprintf("%.1fs", seconds); }

// One value of the selected overlay: `read` takes it from the overlay, `write` makes the changed
// overlay or nothing when there is nothing to change.
template <class T>
DocumentBinding<T> bindOverlayValue(const DocumentBinding<MediaOverlay>& overlay, std::function<T(const MediaOverlay&)> read,
                                    std::function<std::optional<MediaOverlay>(const MediaOverlay&, const T&)> write)
{
    return DocumentBinding<T>::storing(
        overlay.document(), [overlay, read](const RecordingProject& project) { return read(overlay.read(project)); },
        [overlay, write](ProjectDocument&, const T& value) {
            if (std::optional<MediaOverlay> changed = write(overlay.get(), value))
                overlay.set(*changed);
        });
}

template <class Enum>
QVariant rawVariant(std::optional<Enum> value)
{
    return value ? QVariant(QString::fromLatin1(rawValue(*value).data(), qsizetype(rawValue(*value).size()))) : QVariant();
}

template <class Enum>
std::optional<Enum> fromVariant(const QVariant& value)
{
    if (value.isNull())
        return std::nullopt;
    return enumFromRawValue<Enum>(value.toString().toStdString());
}

SettingSlider* slider(const QString& title, SliderRange range, SettingSlider::Formatter format, DocumentBinding<double> binding)
{
    return bindSlider(new SettingSlider(title, range, std::move(format)), std::move(binding));
}

} // namespace

QWidget* MediaOverlayInspector::appearanceSection(const EditingShape& shape, const DocumentBinding<MediaOverlay>& overlay)
{
    QWidget* content = column(controlSpacing);
    const auto opacity = bindMember(overlay, &MediaOverlay::opacity);
    if (shape.kind == OverlayKind::highlight) {
        add(content, slider(QStringLiteral("Background Dimming"), {0, 1}, truncatingPercentLabel, opacity));
        add(content, caption(QStringLiteral("Controls how dark the canvas becomes outside the highlighted area."), captionColor()));
    } else {
        add(content, slider(QStringLiteral("Opacity"), {0, 1}, truncatingPercentLabel, opacity));
    }
    add(content, slider(QStringLiteral("Corner Radius"), {0, 40}, wholeNumberLabel, bindMember(overlay, &MediaOverlay::cornerRadius)));
    if (shape.kind == OverlayKind::blur)
        add(content, slider(QStringLiteral("Blur Strength"), {0, 1}, truncatingPercentLabel,
                            bindOverlayValue<double>(overlay, overlayedits::blurStrength, overlayedits::withBlurStrength)));
    if (shape.kind != OverlayKind::text)
        return content;

    const auto style = [](const MediaOverlay& value) { return overlayedits::shownTextStyle(value); };
    // The text field.
    auto* field = new GlassInset(10, Theme::controlFill());
    auto* fieldLayout = new QHBoxLayout(field);
    fieldLayout->setContentsMargins(10, 4, 10, 4);
    auto* edit = new QLineEdit(field);
    edit->setFrame(false);
    edit->setPlaceholderText(QStringLiteral("Text"));
    edit->setAccessibleName(QStringLiteral("Text"));
    edit->setFont(Theme::font(13, QFont::Normal));
    edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: white; }"));
    edit->setMinimumHeight(26);
    fieldLayout->addWidget(edit);
    const BoundValue<std::string> text(
        edit,
        bindOverlayValue<std::string>(
            overlay, [style](const MediaOverlay& value) { return style(value).text; },
            [](const MediaOverlay& value, const std::string& typed) {
                return overlayedits::editingTextStyle(value, [&](OverlayTextStyle& s) { s.text = typed; });
            }),
        [edit](const std::string& value) {
            const QString shown = QString::fromStdString(value);
            if (edit->text() != shown)
                edit->setText(shown);
        });
    connect(edit, &QLineEdit::textEdited, text.link(), [text](const QString& typed) { text.edit(typed.toStdString()); });
    QWidget* textRow = column(6);
    add(textRow, makePlainLabel(QStringLiteral("Text"), Theme::font(12, QFont::Medium, Theme::FontDesign::rounded),
                                Theme::textSecondary(), nullptr));
    add(textRow, field);
    add(content, textRow);

    add(content, fontBlock(shape, overlay));
    add(content, slider(QStringLiteral("Font Size"), {12, 120}, wholeNumberLabel,
                        bindOverlayValue<double>(
                            overlay, [style](const MediaOverlay& value) { return style(value).fontSize; },
                            [](const MediaOverlay& value, const double& size) {
                                return overlayedits::editingTextStyle(value, [&](OverlayTextStyle& s) { s.fontSize = size; });
                            })));

    const auto picker = [&](const QString& title, std::vector<SegmentOption> options, DocumentBinding<QVariant> binding) {
        QWidget* row = column(6);
        add(row, makePlainLabel(title, Theme::font(12, QFont::Medium, Theme::FontDesign::rounded), Theme::textSecondary(), nullptr));
        auto* segments = bindSegments(new SegmentedGlass(std::move(options)), std::move(binding));
        segments->setAccessibleName(title);
        add(row, segments);
        add(content, row);
    };
    picker(QStringLiteral("Weight"),
           {{QStringLiteral("regular"), QStringLiteral("Regular"), std::nullopt},
            {QStringLiteral("medium"), QStringLiteral("Medium"), std::nullopt},
            {QStringLiteral("semibold"), QStringLiteral("Semibold"), std::nullopt},
            {QStringLiteral("bold"), QStringLiteral("Bold"), std::nullopt}},
           bindOverlayValue<QVariant>(
               overlay, [style](const MediaOverlay& value) { return rawVariant(std::optional(style(value).weight)); },
               [](const MediaOverlay& value, const QVariant& chosen) -> std::optional<MediaOverlay> {
                   const auto weight = fromVariant<OverlayTextWeight>(chosen);
                   if (!weight)
                       return std::nullopt;
                   return overlayedits::editingTextStyle(value, [&](OverlayTextStyle& s) { s.weight = *weight; });
               }));
    picker(QStringLiteral("Alignment"),
           {{QStringLiteral("leading"), QStringLiteral("Leading"), std::nullopt},
            {QStringLiteral("center"), QStringLiteral("Center"), std::nullopt},
            {QStringLiteral("trailing"), QStringLiteral("Trailing"), std::nullopt}},
           bindOverlayValue<QVariant>(
               overlay, [style](const MediaOverlay& value) { return rawVariant(std::optional(style(value).alignment)); },
               [](const MediaOverlay& value, const QVariant& chosen) -> std::optional<MediaOverlay> {
                   const auto alignment = fromVariant<OverlayTextAlignment>(chosen);
                   if (!alignment)
                       return std::nullopt;
                   return overlayedits::editingTextStyle(value, [&](OverlayTextStyle& s) { s.alignment = *alignment; });
               }));

    add(content, inspectorColorRow(QStringLiteral("Text Color"),
                                   bindOverlayValue<ColorComponents>(
                                       overlay, [style](const MediaOverlay& value) { return style(value).textColor; },
                                       [](const MediaOverlay& value, const ColorComponents& picked) {
                                           return overlayedits::editingTextStyle(
                                               value, [&](OverlayTextStyle& s) { s.textColor = picked; });
                                       })));
    add(content, inspectorColorRow(QStringLiteral("Background"),
                                   bindOverlayValue<ColorComponents>(
                                       overlay, [style](const MediaOverlay& value) { return style(value).backgroundColor; },
                                       overlayedits::withBackgroundColor),
                                   nullptr, ColorWellOpacity::hidden));
    add(content, slider(QStringLiteral("Background Opacity"), {0, 1}, truncatingPercentLabel,
                        bindOverlayValue<double>(
                            overlay, [style](const MediaOverlay& value) { return style(value).backgroundColor.opacity; },
                            [](const MediaOverlay& value, const double& amount) {
                                return overlayedits::editingTextStyle(
                                    value, [&](OverlayTextStyle& s) { s.backgroundColor.opacity = amount; });
                            })));
    return content;
}

QWidget* MediaOverlayInspector::fontBlock(const EditingShape& shape, const DocumentBinding<MediaOverlay>& overlay)
{
    QWidget* block = column(blockSpacing);
    add(block, new InspectorSectionLabel(QStringLiteral("FONT")));
    const bool named = shape.fontName && !shape.fontName->empty();
    const auto choose = [overlay](std::optional<std::string> family) {
        const MediaOverlay current = overlay.get();
        if (auto changed = overlayedits::editingTextStyle(current, [&](OverlayTextStyle& s) { s.fontName = family; }))
            overlay.set(*changed);
    };
    auto* menu = new GlassMenu(named ? QString::fromStdString(*shape.fontName) : QStringLiteral("System"),
                               QStringLiteral("textformat"), [choose](QMenu& items) {
                                   items.addAction(QStringLiteral("System"), [choose] { choose(std::nullopt); });
                                   if (!featuredFontFamilies().isEmpty()) {
                                       items.addSeparator();
                                       for (const QString& family : featuredFontFamilies())
                                           items.addAction(menuTitle(family), [choose, family] { choose(family.toStdString()); });
                                   }
                                   items.addSeparator();
                                   QMenu* all = items.addMenu(QStringLiteral("All Fonts"));
                                   for (const FontFamilyGroup& group : fontFamilyGroups()) {
                                       QMenu* letter = all->addMenu(menuTitle(group.letter));
                                       for (const QString& family : group.families)
                                           letter->addAction(menuTitle(family), [choose, family] { choose(family.toStdString()); });
                                   }
                               });
    menu->setAccessibleName(QStringLiteral("Font"));
    add(block, menu);
    if (named && !shape.fontInstalled)
        add(block, caption(QStringLiteral("This font isn't installed on this computer — the system font is used instead."),
                           captionColor()));
    return block;
}

QWidget* MediaOverlayInspector::animationSection(const EditingShape& shape, const DocumentBinding<MediaOverlay>& overlay)
{
    QWidget* content = column(animationSpacing);
    add(content, phaseEditor(QStringLiteral("Entrance"), shape, overlay, true));
    add(content, hairline());
    add(content, phaseEditor(QStringLiteral("Exit"), shape, overlay, false));
    if (shape.kind == OverlayKind::text) {
        add(content, hairline());
        add(content, typingEditor(shape, overlay));
    }
    return content;
}

QWidget* MediaOverlayInspector::phaseEditor(const QString& title, const EditingShape& shape,
                                            const DocumentBinding<MediaOverlay>& overlay, bool entrance)
{
    QWidget* block = column(blockSpacing);
    add(block, new InspectorSectionLabel(title.toUpper()));
    auto* kinds = new KindPicker(animationKindChoices());
    kinds->setAccessibleName(title);
    const BoundValue<QVariant> kind(
        kinds,
        bindOverlayValue<QVariant>(
            overlay, [entrance](const MediaOverlay& value) { return rawVariant(overlayedits::phaseKind(value, entrance)); },
            [entrance](const MediaOverlay& value, const QVariant& chosen) -> std::optional<MediaOverlay> {
                return overlayedits::withPhaseKind(value, entrance, fromVariant<OverlayAnimationKind>(chosen));
            }),
        [kinds](const QVariant& value) { kinds->setSelection(value); });
    connect(kinds, &KindPicker::selectionEdited, kind.link(), [kind](const QVariant& value) { kind.edit(value); });
    add(block, kinds);
    const std::optional<OverlayAnimationKind> phase = entrance ? shape.entrance : shape.exit;
    if (phase) {
        add(block, slider(QStringLiteral("Duration"), {MediaOverlayEngine::minimumPhaseSeconds, MediaOverlayEngine::maximumPhaseSeconds},
                          oneDecimalSeconds,
                          bindOverlayValue<double>(
                              overlay, [entrance](const MediaOverlay& value) { return overlayedits::phaseDuration(value, entrance); },
                              [entrance](const MediaOverlay& value, const double& seconds) {
                                  return overlayedits::withPhaseDuration(value, entrance, seconds);
                              })));
    }
    if (phase == OverlayAnimationKind::slide) {
        QWidget* direction = column(blockSpacing);
        add(direction, new InspectorSectionLabel(QStringLiteral("DIRECTION")));
        auto* grid = new SlideDirectionPicker(slideDirectionCells());
        const BoundValue<QVariant> bound(
            grid,
            bindOverlayValue<QVariant>(
                overlay,
                [entrance](const MediaOverlay& value) { return rawVariant(std::optional(overlayedits::phaseDirection(value, entrance))); },
                [entrance](const MediaOverlay& value, const QVariant& chosen) -> std::optional<MediaOverlay> {
                    const auto picked = fromVariant<OverlayAnimationDirection>(chosen);
                    if (!picked)
                        return std::nullopt;
                    return overlayedits::withPhaseDirection(value, entrance, *picked);
                }),
            [grid](const QVariant& value) { grid->setSelection(value); });
        connect(grid, &SlideDirectionPicker::selectionEdited, bound.link(), [bound](const QVariant& value) { bound.edit(value); });
        add(direction, grid);
        add(block, direction);
    }
    return block;
}

QWidget* MediaOverlayInspector::typingEditor(const EditingShape& shape, const DocumentBinding<MediaOverlay>& overlay)
{
    QWidget* block = column(blockSpacing);
    add(block, new InspectorSectionLabel(QStringLiteral("TYPING")));
    auto* kinds = new KindPicker(typingKindChoices());
    kinds->setAccessibleName(QStringLiteral("Typing"));
    const BoundValue<QVariant> kind(
        kinds,
        bindOverlayValue<QVariant>(
            overlay, [](const MediaOverlay& value) { return rawVariant(overlayedits::typingKind(value)); },
            [](const MediaOverlay& value, const QVariant& chosen) {
                return overlayedits::withTypingKind(value, fromVariant<OverlayTextTypingKind>(chosen));
            }),
        [kinds](const QVariant& value) { kinds->setSelection(value); });
    connect(kinds, &KindPicker::selectionEdited, kind.link(), [kind](const QVariant& value) { kind.edit(value); });
    add(block, kinds);
    if (shape.typing) {
        add(block, slider(QStringLiteral("Typing Duration"), {0.2, 5.0}, oneDecimalSeconds,
                          bindOverlayValue<double>(overlay, overlayedits::typingDuration, overlayedits::withTypingDuration)));
        add(block, caption(QStringLiteral("Starts after the entrance animation and is capped at the overlay's own duration, so "
                                          "it always finishes on screen."),
                           captionColor()));
    }
    return block;
}

QWidget* MediaOverlayInspector::stackingSection(const Uuid& id)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const auto button = [&](const QString& title, const QString& symbol, const QString& help, int step) {
        auto* stack = new SecondaryButton(title, false);
        stack->setSymbol(symbol);
        stack->setToolTip(help);
        stack->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(stack, &QAbstractButton::clicked, this, [this, id, step] { moveOverlay(id, step); });
        layout->addWidget(stack, 1);
    };
    button(QStringLiteral("Forward"), QStringLiteral("square.2.layers.3d.top.filled"), QStringLiteral("Bring forward"), 1);
    button(QStringLiteral("Back"), QStringLiteral("square.2.layers.3d.bottom.filled"), QStringLiteral("Send backward"), -1);
    return row;
}

} // namespace pal

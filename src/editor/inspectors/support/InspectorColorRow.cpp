#include "editor/inspectors/support/InspectorColorRow.h"

#include "editor/inspectors/support/BoundControls.h"
#include "project/ColorComponentsQt.h"
#include "ui/controls/TextAndSymbol.h"
#include "ui/surfaces/Shapes.h"
#include "ui/tokens/Theme.h"

#include <QColorDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace pal {

namespace {

constexpr QSize wellSize{44, 24};
constexpr qreal wellRadius = 7;
constexpr qreal checkerSide = 6;
constexpr qreal rowLabelFontSize = 12;

} // namespace

ColorWell::ColorWell(const QColor& color, QWidget* parent) : QAbstractButton(parent), m_color(color)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, &ColorWell::openPicker);
}

void ColorWell::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    if (m_picker)
        m_picker->setCurrentColor(color);
    update();
}

void ColorWell::pick(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
    emit colorEdited(color);
}

void ColorWell::openPicker()
{
    if (m_picker) {
        m_picker->raise();
        return;
    }
    const QColor original = m_color;
    auto* picker = new QColorDialog(original, window());
    picker->setOptions(m_opacity == ColorWellOpacity::shown ? QColorDialog::ShowAlphaChannel | QColorDialog::DontUseNativeDialog
                                                            : QColorDialog::DontUseNativeDialog);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker->setWindowTitle(accessibleName().isEmpty() ? QStringLiteral("Colour") : accessibleName());
    connect(picker, &QColorDialog::currentColorChanged, this, [this](const QColor& color) { pick(color); });
    connect(picker, &QDialog::rejected, this, [this, original] { pick(original); });
    m_picker = picker;
    picker->open();
}

QSize ColorWell::sizeHint() const { return wellSize; }

void ColorWell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = Shapes::roundedRect(frame, wellRadius);
    painter.save();
    painter.setClipPath(shape);
    painter.fillRect(frame, QColor(235, 235, 235));
    for (int row = 0; row * checkerSide < height(); ++row)
        for (int column = (row % 2); column * checkerSide < width(); column += 2)
            painter.fillRect(QRectF(column * checkerSide, row * checkerSide, checkerSide, checkerSide), QColor(190, 190, 190));
    painter.fillRect(frame, m_color);
    painter.restore();
    Shapes::strokeInside(painter, frame, wellRadius, hasFocus() ? Theme::accent() : Theme::hairlineStrong(),
                         hasFocus() ? 2.0 : 1.0);
}

QWidget* inspectorColorRow(const QString& title, DocumentBinding<ColorComponents> binding, QWidget* parent,
                           ColorWellOpacity opacity)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = makePlainLabel(title, Theme::font(rowLabelFontSize, QFont::Medium, Theme::FontDesign::rounded),
                                 Theme::textSecondary(), row);
    layout->addWidget(label);
    layout->addStretch(1);
    auto* well = new ColorWell(qColor(binding.get()), row);
    well->setAccessibleName(title);
    well->setOpacityChoice(opacity);
    layout->addWidget(well);
    const BoundValue<ColorComponents> bound(well, std::move(binding),
                                            [well](const ColorComponents& color) { well->setColor(qColor(color)); });
    QObject::connect(well, &ColorWell::colorEdited, bound.link(),
                     [bound](const QColor& color) { bound.edit(colorComponents(color)); });
    return row;
}

} // namespace pal

#pragma once
// How the look inspectors stack their rows: panels keep 26 points between their sections, and a
// section's content is a column of its own with the spacing its design gives.

#include <QWidget>

#include <initializer_list>

class QVBoxLayout;

namespace pal::looklayout {

constexpr int panelSpacing = 26;

// The panel's own column: no margins, sections 26 points apart.
QVBoxLayout* panelColumn(QWidget* panel);
// A widget that holds `children` top to bottom, `spacing` points apart.
QWidget* stacked(std::initializer_list<QWidget*> children, int spacing, QWidget* parent = nullptr);

} // namespace pal::looklayout

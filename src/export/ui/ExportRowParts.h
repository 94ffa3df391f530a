#pragma once
// The pieces the export controls' state rows are made of, shared by the export button and the
// quick-export panel.

#include <QColor>
#include <QFont>
#include <QString>

class QAbstractButton;
class QBoxLayout;
class QLabel;
class QMessageBox;
class QWidget;

namespace pal {

class ExportFlow;
class ProgressRing;

// A symbol and a text in one colour and font, side by side; the text wraps to at most
// `maxLines` lines (1: never wraps, cut with an ellipsis).
QWidget* makeSymbolText(const QString& symbol, const QString& text, const QFont& font, const QColor& color,
                        int maxLines, QWidget* parent);

// "Exporting 42%" in grey, as wide as its widest number so the row holds still.
QLabel* makeExportingLabel(double progress, const QFont& font, QWidget* parent);

// Return and Enter pressed in `scope` and not used by the focused control click `button` (the
// default action of a panel or popover), while the button is shown and enabled.
void addDefaultAction(QWidget* scope, QAbstractButton* button);

// Whether a control in `row` has its window's keyboard focus (also while another window is active):
// a row about to be replaced hands the focus on to its successor's main button.
bool rowHasFocus(const QWidget* row);

// A 330-point popover of the export controls on the dark panel colour, deleted when closed.
QWidget* makeExportPopover(QWidget* parent);
// Places `popover` under `anchor`, centred on it and kept on the anchor's screen, and shows it.
void showPopoverUnder(QWidget* popover, QWidget* anchor);

// The "Large GIF" question over `parent`, window-modal and not blocking: "Continue" confirms the
// flow's pending action, "Cancel" (or closing it) drops it.
QMessageBox* showLargeGIFAlert(QWidget* parent, ExportFlow& flow);

// The texts shown by the labels and buttons under `root`, in layout order, for tests and screen readers.
QStringList visibleTexts(const QWidget* root);

} // namespace pal

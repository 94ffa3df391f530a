#pragma once
// The small square buttons of the compact recorder bar: one per kind of source, and one per optional
// input. They only show what they are given and report presses; the bar decides what a press does.

#include "capture/sources/CaptureSourceKind.h"
#include "capture/sources/RecordingPermissions.h"

#include <QAbstractButton>

namespace pal {

QString compactSourceSymbol(CaptureSourceKind kind);
QString compactSourceTitle(CaptureSourceKind kind);

// Shared by both buttons: hover tracking and the tile look (symbol, fill, optional border and dot).
class CompactTileButton : public QAbstractButton {
    Q_OBJECT
public:
    bool isHovering() const { return m_hovering; }
    QSize sizeHint() const override { return {int(m_side), int(m_side)}; }

    // What the tile shows now; read by tests and painted by paintEvent.
    struct Look {
        QColor symbol;
        QColor fill;   // transparent for none
        QColor border; // transparent for none
        QColor dot;    // transparent for no dot
    };
    virtual Look look() const = 0;

protected:
    CompactTileButton(double side, double radius, double symbolSize, double dotInset, QWidget* parent);
    virtual QString symbol() const = 0;

    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
    // A press reports itself; the bar decides what is on or chosen.
    void nextCheckState() override {}

private:
    double m_side;
    double m_radius;
    double m_symbolSize;
    double m_dotInset;
    bool m_hovering = false;
};

class CompactSourceButton : public CompactTileButton {
    Q_OBJECT
public:
    CompactSourceButton(CaptureSourceKind kind, bool isSelected, bool hasSelection, QWidget* parent = nullptr);

    CaptureSourceKind kind() const { return m_kind; }
    bool isSelected() const { return m_selected; }
    bool hasSelection() const { return m_hasSelection; }
    void setSelected(bool isSelected);
    void setHasSelection(bool hasSelection);
    Look look() const override;

protected:
    QString symbol() const override { return compactSourceSymbol(m_kind); }

private:
    CaptureSourceKind m_kind;
    bool m_selected;
    bool m_hasSelection;
};

class CompactInputButton : public CompactTileButton {
    Q_OBJECT
public:
    CompactInputButton(const QString& icon, const QString& title, bool isOn, PermissionStatus permissionStatus,
                       QWidget* parent = nullptr);

    bool isOn() const { return m_on; }
    PermissionStatus permissionStatus() const { return m_status; }
    void setOn(bool isOn);
    void setPermissionStatus(PermissionStatus status);
    QString title() const { return m_title; }
    Look look() const override;

protected:
    QString symbol() const override { return m_icon; }

private:
    void describe();

    QString m_icon;
    QString m_title;
    bool m_on;
    PermissionStatus m_status;
};

} // namespace pal

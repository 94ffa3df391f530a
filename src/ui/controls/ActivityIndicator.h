#pragma once

#include <QWidget>

class QVariantAnimation;

namespace pal {

// A small indeterminate progress indicator: an arc of the secondary text colour turning once a
// second over a faint ring, while the widget is shown. Screen readers hear a busy indicator.
class ActivityIndicator : public QWidget {
    Q_OBJECT
public:
    explicit ActivityIndicator(qreal size = 16, QWidget* parent = nullptr);

    bool isSpinning() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    qreal size_;
    QVariantAnimation* turn_;
};

}  // namespace pal

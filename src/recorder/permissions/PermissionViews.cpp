#include "recorder/permissions/PermissionViews.h"

#include "ui/controls/ButtonStyles.h"
#include "ui/controls/TextAndSymbol.h"
#include "ui/controls/ToggleRows.h"
#include "ui/controls/SettingSlider.h"
#include "ui/surfaces/AppMark.h"
#include "ui/surfaces/GlassSurfaces.h"
#include "ui/tokens/SymbolIcons.h"
#include "ui/tokens/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace pal {
namespace {

// What a screen reader calls a control that shows only `shown` beside the permission's title:
// the visible words, told apart from the other rows' by what they act on.
QString actionName(const QString& shown, const QString& subject)
{
    if (shown == QStringLiteral("Open Settings"))
        return QStringLiteral("Open %1 Settings").arg(subject);
    return QStringLiteral("%1 with %2").arg(shown, subject);
}

PlainTextButton* settingsLink(const QString& subject)
{
    auto* link = new PlainTextButton(QStringLiteral("Open Settings"));
    link->setFont(Theme::font(11, QFont::DemiBold, Theme::FontDesign::rounded));
    link->setTextColor(Theme::accentSoft());
    link->setAccessibleName(actionName(link->text(), subject));
    link->setCursor(Qt::PointingHandCursor);
    return link;
}

// The round badge of a kind: green with a green symbol when granted, dark with a grey one otherwise.
class PermissionBadge : public QWidget {
public:
    PermissionBadge(PermissionKind kind, bool granted) : m_kind(kind), m_granted(granted) { setFixedSize(38, 38); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_granted ? Theme::withOpacity(Theme::success(), 0.16) : Theme::controlFill());
        painter.drawEllipse(rect());
        const QPixmap symbol = tintedSymbol(permissionSymbolName(m_kind), 15,
                                            m_granted ? Theme::success() : Theme::textSecondary(), devicePixelRatioF());
        const QSizeF size = symbol.deviceIndependentSize();
        painter.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), symbol);
    }

private:
    PermissionKind m_kind;
    bool m_granted;
};

// Column widths of the checklist: the header's message and the rows.
constexpr int messageWidth = 400;
constexpr int rowsWidth = 460;

// A label that wraps within `width` and is as tall as its lines: layouts would otherwise size it for
// one line and cut the rest.
void fitWrappedText(QLabel* label, int width)
{
    label->setWordWrap(true);
    label->setFixedWidth(std::max(width, 80));
    keepWrappedLinesTall(*label);
}

} // namespace

GatedControl gatedControl(PermissionStatus status, bool requestsWhenDenied)
{
    switch (status) {
    case PermissionStatus::granted: return GatedControl::plainSwitch;
    case PermissionStatus::notDetermined: return GatedControl::requestingSwitch;
    case PermissionStatus::denied: return requestsWhenDenied ? GatedControl::requestingSwitch : GatedControl::openSettingsLink;
    }
    return GatedControl::openSettingsLink;
}

PermissionGatedToggle::PermissionGatedToggle(const QString& icon, const QString& title, PermissionStatus status, bool isOn,
                                             bool requestsWhenDenied, std::optional<QString> caption, QWidget* parent)
    : QWidget(parent), m_status(status), m_isOn(isOn), m_requestsWhenDenied(requestsWhenDenied),
      m_icon(new SymbolLabel(icon, 13, Theme::textTertiary(), 18)), m_switch(new ToggleSwitch), m_link(settingsLink(title))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(m_icon);
    row->addWidget(makePlainLabel(title, Theme::font(13, QFont::Medium, Theme::FontDesign::rounded), Theme::textPrimary(), nullptr));
    row->addSpacing(8);
    row->addStretch();
    row->addWidget(m_switch);
    row->addWidget(m_link);
    m_switch->setAccessibleName(title);
    column->addLayout(row);
    if (caption) {
        m_captionText = *caption;
        addCaption();
    }
    // The switch shows the caller's value; a click asks the caller, it does not flip the value itself.
    connect(m_switch, &QAbstractButton::clicked, this, [this] {
        const bool wantsOn = !m_isOn;
        m_switch->setChecked(m_isOn);
        if (control() == GatedControl::plainSwitch || !wantsOn)
            emit isOnEdited(wantsOn);
        else
            emit requested();
    });
    connect(static_cast<QAbstractButton*>(m_link), &QAbstractButton::clicked, this,
            &PermissionGatedToggle::openSettingsRequested);
    showState();
}

void PermissionGatedToggle::setStatus(PermissionStatus status)
{
    m_status = status;
    showState();
}

void PermissionGatedToggle::setOn(bool isOn)
{
    m_isOn = isOn;
    showState();
}

void PermissionGatedToggle::addCaption()
{
    m_caption = makePlainLabel(m_captionText, Theme::font(11, QFont::Normal), Theme::textSecondary(), nullptr);
    m_caption->setWordWrap(true);
    m_caption->setContentsMargins(26, 0, 0, 0);
    layout()->addWidget(m_caption);
}

void PermissionGatedToggle::setUnavailable(std::optional<QString> reason)
{
    m_unavailableReason = std::move(reason);
    if (m_unavailableReason && !m_caption)
        addCaption();
    showState();
}

void PermissionGatedToggle::showState()
{
    const bool unavailable = m_unavailableReason.has_value();
    const bool link = !unavailable && control() == GatedControl::openSettingsLink;
    m_switch->setCheckable(true);
    m_switch->setChecked(m_isOn && !unavailable);
    m_switch->setEnabled(!unavailable);
    m_switch->setVisible(!link);
    m_link->setVisible(link);
    if (m_caption) {
        m_caption->setText(unavailable ? *m_unavailableReason : m_captionText);
        m_caption->setVisible(unavailable || !m_captionText.isEmpty());
    }
    m_icon->setColor(m_isOn && !unavailable && m_status == PermissionStatus::granted ? Theme::accentSoft() : Theme::textTertiary());
}

const QString PermissionsSectionView::headerTitle = QStringLiteral("Let Pallastrome see your screen");
const QString PermissionsSectionView::headerMessage =
    QStringLiteral("Your desktop keeps these switched off until you say otherwise. Grant Screen Recording to start; the "
                   "other permissions are optional.");

PermissionsSectionView::PermissionsSectionView(RecordingPermissions& permissions, QWidget* parent)
    : QWidget(parent), m_permissions(permissions)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* panel = new GlassPanel(32, 0.82, 18);
    outer->addWidget(panel);
    // Inside the room the panel keeps for its shadow.
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(20);
    column->addStretch();

    auto* header = new QVBoxLayout;
    header->setSpacing(8);
    header->addWidget(new AppMark(52), 0, Qt::AlignHCenter);
    header->addWidget(makePlainLabel(headerTitle, Theme::font(19, QFont::Bold, Theme::FontDesign::rounded), Theme::textPrimary(), nullptr), 0,
                      Qt::AlignHCenter);
    QLabel* message = makePlainLabel(headerMessage, Theme::font(12, QFont::Medium, Theme::FontDesign::rounded), Theme::textSecondary(), nullptr);
    message->setWordWrap(true);
    message->setAlignment(Qt::AlignHCenter);
    fitWrappedText(message, messageWidth);
    header->addWidget(message, 0, Qt::AlignHCenter);
    column->addLayout(header);

    auto* rowsHolder = new QWidget;
    rowsHolder->setFixedWidth(rowsWidth);
    m_rows = new QVBoxLayout(rowsHolder);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(4);
    column->addWidget(rowsHolder, 0, Qt::AlignHCenter);
    column->addStretch();

    connect(&permissions, &RecordingPermissions::statusChanged, this, &PermissionsSectionView::rebuildRows);
    rebuildRows();
}

void PermissionsSectionView::request(RecordingPermissions& permissions, PermissionKind kind)
{
    permissions.request(kind);
    if (kind == PermissionKind::screenRecording)
        permissions.refresh();
    if (kind == PermissionKind::inputMonitoring && permissions.inputMonitoring() != PermissionStatus::granted)
        RecordingPermissions::openSystemSettings(PermissionKind::inputMonitoring);
}

void PermissionsSectionView::rebuildRows()
{
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    for (const PermissionKind kind : allPermissionKinds) {
        const PermissionStatus status = m_permissions.status(kind);
        auto* row = new GlassInset(20, Theme::controlFill());
        row->setObjectName(QString::fromLatin1(rawValue(kind)));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(12, 12, 12, 12);
        layout->setSpacing(12);
        layout->addWidget(new PermissionBadge(kind, status == PermissionStatus::granted), 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(makePlainLabel(permissionTitle(kind), Theme::font(13, QFont::DemiBold, Theme::FontDesign::rounded),
                                   Theme::textPrimary(), nullptr));
        QLabel* explanation = makePlainLabel(permissionExplanation(kind), Theme::font(11, QFont::Normal), Theme::textSecondary(), nullptr);
        texts->addWidget(explanation);
        layout->addLayout(texts, 1);
        layout->addSpacing(12);

        const auto addButton = [&](const QString& title, auto action) {
            auto* button = new SecondaryButton(title);
            button->setAccessibleName(actionName(title, permissionTitle(kind)));
            button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            connect(button, &QAbstractButton::clicked, this, action);
            layout->addWidget(button, 0, Qt::AlignVCenter);
        };
        const auto requestAction = [this, kind] { request(m_permissions, kind); };
        const auto settingsAction = [kind] { RecordingPermissions::openSystemSettings(kind); };
        switch (status) {
        case PermissionStatus::notDetermined: addButton(QStringLiteral("Continue"), requestAction); break;
        case PermissionStatus::granted: {
            auto* check = new SymbolLabel(QStringLiteral("checkmark.circle.fill"), 18, Theme::success(), 20);
            check->setObjectName(QStringLiteral("allowed"));
            check->setAccessibleName(QStringLiteral("%1 allowed").arg(permissionTitle(kind)));
            layout->addWidget(check, 0, Qt::AlignVCenter);
            break;
        }
        case PermissionStatus::denied:
            if (kind == PermissionKind::screenRecording || kind == PermissionKind::inputMonitoring)
                addButton(QStringLiteral("Continue"), requestAction);
            addButton(QStringLiteral("Open Settings"), settingsAction);
            break;
        }
        // The actions keep their natural width; the explanation wraps in what is left of the row.
        int actionsWidth = 0;
        for (int index = 0; index < layout->count(); ++index)
            if (QWidget* widget = layout->itemAt(index)->widget(); widget && index > 0)
                actionsWidth += widget->sizeHint().width() + layout->spacing();
        fitWrappedText(explanation, rowsWidth - 2 * 12 - 38 - 2 * 12 - actionsWidth);
        m_rows->addWidget(row);
    }
}

QWidget* PermissionsSectionView::row(PermissionKind kind) const
{
    for (int index = 0; index < m_rows->count(); ++index)
        if (QWidget* widget = m_rows->itemAt(index)->widget(); widget && widget->objectName() == QString::fromLatin1(rawValue(kind)))
            return widget;
    return nullptr;
}

QStringList PermissionsSectionView::actions(PermissionKind kind) const
{
    QStringList names;
    if (QWidget* container = row(kind))
        for (QWidget* child : container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (auto* button = qobject_cast<SecondaryButton*>(child))
                names << button->text();
            else if (child->objectName() == QStringLiteral("allowed"))
                names << QStringLiteral("Allowed");
        }
    return names;
}

} // namespace pal

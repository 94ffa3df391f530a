#include "settings/ShortcutsSettingsContent.h"

#include "settings/ShortcutRecorderControl.h"
#include "ui/controls/ButtonStyles.h"
#include "ui/controls/PanelSection.h"
#include "ui/controls/TextAndSymbol.h"
#include "ui/tokens/Theme.h"

#include <QBoxLayout>

namespace pal {
namespace {

constexpr qreal rowSymbolSize = 15;
constexpr int rowSymbolFrame = 22;
constexpr qreal restoreButtonSize = 26;
constexpr int rowSpacing = 18;

} // namespace

ShortcutsSettingsContent::ShortcutsSettingsContent(ShortcutSettingsStore& shortcuts, GlobalHotKeyManager* hotKeys,
                                                   QWidget* parent)
    : SettingsPage(parent)
    , m_shortcuts(shortcuts)
    , m_hotKeys(hotKeys)
{
    auto* intro = new QWidget;
    auto* introRow = new QHBoxLayout(intro);
    introRow->setContentsMargins(0, 0, 0, 0);
    introRow->setSpacing(static_cast<int>(Theme::spaceL));
    introRow->addWidget(makeCaption(QStringLiteral("Click a shortcut, then press the new keys. The recording shortcuts "
                                                   "also work while another application is in front.")),
                        1);
    m_resetAll = new SecondaryButton(QStringLiteral("Reset All Shortcuts"));
    introRow->addWidget(m_resetAll, 0, Qt::AlignVCenter);
    addContent(intro);
    connect(m_resetAll, &QAbstractButton::clicked, this, &ShortcutsSettingsContent::resetAll);

    for (const ShortcutCategory category : allCases<ShortcutCategory>()) {
        auto* rows = new QWidget;
        auto* column = new QVBoxLayout(rows);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(rowSpacing);
        for (const ShortcutAction action : allCases<ShortcutAction>())
            if (shortcutCategory(action) == category)
                column->addWidget(makeRow(action));
        m_sections.push_back(addSection(shortcutCategoryTitle(category), rows));
    }

    connect(&shortcuts, &ShortcutSettingsStore::bindingsChanged, this, &ShortcutsSettingsContent::showBindings);
    showBindings();
}

QWidget* ShortcutsSettingsContent::makeRow(ShortcutAction action)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(static_cast<int>(Theme::spaceM));

    layout->addWidget(new SymbolLabel(shortcutSymbolName(action), rowSymbolSize, Theme::accentHighlight(),
                                      rowSymbolFrame),
                      0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(3);
    texts->addWidget(new ElidedLabel(shortcutTitle(action), Theme::font(13, QFont::Medium, Theme::FontDesign::rounded),
                                     Theme::textPrimary()));
    texts->addWidget(makeCaption(shortcutDetail(action)));
    auto* message = new MessageLabel;
    texts->addWidget(message);
    layout->addLayout(texts, 1);

    auto* restore = new GhostIconButton(QStringLiteral("arrow.clockwise"), restoreButtonSize,
                                        QStringLiteral("Restore Default"));
    QSizePolicy keepsPlace = restore->sizePolicy();
    keepsPlace.setRetainSizeWhenHidden(true);
    restore->setSizePolicy(keepsPlace);
    layout->addWidget(restore, 0, Qt::AlignTop);

    auto* recorder = new ShortcutRecorderControl(action, m_shortcuts, m_hotKeys);
    layout->addWidget(recorder, 0, Qt::AlignTop);

    connect(restore, &QAbstractButton::clicked, recorder, &ShortcutRecorderControl::restoreDefault);
    connect(recorder, &ShortcutRecorderControl::messageChanged, message,
            [message, recorder] { message->setMessage(recorder->message()); });
    message->setMessage(recorder->message());
    m_rows[action] = Row{recorder, restore, message};
    return row;
}

void ShortcutsSettingsContent::showBindings()
{
    const auto& defaults = ShortcutSettingsStore::defaultBindings();
    for (const auto& [action, row] : m_rows) {
        const auto current = m_shortcuts.bindings().find(action);
        row.restore->setVisible(current != m_shortcuts.bindings().end() && current->second != defaults.at(action));
    }
}

void ShortcutsSettingsContent::resetAll()
{
    for (const auto& [action, row] : m_rows) {
        row.recorder->cancelRecording();
        row.recorder->clearMessage();
    }
    m_shortcuts.resetAll();
}

} // namespace pal

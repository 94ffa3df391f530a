#include "library/ProjectsHeader.h"

#include "ui/controls/ButtonStyles.h"
#include "ui/controls/FocusRing.h"
#include "ui/controls/TextAndSymbol.h"
#include "ui/surfaces/GlassSurfaces.h"
#include "ui/tokens/Theme.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>

namespace pal {

namespace {

constexpr int searchFieldWidth = 230;
constexpr int searchFieldHeight = 36;

// The search pill. A press anywhere on it goes to the text field and never moves the window.
class SearchPill : public GlassInset {
public:
    SearchPill(QLineEdit* field, QWidget* parent) : GlassInset(99, Theme::controlFill(), parent), m_field(field) {}

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        m_field->setFocus(Qt::MouseFocusReason);
        event->accept();
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }

private:
    QLineEdit* m_field;
};

QHBoxLayout* controlRow(QWidget* owner)
{
    auto* row = new QHBoxLayout(owner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    return row;
}

} // namespace

ProjectsHeader::ProjectsHeader(QWidget* parent)
    : QWidget(parent)
    , m_summary(new ElidedLabel(QString(), Theme::font(11, QFont::Normal), Theme::textTertiary()))
    , m_search(new QLineEdit)
    , m_clear(new GhostIconButton(QStringLiteral("xmark.circle.fill"), 22, QStringLiteral("Clear Search")))
    , m_libraryControls(new QWidget)
    , m_selectionControls(new QWidget)
    , m_select(new SecondaryButton(QStringLiteral("Select")))
    , m_newRecording(new PrimaryButton(QStringLiteral("New Recording")))
    , m_selectAll(new SecondaryButton(QStringLiteral("Select All")))
    , m_cancel(new SecondaryButton(QStringLiteral("Cancel")))
    , m_trash(new PrimaryButton(QStringLiteral("Move to Trash"), Theme::destructiveFill()))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 2, 12, 8);
    row->setSpacing(12);

    auto* titles = new QVBoxLayout;
    titles->setContentsMargins(0, 2, 0, 0);
    titles->setSpacing(1);
    titles->addWidget(new ElidedLabel(QStringLiteral("Projects"), Theme::font(14, QFont::DemiBold, Theme::FontDesign::rounded),
                                      Theme::textPrimary()));
    titles->addWidget(m_summary);
    row->addLayout(titles, 1);
    row->addSpacing(12);

    // Library controls.
    m_search->setFrame(false);
    m_search->setFont(Theme::font(12, QFont::Normal));
    m_search->setPlaceholderText(QStringLiteral("Search projects"));
    m_search->setAccessibleName(QStringLiteral("Search projects"));
    QPalette palette = m_search->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, Theme::textPrimary());
    // On the pill's raised fill the tertiary grey would be too faint to read.
    palette.setColor(QPalette::PlaceholderText, Theme::textSecondary());
    m_search->setPalette(palette);
    m_search->setAttribute(Qt::WA_MacShowFocusRect, false);
    auto* pill = new SearchPill(m_search, nullptr);
    pill->setFixedSize(searchFieldWidth, searchFieldHeight);
    // The field is the pill to the user: the ring goes round the whole pill.
    enableFocusRing(*m_search, [this, pill] {
        return FocusRingShape{QRectF(QPointF(-m_search->x(), -m_search->y()), QSizeF(pill->size())), pill->height() / 2.0};
    });
    auto* pillRow = new QHBoxLayout(pill);
    pillRow->setContentsMargins(11, 0, 7, 0);
    pillRow->setSpacing(7);
    pillRow->addWidget(new SymbolLabel(QStringLiteral("magnifyingglass"), 12, Theme::textTertiary(), 14));
    pillRow->addWidget(m_search, 1);
    pillRow->addWidget(m_clear);
    m_clear->setVisible(false);
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_clear->setVisible(!text.isEmpty());
        emit queryEdited(text);
    });
    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        m_search->clear();
        m_clear->setVisible(false);
        emit queryEdited(QString());
    });

    m_newRecording->setSymbol(QStringLiteral("plus"));
    auto* library = controlRow(m_libraryControls);
    library->addWidget(pill);
    library->addWidget(m_select);
    library->addWidget(m_newRecording);
    connect(m_select, &QAbstractButton::clicked, this, &ProjectsHeader::selectClicked);
    connect(m_newRecording, &QAbstractButton::clicked, this, &ProjectsHeader::newRecordingClicked);

    m_trash->setSymbol(QStringLiteral("trash"));
    auto* selection = controlRow(m_selectionControls);
    selection->addWidget(m_selectAll);
    selection->addWidget(m_cancel);
    selection->addWidget(m_trash);
    connect(m_selectAll, &QAbstractButton::clicked, this, &ProjectsHeader::toggleSelectAllClicked);
    connect(m_cancel, &QAbstractButton::clicked, this, &ProjectsHeader::cancelClicked);
    connect(m_trash, &QAbstractButton::clicked, this, &ProjectsHeader::trashClicked);

    row->addWidget(m_libraryControls);
    row->addWidget(m_selectionControls);
    m_selectionControls->hide();
    setTrashEnabled(false);
}

void ProjectsHeader::setSummaryText(const QString& text)
{
    m_summary->setText(text);
}

QString ProjectsHeader::summaryText() const
{
    return m_summary->text();
}

void ProjectsHeader::setSelecting(bool selecting)
{
    m_selecting = selecting;
    // Where the keys were on the group that goes, they go to the first control of the one that comes
    // (Select and Cancel swap places), not to whatever Qt picks after a hidden control.
    QWidget* leaving = selecting ? m_libraryControls : m_selectionControls;
    const QWidget* focused = QApplication::focusWidget();
    const bool hadKeys = focused && leaving->isAncestorOf(focused);
    m_libraryControls->setVisible(!selecting);
    m_selectionControls->setVisible(selecting);
    if (hadKeys)
        (selecting ? static_cast<QWidget*>(m_selectAll) : static_cast<QWidget*>(m_select))->setFocus(Qt::OtherFocusReason);
}

void ProjectsHeader::setQuery(const QString& query)
{
    if (m_search->text() != query)
        m_search->setText(query);
    m_clear->setVisible(!query.isEmpty());
}

void ProjectsHeader::setAllFilteredSelected(bool allSelected)
{
    m_selectAll->setText(allSelected ? QStringLiteral("Deselect All") : QStringLiteral("Select All"));
    m_selectAll->updateGeometry();
}

void ProjectsHeader::setTrashEnabled(bool enabled)
{
    m_trash->setEnabled(enabled);
}

QAbstractButton* ProjectsHeader::clearSearchButton() const { return m_clear; }
QAbstractButton* ProjectsHeader::selectButton() const { return m_select; }
QAbstractButton* ProjectsHeader::newRecordingButton() const { return m_newRecording; }
QAbstractButton* ProjectsHeader::selectAllButton() const { return m_selectAll; }
QAbstractButton* ProjectsHeader::cancelButton() const { return m_cancel; }
QAbstractButton* ProjectsHeader::trashButton() const { return m_trash; }

} // namespace pal

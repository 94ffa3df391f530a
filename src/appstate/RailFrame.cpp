#include "appstate/RailFrame.h"

#include "appstate/NavigationRail.h"

#include <QHBoxLayout>

namespace pal {

RailFrame::RailFrame(NavigationRail* rail, QWidget* content, QWidget* parent)
    : QWidget(parent), m_row(new QHBoxLayout(this)), m_content(content)
{
    m_row->setContentsMargins(inset, inset, inset, inset);
    m_row->setSpacing(spacing);
    m_row->addWidget(m_content, 1);
    setRail(rail);
}

void RailFrame::setRail(NavigationRail* rail)
{
    if (rail == m_rail)
        return;
    delete m_rail;
    m_rail = rail;
    if (m_rail)
        m_row->insertWidget(0, m_rail);
}

} // namespace pal

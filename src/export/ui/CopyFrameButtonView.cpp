#include "export/ui/CopyFrameButtonView.h"

#include "project/ProjectDocument.h"
#include "ui/controls/ButtonStyles.h"

#include <QBoxLayout>

namespace pal {

CopyFrameButtonView::CopyFrameButtonView(ProjectDocument& document, std::function<double()> currentTime,
                                         ExportResolutionPreset resolution, FrameCopyButtonModel::FrameRenderer renderer,
                                         Scheduler* scheduler, QWidget* parent)
    : QWidget(parent)
    , m_document(document)
    , m_currentTime(std::move(currentTime))
    , m_resolution(resolution)
    , m_model(std::move(renderer), scheduler)
    , m_button(new GlassIconButton(FrameCopyButtonModel::symbol(FrameCopyButtonModel::CopyState::idle), buttonSize,
                                   QStringLiteral("Copy current frame as image"), false, this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_button);
    connect(m_button, &QAbstractButton::clicked, this, &CopyFrameButtonView::copy);
    connect(&m_model, &FrameCopyButtonModel::stateChanged, this, &CopyFrameButtonView::showState);
}

void CopyFrameButtonView::copy()
{
    // The time of the click, not of the finished render.
    m_model.copyFrame(m_document.project(), m_document.packagePath(), m_resolution, m_currentTime());
}

void CopyFrameButtonView::showState()
{
    const auto state = m_model.state();
    m_button->setSymbol(FrameCopyButtonModel::symbol(state));
    m_button->setEnabled(state != FrameCopyButtonModel::CopyState::copying);
}

} // namespace pal

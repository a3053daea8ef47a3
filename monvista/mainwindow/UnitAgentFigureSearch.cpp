// The search command of the monitor window: the search dialog, prepared before every showing, and
// the seat it hands back, located on its office map.

#include "monvista/mainwindow/UnitAgentFigure.h"

#include "monvista/status/UnitDataThread.h"

#include <QAction>
#include <QCheckBox>

void TfrmAgentFigure::buildSearchAgent()
{
    m_searchAgent = std::make_unique<TfrmSearchAgent>();
    m_searchAgent->OnSeatChosen = [this](QObject* sender, const AF_Seat* seat) { LocateSeat(sender, seat); };
    connect(actSearchAgent, &QAction::triggered, this, &TfrmAgentFigure::tbtnSearchAgentClick);
}

void TfrmAgentFigure::tbtnSearchAgentClick()
{
    if (!isVisible() || !m_searchAgent)
        return;
    m_searchAgent->OfficeID = FCurOfficeMap ? FCurOfficeMap->Office().ID : 0;
    m_searchAgent->SetEditMode(FEditing);
    m_searchAgent->StatusData = FRefresh.get();
    m_searchAgent->cbSearchAll->setEnabled(true);
    m_searchAgent->cbSearchAll->setChecked(true);
    m_searchAgent->ShowModal();
}

void TfrmAgentFigure::LocateSeat(QObject* /*sender*/, const AF_Seat* seat)
{
    if (!seat)
        return;
    TfrmOfficeMap* map = OfficeMap(seat->OfficeID);
    if (!map) {
        ShowOfficeMap(seat->OfficeID);
        map = OfficeMap(seat->OfficeID);
        if (!map)
            return; // an office the configuration does not hold
    }
    TAgentImage* figure = map->FindAgentBySeat(*seat);
    if (!figure)
        return;
    if (!map->isVisible()) {
        map->show();
        map->raise();
    }
    map->SelectAgent(figure);
    map->LocateAgent(figure);
}

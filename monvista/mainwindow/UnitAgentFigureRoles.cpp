// The role pictures command of the monitor window: the store's role-picture map edited against the
// role names, and stored in the database as one batch when confirmed.

#include "monvista/mainwindow/UnitAgentFigure.h"

#include "monvista/config/UnitConfigFile.h"
#include "monvista/dialogs/untSetSeatImg.h"

#include <memory>

void TfrmAgentFigure::pmiRoleClick()
{
    if (!m_config)
        return;
    auto dialog = std::make_unique<TfrmSetRoleImage>(this);
    if (!dialog->Execute(&m_config->RoleNames, &m_config->RoleImages, &RoleImageList))
        return;
    // The host reports a failed batch itself; the pictures stay edited in the store either way.
    SaveRoleImages(orvClient(), m_config->RoleImages);
}

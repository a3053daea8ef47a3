// Edit mode of the monitor window: entering and leaving it, saving to the local file, discarding
// the changes, and the enabled states and hints of the edit commands.

#include "monvista/mainwindow/UnitAgentFigure.h"

#include "host/orvclient/Untmsgdlg.h"
#include "monvista/config/UnitConfigDB.h"
#include "monvista/mainwindow/UnitAgentFigureEdit.h"
#include "platform/core/HourglassCursor.h"

#include <QAction>
#include <QMenu>
#include <QMessageBox>

namespace {

TLeaveEditPromptHook& promptHook()
{
    static TLeaveEditPromptHook hook;
    return hook;
}

TLeaveEditAnswer messageBox(QWidget* parent, const QString& text, const QString& caption)
{
    const auto answer =
        QMessageBox::warning(parent, caption, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Yes)
        return TLeaveEditAnswer::Yes;
    if (answer == QMessageBox::No)
        return TLeaveEditAnswer::No;
    return TLeaveEditAnswer::Cancel;
}

} // namespace

TLeaveEditPromptHook SetLeaveEditPromptHook(TLeaveEditPromptHook hook)
{
    std::swap(promptHook(), hook);
    return hook;
}

TLeaveEditAnswer AskLeaveEdit(QWidget* parent, const QString& text, const QString& caption)
{
    if (promptHook())
        return promptHook()(parent, text, caption);
    return messageBox(parent, text, caption);
}

// The edit commands are offered in the options menu; their toolbar buttons stay hidden.
void TfrmAgentFigure::buildEditCommands()
{
    actSaveToDB = new QAction(QStringLiteral("提交"), this);
    actSaveToDB->setObjectName(QStringLiteral("actSaveToDB"));
    auto idle = [this](const QString& name, const QString& caption) {
        auto* action = new QAction(caption, this);
        action->setObjectName(name);
        action->setEnabled(false); // no command behind it; on no menu or shown button
        return action;
    };
    actAdd = idle(QStringLiteral("actAdd"), QStringLiteral("增加"));
    actEdit = idle(QStringLiteral("actEdit"), QStringLiteral("编辑"));
    actDel = idle(QStringLiteral("actDel"), QStringLiteral("删除"));
    actDel->setShortcut(QKeySequence(Qt::Key_Delete));
    actImport = idle(QStringLiteral("actImport"), QStringLiteral("导入"));
    addActions({actSaveToDB, actAdd, actEdit, actDel, actImport});

    actEditMode->setCheckable(true);
    actEditMode->setVisible(FEditAllowed);
    connect(actEditMode, &QAction::triggered, this, &TfrmAgentFigure::tbtnEditModeClick);
    connect(actSaveToIni, &QAction::triggered, this, &TfrmAgentFigure::tbtnSaveToIniClick);
    connect(actSaveToDB, &QAction::triggered, this, &TfrmAgentFigure::actSaveToDBExecute);
    connect(actExportAllSeats, &QAction::triggered, this, &TfrmAgentFigure::tbtnExportAllSeatsClick);
    pmOptions->addSeparator()->setObjectName(QStringLiteral("NEdit"));
    pmOptions->addActions({actEditMode, actSaveToIni, actExportAllSeats});
    connect(pmOptions, &QMenu::aboutToShow, this, &TfrmAgentFigure::updateEditCommands);
    setCommandEnabled(actExportAllSeats, true);
    updateEditCommands();
}

void TfrmAgentFigure::actEditModeUpdate()
{
    const QString hint = FEditing ? QStringLiteral("退出编辑态") : QStringLiteral("进入编辑态");
    actEditMode->setToolTip(hint);
    actEditMode->setStatusTip(hint);
    actEditMode->setChecked(FEditing);
    setCommandEnabled(actEditMode, true);
}

void TfrmAgentFigure::actSaveToIniUpdate()
{
    for (QAction* action : {actSaveToIni, actAdd, actEdit, actDel})
        setCommandEnabled(action, FEditing);
    setCommandEnabled(actSaveToDB, FEditing);
}

void TfrmAgentFigure::updateEditCommands()
{
    actEditModeUpdate();
    actSaveToIniUpdate();
}

void TfrmAgentFigure::tbtnEditModeClick()
{
    if (FEditing && m_config && m_config->Changed) {
        const QString text =
            QStringLiteral("配置数据已经改变，不提交到数据库而退出编辑态将放弃所做的修改\r\n\r\n"
                           "是否提交到数据库？\r\n");
        switch (AskLeaveEdit(this, text, QStringLiteral("提示"))) {
        case TLeaveEditAnswer::Yes:
            actSaveToDB->trigger();
            break;
        case TLeaveEditAnswer::No:
            discardChanges();
            break;
        case TLeaveEditAnswer::Cancel:
            updateEditCommands(); // a checkable action has already flipped its mark
            return;
        }
        SetEditMode(false);
    } else {
        SetEditMode(!FEditing);
    }
    updateEditCommands();
}

void TfrmAgentFigure::discardChanges()
{
    bool loaded = false;
    {
        platform::HourglassCursor wait;
        loaded = m_config->LoadFromDB();
    }
    // Edit mode is left all the same; the supervisor learns why the map was not reloaded.
    if (!loaded && !m_config->LastError.isEmpty())
        ErrorDlg(m_config->LastError);
    if (FCurOfficeMap) {
        const AF_Office office = FCurOfficeMap->Office();
        FCurOfficeMap->LoadOffice(office);
    }
}

void TfrmAgentFigure::SetEditMode(bool editing)
{
    if (!m_config || !m_configDB)
        return;
    {
        platform::HourglassCursor wait;
        if (!m_configDB->RequestEditMode(FUserId, editing)) {
            ErrorDlg(QStringLiteral("切换编辑态失败，") + m_config->LastError);
            return;
        }
    }
    FEditing = editing;
    ApplyEditMode();
    updateEditCommands();
}

void TfrmAgentFigure::tbtnSaveToIniClick()
{
    if (!FEditing || !m_config || !m_config->Modified)
        return;
    bool saved = false;
    {
        platform::HourglassCursor wait;
        saved = m_config->SaveToIni();
    }
    if (!saved)
        ErrorDlg(m_config->LastError); // the old file stays whole
}

// The store has no write to the database: submitting keeps the changes in the local file, which
// then carries the newer version and is read at the next start.
void TfrmAgentFigure::actSaveToDBExecute()
{
    if (!FEditing || !m_config || !m_config->Changed)
        return;
    if (m_config->Modified)
        tbtnSaveToIniClick();
}

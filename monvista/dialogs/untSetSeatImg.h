#pragma once
// TfrmSetRoleImage ("设置角色图像"): assigns one of the role pictures to each staff role. The grid
// lists the roles (row r holds role r; the grid's header carries the titles); choosing a picture
// cell opens the picture combo over it. Edits go to a working copy of the role-picture map, which
// reaches the caller's map only on "确定".
//
// SaveRoleImages stores a role-picture map in EVALUAT_ROLEIMAGE as one batch through the host.

#include "host/orvclient/OrvBackend.h"
#include "platform/core/NameValueList.h"

#include <QDialog>
#include <QList>
#include <QPixmap>

class QComboBox;
class QPushButton;
class QTableWidget;
class TOrvClient;

class TfrmSetRoleImage final : public QDialog
{
    Q_OBJECT

public:
    static constexpr int PictureColumn = 1;

    explicit TfrmSetRoleImage(QWidget* parent = nullptr);

    // roles: role ID -> role name; rolePictures: role ID -> picture index; pictures by index. None is
    // owned. Shows the dialog modally; true when the user confirmed (rolePictures then holds the
    // edits). Returns false at once when an argument is missing.
    bool Execute(const platform::NameValueList* roles, platform::NameValueList* rolePictures,
                 const QList<QPixmap>* pictures);

    // The picture index the working map holds for a grid row; -1 when none or not a number.
    int PictureIndexOfRow(int row) const;
    const platform::NameValueList& WorkingMap() const { return m_work; }
    const QList<QPixmap>* Pictures() const { return m_pictures; }

    void sg1SelectCell(int row, int column);
    void cmbCloseUp();
    void btnOKClick();

    QTableWidget* sg = nullptr;
    QComboBox* cmb = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    QString roleIdOfRow(int row) const;

    const platform::NameValueList* m_roles = nullptr;
    platform::NameValueList* m_rolePictures = nullptr;
    const QList<QPixmap>* m_pictures = nullptr;
    platform::NameValueList m_work{platform::kNameValueSeparator};
    bool m_confirmed = false;
};

// The batch that replaces the stored role pictures: one delete of every row, then one insert per
// entry in list order, the role ID and picture index bound as text.
QList<host::SqlStatement> RoleImageStatements(const platform::NameValueList& rolePictures);
// Sends that batch; the host's answer is passed on.
bool SaveRoleImages(TOrvClient* client, const platform::NameValueList& rolePictures);

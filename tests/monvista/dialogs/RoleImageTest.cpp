/*
 * Runs the role picture dialog modally and checks that a choice stays in its working map until the
 * OK button copies it to the caller's map. The fixture owns the role list, the picture map and the
 * pictures, and passes their addresses to Execute. Test code runs from a timer inside the dialog's
 * event loop and has to close the dialog itself, or Execute does not return. The last test opens
 * no dialog: a fake backend captures the statements that SaveRoleImages sends for a map.
 */
#include "monvista/dialogs/untSetSeatImg.h"

#include "host/orvclient/Untorvclientctrl.h"
#include "tests/support/FakeOrvBackend.h"

#include <QComboBox>
#include <QImage>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using platform::NameValueList;

QString pair(const QString& name, const QString& value)
{
    // Joins with the list's own separator, so the result can be compared with an entry of lines().
    return name + platform::kNameValueSeparator + value;
}

QPixmap solid(QColor colour)
{
    // One flat colour makes a picture recognisable from a single sampled pixel.
    QPixmap p(16, 16);
    p.fill(colour);
    return p;
}

class RoleImageTest : public ::testing::Test
{
protected:
    RoleImageTest()
    {
        // Role 11 has a usable picture number, 12 has text that is no number and 13 has no entry,
        // so rows 0, 1 and 2 cover the three states a role can be in.
        m_roles.addPair(QStringLiteral("11"), QStringLiteral("班长"));
        m_roles.addPair(QStringLiteral("12"), QStringLiteral("质检员"));
        m_roles.addPair(QStringLiteral("13"), QStringLiteral("话务员"));
        m_pictures.addPair(QStringLiteral("11"), QStringLiteral("0"));
        m_pictures.addPair(QStringLiteral("12"), QStringLiteral("x"));
        m_images = {solid(Qt::red), solid(Qt::green), solid(Qt::magenta)};
    }

    // Runs Execute with f inside the modal dialog.
    template <typename F>
    bool execute(F f)
    {
        bool ran = false;
        // Execute blocks, so f is queued first and fires once the dialog's event loop runs. If
        // Execute returned without entering the loop, ran would still be false and the check below
        // would fail.
        QTimer::singleShot(0, &m_dialog, [&] {
            ran = true;
            f();
        });
        const bool confirmed = m_dialog.Execute(&m_roles, &m_pictures, &m_images);
        EXPECT_TRUE(ran);
        return confirmed;
    }

    // Picks a picture for a grid row as the user does: select the cell, choose in the combo.
    void choose(int row, int picture)
    {
        // Making a picture cell current is what brings up the combo. Setting the index in code
        // does not close the editor, so cmbCloseUp is called by hand to store the choice and hide
        // the combo.
        m_dialog.sg->setCurrentCell(row, TfrmSetRoleImage::PictureColumn);
        ASSERT_TRUE(m_dialog.cmb->isVisible());
        m_dialog.cmb->hidePopup();
        m_dialog.cmb->setCurrentIndex(picture);
        m_dialog.cmbCloseUp();
        EXPECT_FALSE(m_dialog.cmb->isVisible());
    }

    // The dialog is declared last and so destroyed first, while the lists whose addresses it was
    // given still exist.
    NameValueList m_roles;
    NameValueList m_pictures;
    QList<QPixmap> m_images;
    TfrmSetRoleImage m_dialog;
};

TEST_F(RoleImageTest, MissingArgumentReturnsFalseWithoutShowing)
{
    bool shown = false;
    // The timer cannot fire during the three calls unless one of them enters an event loop. In
    // that case it records the visible dialog and rejects it, so the test fails instead of
    // hanging.
    QTimer::singleShot(0, &m_dialog, [&] {
        shown = m_dialog.isVisible();
        m_dialog.reject();
    });
    EXPECT_FALSE(m_dialog.Execute(nullptr, &m_pictures, &m_images));
    EXPECT_FALSE(m_dialog.Execute(&m_roles, nullptr, &m_images));
    EXPECT_FALSE(m_dialog.Execute(&m_roles, &m_pictures, nullptr));
    // Lets the queued timer run now, outside any modal loop, where it should find the dialog
    // hidden.
    QCoreApplication::processEvents();
    EXPECT_FALSE(shown);
}

TEST_F(RoleImageTest, FillsOneRowPerRoleAndThePictureCombo)
{
    execute([this] {
        ASSERT_EQ(m_dialog.sg->rowCount(), 3);
        EXPECT_EQ(m_dialog.sg->horizontalHeaderItem(0)->text(), QStringLiteral("角色"));
        EXPECT_EQ(m_dialog.sg->horizontalHeaderItem(1)->text(), QStringLiteral("图像"));
        EXPECT_EQ(m_dialog.sg->item(1, 0)->text(), QStringLiteral("质检员"));
        ASSERT_EQ(m_dialog.cmb->count(), 3);
        // Combo items are labelled with their zero-based picture index, the same number the map
        // stores.
        EXPECT_EQ(m_dialog.cmb->itemText(2), QStringLiteral("2"));
        EXPECT_FALSE(m_dialog.cmb->isVisible()) << "hidden until a picture cell is chosen";
        // A number, a non-number, no entry.
        EXPECT_EQ(m_dialog.PictureIndexOfRow(0), 0);
        EXPECT_EQ(m_dialog.PictureIndexOfRow(1), -1);
        EXPECT_EQ(m_dialog.PictureIndexOfRow(2), -1);
        m_dialog.reject();
    });
}

TEST_F(RoleImageTest, PictureCellsDrawTheRolesPictureOnly)
{
    execute([this] {
        m_dialog.sg->setCurrentCell(0, 0); // keep the combo closed
        // The viewport is grabbed because visualRect gives viewport coordinates, so both share one
        // origin without the header. The sample lies 4 pixels inside the cell, clear of its
        // border.
        const QImage grid = m_dialog.sg->viewport()->grab().toImage();
        const auto topLeft = [&](int row) {
            const QRect r = m_dialog.sg->visualRect(m_dialog.sg->model()->index(row, 1));
            return grid.pixelColor(r.topLeft() + QPoint(4, 4));
        };
        EXPECT_EQ(topLeft(0), QColor(Qt::red));
        // Rows 1 and 2 have no valid index and show plain background. Its colour depends on the
        // style, so only the absence of red is checked.
        EXPECT_NE(topLeft(1), QColor(Qt::red));
        EXPECT_NE(topLeft(2), QColor(Qt::red));
        m_dialog.reject();
    });
}

TEST_F(RoleImageTest, ChoiceForARoleWithoutEntryAddsOneLineThatOkCarriesOver)
{
    const QStringList before = m_pictures.lines();
    const bool confirmed = execute([this, &before] {
        // Row 2 is role 13, which has no entry, so the working map grows from 2 lines to 3 and the
        // new line comes last.
        choose(2, 2);
        EXPECT_EQ(m_dialog.WorkingMap().count(), before.size() + 1);
        EXPECT_EQ(m_dialog.WorkingMap().lines().last(), pair(QStringLiteral("13"), QStringLiteral("2")));
        EXPECT_EQ(m_pictures.lines(), before) << "not before 确定";
        m_dialog.btnOK->click();
    });
    EXPECT_TRUE(confirmed);
    // The old lines keep their order and text, even the non-number of role 12.
    EXPECT_EQ(m_pictures.lines(), before + QStringList{pair(QStringLiteral("13"), QStringLiteral("2"))});
}

TEST_F(RoleImageTest, ChoiceReplacesAnExistingValue)
{
    execute([this] {
        m_dialog.sg->setCurrentCell(0, TfrmSetRoleImage::PictureColumn);
        EXPECT_EQ(m_dialog.cmb->currentIndex(), 0) << "preselects the current picture";
        m_dialog.sg->setCurrentCell(1, TfrmSetRoleImage::PictureColumn);
        EXPECT_EQ(m_dialog.cmb->currentIndex(), -1) << "a non-number preselects nothing";
        // Only the popup list closes here. The combo stays visible over the cell, which choose
        // checks after selecting the same cell again.
        m_dialog.cmb->hidePopup();
        choose(1, 1);
        m_dialog.btnOK->click();
    });
    // The count stays at 2 because the value of role 12 is replaced in place, from "x" to "1".
    EXPECT_EQ(m_pictures.count(), 2);
    EXPECT_EQ(m_pictures.value(QStringLiteral("12")), QStringLiteral("1"));
}

TEST_F(RoleImageTest, CancelAndEscapeLeaveTheMapUnchanged)
{
    const QStringList before = m_pictures.lines();
    EXPECT_FALSE(execute([this] {
        // This choice would add a line for role 13, and the one in the second run would change
        // role 11 from 0 to 2, so both kinds of edit are dropped.
        choose(2, 1);
        m_dialog.btnCancel->click();
    }));
    EXPECT_FALSE(execute([this] {
        choose(0, 2);
        QTest::keyClick(&m_dialog, Qt::Key_Escape);
    }));
    EXPECT_EQ(m_pictures.lines(), before);
}

TEST_F(RoleImageTest, StoreBatchBindsEveryValue)
{
    NameValueList map;
    map.addPair(QStringLiteral("7"), QStringLiteral("2"));
    // The quote and the SQL text in this name must arrive unchanged as a bound value, while the
    // statement text stays the same as for the plain name.
    map.addPair(QStringLiteral("8'; DELETE FROM T_PM_ROLE; --"), QStringLiteral("0"));
    testsupport::ScopedFakeOrvBackend backend;
    QList<host::SqlStatement> sent;
    EXPECT_CALL(*backend, commonMultiSql(QString("ORVSC_SELFSQL"), ::testing::_, true))
        .WillOnce([&](const QString&, const QList<host::SqlStatement>& batch, bool) {
            // The batch is a reference to the caller's list, so it is copied for the checks after
            // the call.
            sent = batch;
            return true;
        });
    TOrvClient client;
    EXPECT_TRUE(SaveRoleImages(&client, map));

    // One DELETE and one INSERT for each of the two entries. The DELETE has to come first, or it
    // would remove the rows just written.
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[0].sql, QStringLiteral("DELETE FROM EVALUAT_ROLEIMAGE"));
    EXPECT_TRUE(sent[0].params.isEmpty());
    for (int i = 1; i <= 2; ++i) {
        EXPECT_EQ(sent[i].sql,
                  QStringLiteral("INSERT INTO EVALUAT_ROLEIMAGE (ROLEID,IMAGENAME) VALUES (?,?)"));
        // Statement 0 is the DELETE, so statement i carries map entry i - 1.
        EXPECT_EQ(sent[i].params, (QVariantList{map.nameAt(i - 1), map.valueAt(i - 1)}));
    }
    // Without a client the save reports failure. A second batch would also break the WillOnce
    // expectation above.
    EXPECT_FALSE(SaveRoleImages(nullptr, map));
}

} // namespace

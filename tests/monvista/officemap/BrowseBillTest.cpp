// "相关工单" of the office map: the base serial number of the current call looked up in the database,
// the work-order page opened with its parameters in the one browser window of the process.

#include "OfficeMapFixture.h"

#include "host/orvclient/Untorvclientctrl.h"
#include "monvista/config/UnitConfigDB.h"
#include "monvista/host/MonvistaContext.h"
#include "monvista/officemap/untBrowseBill.h"
#include "platform/widgets/WindowHandle.h"
#include "sim/db/SimWorkOrderPage.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/FakeOrvBackend.h"
#include "tests/support/TempProgramDir.h"

#include <QAction>
#include <QFile>
#include <QTest>

#include <gmock/gmock.h>

namespace {

using ::testing::_;

// Fixture whose fake backend answers from the serial strings below. They are read at the time of
// each call, so a test can change them after SetUp and before it triggers the action. Statements
// sent to the database are kept in m_queries for checking.
class BrowseBillTest : public OfficeMapTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        OfficeMapTest::SetUp();
        store.ConfigDB = &m_db;
        m_client = std::make_unique<TOrvClient>();
        context->setOrvClient(m_client.get());
        // Returns true even when m_callSerial is empty, so an empty serial number stands for "no
        // call" and not for a failed request.
        ON_CALL(*m_backend, getCallingInfo(_)).WillByDefault([this](TCallingInfo& info) {
            info.setSerialNo(m_callSerial);
            return true;
        });
        // The pair table as the database holds it: the new serial number bound, never pasted.
        ON_CALL(*m_backend, openBySql(_, _, _, _))
            .WillByDefault([this](const QString&, const QString& sql, const QVariantList& params,
                                  platform::DataPacket& out) {
                m_queries.append({sql, params});
                out = platform::DataPacket{};
                out.fieldNames = {QStringLiteral("BASESERIALNO")};
                // Only the paired serial gets a row. For another serial the query still succeeds
                // with an empty result, which keeps "no pair found" apart from a database error.
                // value(0) yields an empty variant if nothing was bound, so the comparison never
                // reads past the list.
                if (params.value(0).toString() == m_pairedSerial)
                    out.rows.append(QVariantList{m_baseSerial});
                return true;
            });
    }
    void TearDown() override
    {
        // The context belongs to the base fixture and outlives m_client, so the raw pointer is
        // taken out before the client is destroyed with this object's members.
        context->setOrvClient(nullptr);
        OfficeMapTest::TearDown();
    }

    void seedPage() { ASSERT_TRUE(sim::writeWorkOrderPage(m_dir.path(), nullptr)); }
    void showBill() { map->findChild<QAction*>(QStringLiteral("NCurBill_old"))->trigger(); }
    bool browserShown() const { return frmBrowseBill() && frmBrowseBill()->isVisible(); }

    TempProgramDir m_dir;
    testsupport::ScopedFakeOrvBackend m_backend;
    testsupport::ScopedDialogRecorder m_dialogs;
    std::unique_ptr<TOrvClient> m_client;
    TConfigDB m_db{context.get()};
    QString m_callSerial = QStringLiteral("202603101000000042");
    // Initialised as a copy of m_callSerial, so it must stay declared after it. By default the
    // call is therefore paired; changing just one of the two strings breaks the pair.
    QString m_pairedSerial = m_callSerial;
    QString m_baseSerial = QStringLiteral("12");
    QList<std::pair<QString, QVariantList>> m_queries;
};

// A tilde separates the parameters, so one inside the serial number has to become %7E, although
// ordinary URL encoding leaves it alone. In the third case "~CanEdit=0" turns into
// "%7ECanEdit%3D0" and stays part of SerialNo. Letters, digits, '-', '_' and '.' pass unchanged,
// and an empty serial still gives all four parameters.
TEST(BrowseBillParams, SerialNumberIsEncodedSoItCannotAddParameters)
{
    struct Case
    {
        const char* base;
        const char* params;
    };
    const Case cases[] = {
        {"12", "~SerialNo=12~ServiceClassID=~IsFinished=0~CanEdit=1"},
        {"20260301093000A-7_x.y", "~SerialNo=20260301093000A-7_x.y~ServiceClassID=~IsFinished=0~CanEdit=1"},
        {"1'2\"~CanEdit=0<b>&",
         "~SerialNo=1%272%22%7ECanEdit%3D0%3Cb%3E%26~ServiceClassID=~IsFinished=0~CanEdit=1"},
        {"", "~SerialNo=~ServiceClassID=~IsFinished=0~CanEdit=1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BillParams(QString::fromUtf8(c.base)), QString::fromUtf8(c.params)) << c.base;
}

TEST_F(BrowseBillTest, PairedCallOpensThePageWithItsParameters)
{
    seedPage();
    EXPECT_TRUE(map->findChild<QAction*>(QStringLiteral("NCurBill_old"))->isEnabled());
    showBill();
    EXPECT_TRUE(m_dialogs->entries().isEmpty()) << m_dialogs->texts().join(u'|').toStdString();
    ASSERT_TRUE(browserShown());
    TfrmBrowseBill* browser = frmBrowseBill();
    EXPECT_EQ(browser->windowTitle(), QStringLiteral("流水号【12】相关工单："));
    EXPECT_EQ(browser->size(), QSize(930, 500));
    // The parameters follow a '#', so they form the fragment of the location and not part of the
    // file path.
    EXPECT_EQ(browser->WebBrowser()->LocationURL(),
              BillPagePath() + QStringLiteral("#~SerialNo=12~ServiceClassID=~IsFinished=0~CanEdit=1"));
    const QMap<QString, QString> shown{
        {"SerialNo", "12"}, {"ServiceClassID", ""}, {"IsFinished", "0"}, {"CanEdit", "1"}};
    EXPECT_EQ(browser->WebBrowser()->Params(), shown);
    const QString text = browser->WebBrowser()->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("工单明细质检"))) << text.toStdString();
    // Doubled braces mark the placeholders of the page, so one left in the text would mean a
    // parameter was not filled in.
    EXPECT_FALSE(text.contains(QStringLiteral("{{"))) << text.toStdString();
    ASSERT_EQ(m_queries.size(), 1);
    // The lookup binds the serial number of the call (m_callSerial), while the title and the page
    // show the base serial "12" that the lookup returned.
    EXPECT_EQ(m_queries[0].second, QVariantList{m_callSerial});
}

// Both cases end in the same message but by different routes: the unpaired call runs one query
// that returns no row, and the empty serial is answered without a query. Two messages against one
// recorded query show the difference.
TEST_F(BrowseBillTest, NoSerialOrNoPairShowsNoBillAndNoWindow)
{
    seedPage();
    m_pairedSerial = QStringLiteral("someone else's call");
    showBill(); // a call without a pair
    m_callSerial.clear();
    showBill(); // no call at all: nothing to look up
    EXPECT_EQ(m_dialogs->texts(), QStringList({"没有相关的工单", "没有相关的工单"}));
    EXPECT_EQ(m_queries.size(), 1);
    EXPECT_FALSE(browserShown());
}

TEST_F(BrowseBillTest, QuotedSerialsReachSqlBoundAndThePageEscaped)
{
    seedPage();
    m_callSerial = m_pairedSerial = QStringLiteral("1' or '1'='1");
    m_baseSerial = QStringLiteral("7'\"~CanEdit=0<b>x</b>");
    showBill();
    ASSERT_EQ(m_queries.size(), 1);
    // The quotes in the serial would change the statement if it were pasted into the text, so the
    // text must not contain it and the bound value must equal it unaltered.
    EXPECT_FALSE(m_queries[0].first.contains(m_callSerial)) << m_queries[0].first.toStdString();
    EXPECT_EQ(m_queries[0].second, QVariantList{m_callSerial});
    ASSERT_TRUE(browserShown());
    const TWebBrowser* page = frmBrowseBill()->WebBrowser();
    // Params() gives the decoded value, so the base serial comes back exactly as stored after
    // being encoded for the location.
    EXPECT_EQ(page->Params().value("SerialNo"), m_baseSerial);
    EXPECT_EQ(page->Params().value("CanEdit"), QStringLiteral("1")); // not overridden by the serial
    EXPECT_EQ(page->Params().size(), 4);
    // Shown as text, not taken as markup.
    EXPECT_TRUE(page->toPlainText().contains(m_baseSerial)) << page->toPlainText().toStdString();
}

// The default serials are paired, so the lookup succeeds and the absent page file is the only
// reason to stop. The message must name the full path and belong to the map window, and the map
// must be left with its updates enabled.
TEST_F(BrowseBillTest, MissingPageIsNamedInTheMessage)
{
    showBill(); // nothing seeded
    ASSERT_EQ(m_dialogs->entries().size(), 1);
    const auto entry = m_dialogs->entries().first();
    EXPECT_EQ(entry.kind, testsupport::DialogRecorder::Kind::Info);
    EXPECT_EQ(entry.text, QStringLiteral("文件【") + m_dir.path() +
                              QStringLiteral("SHOULI/综合查询/工单明细质检.htm】不存在"));
    EXPECT_EQ(entry.owner, qintptr(platform::handleOf(map.get())));
    EXPECT_FALSE(browserShown());
    EXPECT_TRUE(map->updatesEnabled());
}

TEST_F(BrowseBillTest, NothingHappensWithoutTheConfigDatabaseOrTheClient)
{
    seedPage();
    store.ConfigDB = nullptr;
    showBill();
    // The database is put back before the client is removed, so the second trigger tests the
    // missing client alone.
    store.ConfigDB = &m_db;
    context->setOrvClient(nullptr);
    showBill();
    EXPECT_TRUE(m_dialogs->entries().isEmpty());
    EXPECT_TRUE(m_queries.isEmpty());
    EXPECT_FALSE(browserShown());
}

TEST_F(BrowseBillTest, OneWindowPerProcessReusedAndFreedWithAnOfficeMap)
{
    seedPage();
    TfrmBrowseBill* created = frmBrowseBill();
    ASSERT_NE(created, nullptr); // created with the first office map
    showBill();
    m_baseSerial = QStringLiteral("34");
    showBill();
    EXPECT_EQ(frmBrowseBill(), created);
    EXPECT_EQ(created->windowTitle(), QStringLiteral("流水号【34】相关工单："));
    EXPECT_EQ(created->WebBrowser()->Params().value("SerialNo"), QStringLiteral("34"));
    EXPECT_EQ(QApplication::topLevelWidgets().count(created), 1);

    created->activateWindow();
    // The key goes to the page view, which holds the content, and must still close the window
    // around it. Closing only hides the window: the same object is queried on the next line.
    QTest::keyClick(created->WebBrowser(), Qt::Key_Escape);
    EXPECT_FALSE(created->isVisible());

    // Destroying the map also frees the browser window, so the pointer in created must not be used
    // from here on.
    map.reset();
    EXPECT_EQ(frmBrowseBill(), nullptr);
    map = std::make_unique<TfrmOfficeMap>(nullptr, context.get());
    EXPECT_NE(frmBrowseBill(), nullptr);
}

TEST_F(BrowseBillTest, ViewOpensLocalFilesOnly)
{
    seedPage();
    TWebBrowser view;
    // The refused address comes with a parameter string, and Params() must stay empty all the
    // same: a failed Navigate leaves nothing behind.
    EXPECT_FALSE(view.Navigate(QStringLiteral("http://127.0.0.1:9/page.htm"), QStringLiteral("~SerialNo=1")));
    EXPECT_TRUE(view.Params().isEmpty());
    EXPECT_TRUE(view.toPlainText().isEmpty());
    // A local page opened without parameters is accepted, and its placeholders must still not show
    // up in the text.
    EXPECT_TRUE(view.Navigate(QUrl::fromLocalFile(BillPagePath()).toString()));
    EXPECT_TRUE(view.Params().isEmpty());
    EXPECT_FALSE(view.toPlainText().contains(QStringLiteral("{{")));
}

} // namespace

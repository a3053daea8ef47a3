#pragma once
// The real monitor window on a scripted host: a temporary program directory holding a seat-map
// cache (two centres, three sites), a fake backend that knows the supervisor and the agents, and
// recorded dialogs.

#include "host/orvclient/Untorvclientctrl.h"
#include "monvista/host/MonvistaContext.h"
#include "monvista/mainwindow/UnitAgentFigure.h"
#include "platform/core/IniFile.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/FakeOrvBackend.h"
#include "tests/support/TempProgramDir.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

// The office is the site's position from 1 to 3, not always its ID: 3 means the second centre's
// site, whatever ID m_thirdOfficeId gives it.
struct SeatDef
{
    quint16 office;
    const char* ip;
    int x;
    int y;
};

class MonitorTest : public ::testing::Test
{
protected:
    MonitorTest()
    {
        using ::testing::_;
        using ::testing::Return;
        ON_CALL(*m_backend, getWorkerNo()).WillByDefault(Return(QStringLiteral("9001")));
        ON_CALL(*m_backend, getIsSignin()).WillByDefault(Return(true));
        ON_CALL(*m_backend, getSysParam(QString("QC"), QString("6")))
            .WillByDefault(Return(QStringLiteral("Y")));
        ON_CALL(*m_backend, queryTotalAgentAbstract(_))
            .WillByDefault([this](std::vector<TDBCCC_AGENT_ABSTRACT>& out) {
                for (quint16 no : m_agents) {
                    TDBCCC_AGENT_ABSTRACT a;
                    a.setWorkNo(no);
                    out.push_back(a);
                }
                return !m_agents.isEmpty();
            });
        writeSeatMap();
        m_client = std::make_unique<TOrvClient>();
        m_context->setOrvClient(m_client.get());
    }
    ~MonitorTest() override
    {
        closeWindow();
        m_context->setOrvClient(nullptr);
    }

    // Plain processEvents() leaves deleteLater() requests waiting here, so they are sent
    // explicitly; repeated rounds catch deletions requested by the events just handled.
    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }

    // Starts the window as the bridge does; use type "1" monitors every agent without a permission list.
    TfrmAgentFigure* open(const QString& useType = QStringLiteral("1"))
    {
        if (!m_context->orvClient())
            m_context->setOrvClient(m_client.get());
        m_window = new TfrmAgentFigure(nullptr, m_context);
        m_context->setMonitorWindow(m_window);
        m_window->sUseType = useType;
        m_window->InitMonitor();
        if (m_window)
            m_window->resize(800, 600);
        return m_window;
    }
    void closeWindow()
    {
        if (m_window)
            m_window->close();
        settle();
        if (m_window)
            delete m_window.data();
    }

    // The default argument suits most tests. A test that changes m_thirdOfficeId has to call this
    // again before open(), since the constructor has already written the cache with ID 3.
    void writeSeatMap(const QList<SeatDef>& seats = defaultSeats())
    {
        platform::IniFile ini;
        ini.writeInteger("VERSION", "VERSION", 3);
        ini.writeString("DisType", "VALUES", "0");
        ini.writeInteger("CITY_DEFINES", "NUM", 2);
        const QStringList cities = {QStringLiteral("中心A"), QStringLiteral("中心B")};
        for (int c = 1; c <= 2; ++c) {
            ini.writeInteger(QString("CITY_%1").arg(c), "CITY_ID", c);
            ini.writeString(QString("CITY_%1").arg(c), "NAME", cities[c - 1]);
        }
        const struct
        {
            int city;
            int id;
            const char16_t* name;
        } offices[] = {{1, 1, u"场所A1"}, {1, 2, u"场所A2"}, {2, m_thirdOfficeId, u"场所B1"}};
        int perCity[3] = {0, 0, 0};
        for (const auto& o : offices) {
            // Sites are numbered from 1 within their city, independent of their ID: the second
            // site of city 1 goes to CITY_1_OFFICE_2, and the only site of city 2 to
            // CITY_2_OFFICE_1.
            const QString section = QString("CITY_%1_OFFICE_%2").arg(o.city).arg(++perCity[o.city]);
            ini.writeInteger(section, "OFFICE_ID", o.id);
            ini.writeInteger(section, "CITY_ID", o.city);
            ini.writeString(section, "NAME", QString::fromUtf16(o.name));
            // Rewritten for each site, so the value that remains is the city's final count.
            ini.writeInteger(QString("CITY_%1_OFFICE").arg(o.city), "NUM", perCity[o.city]);
        }
        int perOffice[4] = {0, 0, 0, 0};
        for (const SeatDef& s : seats) {
            // Only the written ID is replaced; the counter below still uses the position. With
            // m_thirdOfficeId at 150, the first seat of site 3 goes to OFFICE_150_SEAT_1 and
            // perOffice[3] becomes 1, so the index stays inside the array.
            const int id = s.office == 3 ? m_thirdOfficeId : s.office;
            const QString section = QString("OFFICE_%1_SEAT_%2").arg(id).arg(++perOffice[s.office]);
            ini.writeInteger(section, "OFFICE_ID", id);
            ini.writeString(section, "SEAT_IP", QString::fromLatin1(s.ip));
            ini.writeInteger(section, "POS_X", s.x);
            ini.writeInteger(section, "POS_Y", s.y);
            ini.writeInteger(QString("OFFICE_%1_SEAT").arg(id), "NUM", perOffice[s.office]);
        }
        ASSERT_TRUE(ini.save(m_dir.file("CFG/AgentFigure.ini")));
    }
    static QList<SeatDef> defaultSeats()
    {
        return {{1, "10.0.0.1", 40, 40},
                {1, "10.0.0.2", 120, 40},
                {2, "10.0.0.3", 40, 40},
                {3, "10.0.0.4", 40, 40}};
    }

    void writeOptions(const QString& text)
    {
        platform::IniFile ini;
        ini.loadFromData(QByteArray(QByteArray("\xEF\xBB\xBF") + text.toUtf8())); // UTF-8 with its mark
        ASSERT_TRUE(ini.save(m_dir.file("CFG/AgentFigureOptions.ini")));
    }
    platform::IniFile readOptions() const
    {
        platform::IniFile ini;
        ini.load(m_dir.file("CFG/AgentFigureOptions.ini"));
        return ini;
    }

    // The site combo's choice as the user makes it, and the second the window waits.
    void chooseOffice(int index)
    {
        // Setting the index does not emit activated(), which Qt sends only for a choice by the
        // user, so the signal is emitted by hand afterwards.
        m_window->cbOffices->setCurrentIndex(index);
        m_window->cbOffices->activated(index);
    }
    void chooseCity(int index)
    {
        m_window->cbCitys->setCurrentIndex(index);
        m_window->cbCitys->activated(index);
    }
    void elapseDelay()
    {
        ASSERT_TRUE(m_window->TimerDelayChange->isActive());
        EXPECT_EQ(m_window->TimerDelayChange->interval(), 1000);
        // Calls the timer's handler directly instead of waiting out the second; the checks above
        // make sure the delay was really running.
        m_window->TimerDelayChangeTimer();
    }
    QList<quint16> visibleOffices() const
    {
        QList<quint16> ids;
        // Reports IDs in ascending order and sees none above 200. isHidden() is used because
        // isVisible() would be false for all maps as long as the window itself is not shown.
        for (quint16 id = 0; id <= 200; ++id)
            if (TfrmOfficeMap* map = m_window->OfficeMap(id); map && !map->isHidden())
                ids.append(id);
        return ids;
    }

    TempProgramDir m_dir;
    testsupport::ScopedFakeOrvBackend m_backend;
    testsupport::ScopedDialogRecorder m_dialogs;
    const std::shared_ptr<host::MonvistaContext> m_context = std::make_shared<host::MonvistaContext>();
    std::unique_ptr<TOrvClient> m_client;
    QPointer<TfrmAgentFigure> m_window;
    QList<quint16> m_agents = {1002, 1001};
    int m_thirdOfficeId = 3; // the site of the second centre
};

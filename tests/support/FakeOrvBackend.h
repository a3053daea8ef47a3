/*
 * Stands in for the host's backend so that a test decides what each operation returns. The scope
 * guard builds a mock, hands it to the host as the current backend and gives the test access to
 * the same object. Host code then calls the mock through the OrvBackend interface, while the test
 * sets actions and expectations through the guard. Expectations should be set before the code
 * under test makes the calls.
 */
#pragma once
// A scripted OrvBackend: every operation is a gmock method; unscripted calls fail quietly.

#include "host/orvclient/OrvBackend.h"

#include <gmock/gmock.h>

namespace testsupport {

// Without an action gmock returns the default value of the return type: false, 0 or an empty
// QString. Reference parameters keep what the caller put in them, so a test that wants data back
// must set both the output and the result.
class FakeOrvBackend : public host::OrvBackend
{
public:
    MOCK_METHOD(bool, openBySql, (const QString&, const QString&, const QVariantList&, platform::DataPacket&),
                (override));
    MOCK_METHOD(bool, openByServerFlag, (const QString&, const QString&, platform::DataPacket&), (override));
    MOCK_METHOD(bool, commonMultiSql, (const QString&, const QList<host::SqlStatement>&, bool), (override));
    MOCK_METHOD(bool, storeProcedure, (const QString&, const QString&, QVariant&), (override));
    MOCK_METHOD(bool, callDll, (const QString&, const QVariant&, QVariant&, bool), (override));
    MOCK_METHOD(QString, getSysParam, (const QString&, const QString&), (override));
    MOCK_METHOD(bool, getPublicData, (const QString&, platform::DataPacket&), (override));
    // To report an enabled component, for example, combine SetArgReferee<1>(true) with
    // Return(true) in DoAll; the index counts parameters from 0.
    MOCK_METHOD(bool, queryComponentEnable, (const QString&, bool&), (override));
    MOCK_METHOD(bool, queryAgentStatusEx2, (const QList<quint16>&, std::vector<TAgentStatusRec>&),
                (override));
    MOCK_METHOD(QString, queryAgentIPAddress, (int), (override));
    MOCK_METHOD(bool, querySysStatus, (TDBCCC_SYSTEM_INFO&), (override));
    MOCK_METHOD(bool, queryCallStatisticsInfo, (TDBCCC_CALL_STATIC_INFO&), (override));
    MOCK_METHOD(bool, queryAcdIds, (QList<int>&), (override));
    MOCK_METHOD(bool, querySkillQueueStat, (int, QByteArray&), (override));
    MOCK_METHOD(bool, querySkillInfo, (int, TSkillInfoEx&), (override));
    MOCK_METHOD(bool, queryTotalAgentAbstract, (std::vector<TDBCCC_AGENT_ABSTRACT>&), (override));
    MOCK_METHOD(bool, getIsSignin, (), (override));
    MOCK_METHOD(bool, getIsTalking, (), (override));
    MOCK_METHOD(QString, getWorkerNo, (), (override));
    MOCK_METHOD(qint32, getCallType, (), (override));
    MOCK_METHOD(bool, getCallingInfo, (TCallingInfo&), (override));
    MOCK_METHOD(bool, monitorPhone, (int), (override));
    MOCK_METHOD(bool, monitorScreen, (int), (override));
    MOCK_METHOD(bool, orvscSendMsg, (int, const QString&), (override));
    MOCK_METHOD(bool, beListen, (const QString&), (override));
    MOCK_METHOD(bool, doCcsForceFree, (const QString&), (override));
    MOCK_METHOD(bool, doCcsForceBusy, (const QString&), (override));
    MOCK_METHOD(bool, doCcsForceOut, (const QString&), (override));
    MOCK_METHOD(qint16, callInnerEx, (const QString&), (override));
    MOCK_METHOD(bool, doCcsPhoneInsert, (), (override));
    MOCK_METHOD(bool, doCcsForceGetPhone, (), (override));
    MOCK_METHOD(bool, releaseCall, (), (override));
    MOCK_METHOD(bool, staffDoCcsPhoneRelease, (), (override));
    MOCK_METHOD(bool, sendCcsMessage, (int, const QByteArray&), (override));
    MOCK_METHOD(void, addToWndList, (platform::WindowHandle), (override));
    MOCK_METHOD(void, removeFromWndList, (platform::WindowHandle), (override));
    MOCK_METHOD(void, writeLog, (const QString&, const QString&), (override));
};

using NiceFakeOrvBackend = ::testing::NiceMock<FakeOrvBackend>;

// Installs a fresh backend for the lifetime of the object and removes it afterwards.
class ScopedFakeOrvBackend final
{
public:
    // NiceMock keeps calls without an expectation from printing warnings; calls that break an
    // EXPECT_CALL are still reported.
    ScopedFakeOrvBackend() : m_backend(std::make_shared<NiceFakeOrvBackend>())
    {
        host::setOrvBackend(m_backend);
    }
    // Leaves no backend installed rather than an earlier one, so guards of this kind must not be
    // nested. gmock checks expectations when the mock is destroyed, so another holder of the
    // shared pointer delays that check.
    ~ScopedFakeOrvBackend() { host::setOrvBackend(nullptr); }
    // Gives the mock itself, as ON_CALL and EXPECT_CALL need: EXPECT_CALL(*backend,
    // releaseCall()).
    NiceFakeOrvBackend& operator*() const { return *m_backend; }
    NiceFakeOrvBackend* operator->() const { return m_backend.get(); }

private:
    std::shared_ptr<NiceFakeOrvBackend> m_backend;
};

} // namespace testsupport

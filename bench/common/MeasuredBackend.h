/*
 * Callers use this object as their backend, and an override hands its arguments to the same method
 * of the wrapped object, so results, output parameters and failures are the inner backend's own.
 * The reads go through one private template, measured(), which calls begin(), runs the forwarded
 * call and passes begin()'s value on to end(). A subclass supplies those two hooks and keeps its
 * own totals; the only state here is the pointer to the inner backend. Since hooks run on the
 * calling thread, a subclass whose backend is used from several threads must protect its totals.
 */
#pragma once
// Forwards to another backend and lets a bench measure the reads it makes (every query of a data
// pass, the database reads, the status questions) through begin() and end() around each; the
// supervisor operations and the window list pass through unmeasured.

#include "host/orvclient/OrvBackend.h"

#include <memory>
#include <type_traits>

// Abstract until a subclass defines begin() and end(). A read added here must go through
// measured(), or a subclass's totals will miss it and its time will look as if it were spent
// outside the backend.
class MeasuredBackend : public host::OrvBackend
{
public:
    // The inner backend must not be null, as the forwards dereference it without a check.
    explicit MeasuredBackend(std::shared_ptr<host::OrvBackend> inner) : m_inner(std::move(inner)) {}

    // The lambda captures by reference, which is sound because measured() runs it before
    // returning; the inner backend therefore writes straight into the caller's packet.
    bool openBySql(const QString& f, const QString& s, const QVariantList& p,
                   platform::DataPacket& o) override
    {
        return measured([&] { return m_inner->openBySql(f, s, p, o); });
    }
    bool openByServerFlag(const QString& f, const QString& p, platform::DataPacket& o) override
    {
        return measured([&] { return m_inner->openByServerFlag(f, p, o); });
    }
    bool commonMultiSql(const QString& f, const QList<host::SqlStatement>& s, bool t) override
    {
        return measured([&] { return m_inner->commonMultiSql(f, s, t); });
    }
    bool storeProcedure(const QString& n, const QString& p, QVariant& r) override
    {
        return measured([&] { return m_inner->storeProcedure(n, p, r); });
    }
    bool callDll(const QString& l, const QVariant& i, QVariant& o, bool f) override
    {
        return measured([&] { return m_inner->callDll(l, i, o, f); });
    }
    QString getSysParam(const QString& c, const QString& i) override
    {
        return measured([&] { return m_inner->getSysParam(c, i); });
    }
    bool getPublicData(const QString& n, platform::DataPacket& o) override
    {
        return measured([&] { return m_inner->getPublicData(n, o); });
    }
    bool queryComponentEnable(const QString& a, bool& e) override
    {
        return measured([&] { return m_inner->queryComponentEnable(a, e); });
    }
    // Whatever the inner call does to the caller's vector happens between begin() and end(), so
    // filling it counts as backend time.
    bool queryAgentStatusEx2(const QList<quint16>& w, std::vector<TAgentStatusRec>& o) override
    {
        return measured([&] { return m_inner->queryAgentStatusEx2(w, o); });
    }
    QString queryAgentIPAddress(int w) override
    {
        return measured([&] { return m_inner->queryAgentIPAddress(w); });
    }
    bool querySysStatus(TDBCCC_SYSTEM_INFO& o) override
    {
        return measured([&] { return m_inner->querySysStatus(o); });
    }
    bool queryCallStatisticsInfo(TDBCCC_CALL_STATIC_INFO& o) override
    {
        return measured([&] { return m_inner->queryCallStatisticsInfo(o); });
    }
    bool queryAcdIds(QList<int>& ids) override
    {
        return measured([&] { return m_inner->queryAcdIds(ids); });
    }
    bool querySkillQueueStat(int id, QByteArray& b) override
    {
        return measured([&] { return m_inner->querySkillQueueStat(id, b); });
    }
    bool querySkillInfo(int id, TSkillInfoEx& o) override
    {
        return measured([&] { return m_inner->querySkillInfo(id, o); });
    }
    bool queryTotalAgentAbstract(std::vector<TDBCCC_AGENT_ABSTRACT>& o) override
    {
        return measured([&] { return m_inner->queryTotalAgentAbstract(o); });
    }
    // Even plain state questions are measured, so each one also bears the cost of the two hooks.
    bool getIsSignin() override
    {
        return measured([&] { return m_inner->getIsSignin(); });
    }
    bool getIsTalking() override
    {
        return measured([&] { return m_inner->getIsTalking(); });
    }
    QString getWorkerNo() override
    {
        return measured([&] { return m_inner->getWorkerNo(); });
    }
    qint32 getCallType() override
    {
        return measured([&] { return m_inner->getCallType(); });
    }
    bool getCallingInfo(TCallingInfo& o) override
    {
        return measured([&] { return m_inner->getCallingInfo(o); });
    }

    // From here on neither hook runs; a subclass that compares its total with wall time sees these
    // calls as time outside the backend.
    bool monitorPhone(int w) override { return m_inner->monitorPhone(w); }
    bool monitorScreen(int w) override { return m_inner->monitorScreen(w); }
    bool orvscSendMsg(int w, const QString& t) override { return m_inner->orvscSendMsg(w, t); }
    bool beListen(const QString& w) override { return m_inner->beListen(w); }
    bool doCcsForceFree(const QString& w) override { return m_inner->doCcsForceFree(w); }
    bool doCcsForceBusy(const QString& w) override { return m_inner->doCcsForceBusy(w); }
    bool doCcsForceOut(const QString& w) override { return m_inner->doCcsForceOut(w); }
    qint16 callInnerEx(const QString& w) override { return m_inner->callInnerEx(w); }
    bool doCcsPhoneInsert() override { return m_inner->doCcsPhoneInsert(); }
    bool doCcsForceGetPhone() override { return m_inner->doCcsForceGetPhone(); }
    bool releaseCall() override { return m_inner->releaseCall(); }
    bool staffDoCcsPhoneRelease() override { return m_inner->staffDoCcsPhoneRelease(); }
    bool sendCcsMessage(int t, const QByteArray& m) override { return m_inner->sendCcsMessage(t, m); }
    // The void calls could not use measured() as it stands, because it keeps the result in a
    // variable.
    void addToWndList(platform::WindowHandle w) override { m_inner->addToWndList(w); }
    void removeFromWndList(platform::WindowHandle w) override { m_inner->removeFromWndList(w); }
    void writeLog(const QString& t, const QString& f) override { m_inner->writeLog(t, f); }

protected:
    // Around each measured call, on the thread that makes it; begin's value goes to end.
    virtual double begin() = 0;
    // Runs after the inner call has finished and before its result reaches the caller. An
    // exception from the inner call skips it.
    virtual void end(double begun) = 0;

private:
    // F must return a value; the return type follows the lambda, so bool, QString and qint32 reads
    // share this one body.
    template <typename F>
    std::invoke_result_t<F> measured(F&& f)
    {
        // Kept on the stack rather than in a member, so overlapping calls from several threads
        // each give end() their own start value.
        const double begun = begin();
        auto result = f();
        end(begun);
        return result;
    }

    // Shared ownership keeps the inner backend alive for as long as this wrapper exists, even if
    // the creator drops its own pointer.
    std::shared_ptr<host::OrvBackend> m_inner;
};

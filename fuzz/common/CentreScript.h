#pragma once

// Values of the centre's session as fuzz input, for both directions: the slots by number, and a
// value either as the bytes of a QDataStream (what the remote-objects stream carries, walked with
// host::wire::StreamBounds first so that no count in it can ask for more than the input holds)
// or built from a few typed pieces (the right shape with the wrong sizes and types). The seed
// generator writes values in the stream form.

#include "fuzz/common/FuzzSupport.h"

#include <QVariant>

#include <cstdint>

namespace fuzz::centre {

// The session's slots in the order of the interface.
enum class Slot : std::uint8_t
{
    SignIn,
    SignOut,
    SharedFiles,
    FetchFile,
    OpenBySql,
    OpenByServerFlag,
    CommonMultiSql,
    SaveRoleImages,
    StoreProcedure,
    CallDll,
    GetSysParam,
    GetPublicData,
    QueryComponentEnable,
    QueryAgentStatusEx2,
    QueryAgentIPAddress,
    QuerySysStatus,
    QueryCallStatisticsInfo,
    QueryAcdIds,
    QuerySkillQueueStat,
    QuerySkillInfo,
    QueryTotalAgentAbstract,
    Subscribe,
    GetIsSignin,
    GetIsTalking,
    GetWorkerNo,
    GetCallType,
    GetCallingInfo,
    MonitorPhone,
    MonitorScreen,
    OrvscSendMsg,
    BeListen,
    DoCcsForceFree,
    DoCcsForceBusy,
    DoCcsForceOut,
    CallInnerEx,
    DoCcsPhoneInsert,
    DoCcsForceGetPhone,
    ReleaseCall,
    SendCcsMessage,
    Count,
};
inline constexpr int kSlotCount = int(Slot::Count);

enum ValueForm : std::uint8_t
{
    Streamed = 0, // then chunk16 of QDataStream bytes
    Built = 1,    // then typed pieces
};

QVariant readValue(InputReader& input);
// The value in its streamed form.
void writeValue(InputWriter& out, const QVariant& value);

// Converted to a slot's type as the remote-objects adapters do; a failed conversion leaves the
// type's empty value.
template <typename T>
T as(const QVariant& value)
{
    QVariant v = value;
    if (v.metaType() != QMetaType::fromType<T>())
        v.convert(QMetaType::fromType<T>());
    return v.value<T>();
}

// Every byte array inside the value (in lists and maps too), the value itself included.
void collectBytes(const QVariant& value, QList<QByteArray>& out);

} // namespace fuzz::centre

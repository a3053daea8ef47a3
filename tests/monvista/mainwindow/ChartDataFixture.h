/*
 * Turns a short list of skill definitions into the pass that chart tests hand to a refresh object.
 * Names, figures and agent details are appended together, so one index means the same skill in all
 * three vectors.
 */
#pragma once
// A pass of skill data delivered to a real refresh object, built skill by skill.

#include "monvista/status/UnitDataThread.h"

#include <QString>

#include <initializer_list>
#include <vector>

struct SkillDef
{
    QString name;
    std::vector<quint16> signedIn;
    // Independent of signedIn: an agent listed here alone counts as idle without being signed in.
    std::vector<quint16> idle;
    quint32 queued = 0;
    quint32 avgTalk = 0;
    quint32 longestWait = 0;
    quint32 estimatedWait = 0;
};

inline TPassData skillPass(const std::vector<SkillDef>& skills, quint16 systemQueued = 0)
{
    TPassData d;
    d.SkillCount = int(skills.size());
    d.SysInfo.setQueuedCalls(systemQueued);
    for (const SkillDef& s : skills) {
        TSkillInfoEx info;
        info.setSkillName(s.name);
        TSkillQueueStat stat;
        stat.setSignedInAgents(quint32(s.signedIn.size()));
        stat.setIdleAgents(quint32(s.idle.size()));
        stat.setQueuedCalls(s.queued);
        stat.setAvgTalkDuration(s.avgTalk);
        stat.setLongestWaitTime(s.longestWait);
        stat.setEstimatedWaitTime(s.estimatedWait);
        TSkillAgentList detail;
        // The first index picks the agent list, 0 for signed in and 2 for idle.
        for (std::size_t i = 0; i < s.signedIn.size(); ++i)
            detail.setWorkNo(0, int(i), s.signedIn[i]);
        for (std::size_t i = 0; i < s.idle.size(); ++i)
            detail.setWorkNo(2, int(i), s.idle[i]);
        d.SkillInfos.push_back(info);
        d.SkillStats.push_back(stat);
        d.SkillDetails.push_back(detail);
    }
    return d;
}

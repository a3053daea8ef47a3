#include "monvista_cti/module1/FrmMainParts.h"

bool AgentMapping::insert(const QString& extension, const QString& agentId)
{
    if (m_index.contains(extension))
        return false;
    m_index.insert(extension, static_cast<int>(m_entries.size()));
    m_entries.append({extension, agentId});
    return true;
}

QString AgentMapping::value(const QString& extension) const
{
    const auto it = m_index.constFind(extension);
    return it == m_index.cend() ? QString() : m_entries[*it].second;
}

void AgentMapping::clear()
{
    m_entries.clear();
    m_index.clear();
}

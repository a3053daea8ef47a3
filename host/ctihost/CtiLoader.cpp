/*
 * Notes each released start name, then signals it to listeners.
 */
#include "host/ctihost/CtiLoader.h"

namespace host {

int CtiLoader::ReleaseDll(QString& startName)
{
    m_released << startName;
    Q_EMIT releaseRequested(startName);
    return 1;
}

} // namespace host

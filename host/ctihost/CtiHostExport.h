/*
 * Exports the library's symbols while HOST_CTIHOST_BUILD is defined, imports them otherwise.
 */
#pragma once

#include <QtGlobal>

#if defined(HOST_CTIHOST_BUILD)
#define HOST_CTIHOST_EXPORT Q_DECL_EXPORT
#else
#define HOST_CTIHOST_EXPORT Q_DECL_IMPORT
#endif

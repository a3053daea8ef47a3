#pragma once

#include <QtGlobal>

#if defined(PLATFORM_SQL_BUILD)
#define PLATFORM_SQL_EXPORT Q_DECL_EXPORT
#else
#define PLATFORM_SQL_EXPORT Q_DECL_IMPORT
#endif

#include "platform/core/Ansi.h"

#include <gtest/gtest.h>

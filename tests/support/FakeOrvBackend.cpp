// The fake is all gmock methods; this unit keeps it in the support library's sources.
#include "tests/support/FakeOrvBackend.h"

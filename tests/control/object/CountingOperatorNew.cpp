#include "tests/support/CountingOperatorNew.h"

#include "core/support/shared_calls.h"

#include "core/help/ChmHost.h"

#include "core/html/CodePage.h"

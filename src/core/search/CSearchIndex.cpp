#include "core/search/CSearchIndex.h"

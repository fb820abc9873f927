#include "settings/run_state.h"

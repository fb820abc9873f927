#include "run_state.h"

#include "intake_feedback.h"

#include "platform/engine/engine.h"

#pragma once

// The editor's parameter-bound value controls and the texts they show.

#include "editor/knob/hslider.h"
#include "editor/knob/knob.h"
#include "editor/knob/value_text.h"

#pragma once

// The envelope editor: the draggable graph, the panel with its six small
// knobs, and the time text both of them show.

#include "editor/envelope/env_graph.h"
#include "editor/envelope/env_panel.h"
#include "editor/envelope/envelope_time.h"

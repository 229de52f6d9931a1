#pragma once

// The credits card and the safe opening of its web link.

#include "editor/credits/card_text.h"
#include "editor/credits/credits_card.h"
#include "editor/credits/web_link.h"

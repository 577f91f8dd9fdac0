#pragma once

#include "kgui/app.h"
#include "kgui/ddi.h"
#include "kgui/draw.h"
#include "kgui/error.h"
#include "kgui/event.h"
#include "kgui/eventmanager.h"
#include "kgui/font.h"
#include "kgui/text.h"
#include "kgui/timer.h"
#include "kgui/view.h"
#include "kgui/window.h"

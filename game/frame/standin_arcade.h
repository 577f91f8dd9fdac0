// What the frame uses of the network service, the cabinet I/O and the arcade
// front end. Each part is a stand-in until its owner exists (see the headers).
#pragma once
#include "game/frame/standin_calls.h"
#include "game/frame/standin_frontend.h"
#include "game/frame/standin_io.h"
#include "game/frame/standin_net.h"

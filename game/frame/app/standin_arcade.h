// What the frame uses of the network service, the cabinet I/O and the arcade
// front end. The cabinet I/O and the front end are stand-ins until their owners
// exist (see their headers).
#pragma once
#include "arcade/net/orbsys_message_manager.h"
#include "game/frame/app/standin_calls.h"
#include "game/frame/app/standin_frontend.h"
#include "game/frame/app/standin_io.h"

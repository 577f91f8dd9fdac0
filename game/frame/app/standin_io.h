// The cabinet I/O object and its link.
#pragma once
#include "arcade/io/cabinet_io_link.h"
#include "arcade/io/orb_io.h"

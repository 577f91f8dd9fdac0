// VnQTestModeOrbitaR: the cabinet's operator menu. Takes no arguments.
#include "opmenu/jh_main.h"

int main() { return OpMenuMain() == 0 ? 0 : 1; }

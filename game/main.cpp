#include "game/frame/app/startup.h"

int main(int argc, char** argv) {
    if (!strivalon::lockDataDrive()) return 1;
    strivalon::startUp();
    return SDL_main(argc, argv);
}

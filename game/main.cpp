#include "game/frame/app/startup.h"

int main(int argc, char** argv) {
    strivalon::startUp();
    return SDL_main(argc, argv);
}

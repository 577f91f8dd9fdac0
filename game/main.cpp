/*
 * Returns 1 before any start-up if lockDataDrive fails; otherwise SDL_main's result.
 */
#include "game/frame/app/startup.h"
#include "game/stages/course_stage.h"

int main(int argc, char** argv) {
    if (!strivalon::lockDataDrive()) return 1;
    strivalon::startUp();
    strivalon::installCourseStages();
    return SDL_main(argc, argv);
}

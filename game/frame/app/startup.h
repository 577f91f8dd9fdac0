// Start-up and shutdown of the game program.
#pragma once
#include <string>

extern "C" int SDL_main(int argc, char** argv);

namespace strivalon {

// One game a data drive: takes the lock "<runtime dir>/strivalon-<hash of the
// drive's real path>.lock" for the life of the process. False, with the
// reason on stderr, when another copy holds it or it cannot be taken.
bool lockDataDrive();

// The process-wide records of the front end and the cabinet I/O object, in
// their fixed order; first thing in main. Runs once.
void startUp();
// Their end, in the reverse order, then the sound engine. Runs once; also
// registered to run at exit.
void shutDown();

// Sound engine start (its result is not looked at).
void startSoundEngine();
// Network-service boot messages, settings upload, cabinet I/O opening.
void bootArcadeServices();

// True when a running process has this executable name (case ignored).
bool isProcessRunning(const std::string& exeName);
// Waits while "updater.exe", then "strivalon_config.exe" runs.
void waitForUpdater();
// Replaces dir/name by dir/name.tmp when both are regular files of the user
// that are not writable by group or others (a missing name counts as fine).
// True when the replacement happened.
bool replaceFromTmp(const std::string& dir, const std::string& name);
// The updated copies of the two tools, in the program's own directory.
void swapUpdatedTools();

} // namespace strivalon

// What the arcade front end's records need of the running program: the coin
// sound, the sound pause and window hiding of the test-mode launch, the
// Game's status for the reports and the arcade-mode flag.
#pragma once

namespace strivalon {

class Resource;

void installArcadeHooks(Resource* resource, bool arcadeMode);
void removeArcadeHooks();

} // namespace strivalon

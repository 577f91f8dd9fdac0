// The test switch hands the cabinet to the operator-menu program: report test
// mode, release the I/O and the network service, run the menu from the
// "testmode" folder, wait for it, report the game result and end.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

class TestModeLauncher {
public:
    static void Create();
    static void Destroy();

    // When the test switch is on: Launch, then end the process with
    // ExitStatusAfterMenu (the platform starts the game again).
    // When the program is missing it says so on stderr (once a press) and
    // the game carries on.
    void CheckTestSwitch();
    // Steps of the launch up to the game result; false when the program was
    // missing and nothing was done.
    bool Launch();

    // Pauses the game's sound and hides its window before the menu starts
    // (set by the game frame).
    static void SetHooks(std::function<void()> pauseSound, std::function<void()> hideWindow);

    std::string directory = "testmode";
    std::string program = "VnQTestModeOrbitaR";
    int16_t startHold = -1;   // used by the user-select exit

private:
    bool reported_ = false;
};
TestModeLauncher* GetTestModeLauncher();

// The exit status after the operator menu: STRIVALON_MENU_EXIT_STATUS (0 to
// 255) when set, else 0. At a desk ./run sets it to tell that end from others
// and start the game again, as a cabinet's platform does.
int ExitStatusAfterMenu();

// Starts a program by path with no arguments and no shell; its pid or -1.
int RunHidden(const std::string& path);
// Waits for the process to end; its exit status, or -1.
int WaitForProcess(int pid);

// The game's settings file as the menu edits it: the LEVEL_BAR and SELECT
// keys by their own names, a Credit key as CREDIT and COIN, a Continue key
// as CONTINUE, each in the section of the description's section name.
#pragma once
#include <string>

#include "opmenu/menu_description.h"

// "D:/game0000.ini" on the data drive.
std::string SettingsFilePath();

// False (nothing read) when the file does not exist.
bool ReadSettingsFile(MenuDescription& desc, const std::string& path);
// Writes every setting of the description in one atomic replacement of the
// file, keeping its other lines; false when it could not be written.
bool WriteSettingsFile(const MenuDescription& desc, const std::string& path);
// True when any key's current value differs (same sections and keys).
bool DescriptionsDiffer(const MenuDescription& edited, const MenuDescription& loaded);

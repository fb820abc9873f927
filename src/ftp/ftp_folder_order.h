#pragma once

#include <optional>

namespace velmora {

class SettingsDatabase;

enum class FolderMove { Up, Down };

// Moves the folder at position index of the folder list (the folders in
// use, in folder order) one place up or down by exchanging its place with
// its neighbour's. Rows are taken by their folder number, since names can
// repeat, and the exchange is one transaction, so no interim value outlasts
// it. The new position, or none when nothing moved.
std::optional<int> MoveFtpFolder(SettingsDatabase& database, int index, FolderMove move);

// Default Sort: every folder k back to place 9 + k, in one transaction that
// goes through the places 39 + k first. False when it could not be stored;
// nothing has changed then.
bool DefaultSortFtpFolders(SettingsDatabase& database);

} // namespace velmora

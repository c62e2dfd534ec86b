#pragma once
// Stand-in for the favourites: only the load and save that the product's
// preference hooks call. It keeps the two dictionaries as stored; the
// favourites module replaces it with its checks and migration.

namespace DisplayFavorites {

// Reads "FavoriteDisplayModes" and "ResolutionDisplayNames", empty
// dictionaries where they are missing.
void Load();
// Writes both back, loading them first when they were never loaded.
void Save();

}  // namespace DisplayFavorites

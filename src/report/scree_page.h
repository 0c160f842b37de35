// The scree plot page: the character grid that extraction wrote to the .plt
// file, printed as one report section.
#pragma once

namespace tarvona {

/// Rows and columns of the scree plot grid; the .plt file holds the rows top
/// first, with no separators between them.
inline constexpr int plot_rows = 26;
inline constexpr int plot_columns = 69;

/// Prints the section "Unrotated Solution: Scree Plot" from base_name + ".plt",
/// on a new page unless 29 lines remain on the current one.
void print_scree_plot();

}  // namespace tarvona

// The scree plot page: the character grid that extraction wrote to the .plt
// file, printed as one report section.
#pragma once

namespace tarvona {

/// Prints the section "Unrotated Solution: Scree Plot" from base_name + ".plt",
/// on a new page unless 29 lines remain on the current one.
void print_scree_plot();

}  // namespace tarvona

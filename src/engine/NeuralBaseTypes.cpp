/*
 * Resizes a pattern matrix; negative counts read as zero, and new cells are zero.
 */
#include "engine/NeuralBaseTypes.h"

namespace qv {

void ResizeMatrix(TMatrixFloat& Matrix, int Rows, int Columns) {
  Matrix.resize(static_cast<std::size_t>(Rows < 0 ? 0 : Rows));
  for (auto& Row : Matrix) Row.resize(static_cast<std::size_t>(Columns < 0 ? 0 : Columns), 0.0);
}

}  // namespace qv

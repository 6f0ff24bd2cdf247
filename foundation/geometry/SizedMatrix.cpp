/*
 * Instantiates the double matrix types here once and defines the triplet helpers that move x, y
 * and z into and out of matrices. Each fill helper zeroes every element of the current shape, then
 * writes through SetElement, which refuses positions outside the shape.
 */
#include "foundation/geometry/SizedMatrix.h"

namespace BaseTypes {

template class Matrix<double, double>;
template class SizedMatrix<double, 3, 3, double>;
template class SizedMatrix<double, 3, 1, double>;
template class SizedMatrix<double, 1, 3, double>;

} // namespace BaseTypes

namespace {

using MatrixType = XYZTriplet<double>::MatrixType;

// Covers rows x cols of the current shape; a matrix without data is skipped.
void ZeroAll(MatrixType& matrix) {
    double* cells = matrix.Data();
    if (cells == nullptr)
        return;
    const std::size_t count = static_cast<std::size_t>(matrix.Rows()) * matrix.Cols();
    for (std::size_t i = 0; i < count; ++i)
        cells[i] = 0.0;
}

} // namespace

void XYZTriplet<double>::FillColumnMatrix(MatrixType& matrix) const {
    ZeroAll(matrix);
    if (matrix.Rows() < 1)
        return;
    if (matrix.Cols() >= 1)
        matrix.SetElement(0, 0, x);
    if (matrix.Cols() >= 2)
        matrix.SetElement(0, 1, y);
    if (matrix.Cols() >= 3)
        matrix.SetElement(0, 2, z);
}

void XYZTriplet<double>::FillFirstColumn(MatrixType& matrix) const {
    ZeroAll(matrix);
    if (matrix.Cols() < 1)
        return;
    if (matrix.Rows() >= 1)
        matrix.SetElement(0, 0, x);
    if (matrix.Rows() >= 2)
        matrix.SetElement(1, 0, y);
    if (matrix.Rows() >= 3)
        matrix.SetElement(2, 0, z);
}

void XYZTriplet<double>::FillDiagonal(MatrixType& matrix) const {
    ZeroAll(matrix);
    // A smaller matrix keeps only what fits, e.g. a 2 x 2 gets x and y.
    matrix.SetElement(0, 0, x);
    matrix.SetElement(1, 1, y);
    matrix.SetElement(2, 2, z);
}

BaseTypes::SizedMatrix<double, 3, 1, double> XYZTriplet<double>::AsColumnMatrix() const {
    // A 3 x 1 matrix starts with its inline shape, so all three writes land without heap memory.
    BaseTypes::SizedMatrix<double, 3, 1, double> column;
    FillFirstColumn(column);
    return column;
}

void XYZTriplet<double>::SetFromMatrixCells(const Cell& cellX, const Cell& cellY, const Cell& cellZ,
                                            const MatrixType& matrix) {
    x = y = z = 0.0;
    // The cell's y is the row and x the column; a cell outside the matrix leaves its coordinate at
    // 0.
    matrix.GetElement(cellX.y, cellX.x, x);
    matrix.GetElement(cellY.y, cellY.x, y);
    matrix.GetElement(cellZ.y, cellZ.x, z);
}

bool XYZTriplet<double>::IsMatrixCellZero(const Cell& cell, const MatrixType& matrix) {
    double value = 1.0;
    // A cell outside the matrix counts as not zero; -0.0 compares equal to 0.0 and counts as zero.
    return matrix.GetElement(cell.y, cell.x, value) && value == 0.0;
}

bool XYZTriplet<double>::AreMatrixCellsZero(const Cell& cellX, const Cell& cellY, const Cell& cellZ,
                                            const MatrixType& matrix) {
    // Stops at the first cell that is outside the matrix or holds a non-zero value.
    return IsMatrixCellZero(cellX, matrix) && IsMatrixCellZero(cellY, matrix) &&
           IsMatrixCellZero(cellZ, matrix);
}

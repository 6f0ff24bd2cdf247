/*
 * Checks how XYZTriplet moves its three values into and out of BaseTypes matrices of sizes 1x3,
 * 3x1 and 3x3. Each fill test first sets every cell to 7, so the expected vectors show both where
 * x, y and z land and that every other cell is cleared to zero. Cells name the column in x and the
 * row in y. Reads from cells outside the matrix give zero, and a zero test on such a cell answers
 * false.
 */
#include "foundation/geometry/SizedMatrix.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace {

using Matrix = BaseTypes::Matrix<double, double>;
using Matrix3x3 = BaseTypes::SizedMatrix<double, 3, 3, double>;
using Matrix3x1 = BaseTypes::SizedMatrix<double, 3, 1, double>;
using Matrix1x3 = BaseTypes::SizedMatrix<double, 1, 3, double>;
using Triplet = XYZTriplet<double>;
using Cell = Triplet::Cell; // x is the column, y the row

// Sets a marker in every cell; expecting 0 wherever the method does not write shows the method
// clears the whole matrix first.
void Fill(Matrix& matrix, double value) {
    for (unsigned r = 0; r < matrix.Rows(); ++r)
        for (unsigned c = 0; c < matrix.Cols(); ++c)
            matrix.SetElement(r, c, value);
}

// Lists cells in row-major order and fails the test if any cell cannot be read.
std::vector<double> Elements(const Matrix& matrix) {
    std::vector<double> values;
    for (unsigned r = 0; r < matrix.Rows(); ++r) {
        for (unsigned c = 0; c < matrix.Cols(); ++c) {
            double value = 0;
            EXPECT_TRUE(matrix.GetElement(r, c, value));
            values.push_back(value);
        }
    }
    return values;
}

// FillColumnMatrix writes x, y, z along row 0: a 3x1 matrix has room for x alone, and a 3x3 gets
// 1, 2, 3 in its first row.
TEST(XYZTripletTest, FillColumnMatrixWritesAlongTheFirstRow) {
    const Triplet t(1, 2, 3);
    Matrix1x3 row;
    Fill(row, 7);
    t.FillColumnMatrix(row);
    EXPECT_EQ(Elements(row), (std::vector<double>{1, 2, 3}));
    Matrix3x1 column;
    Fill(column, 7);
    t.FillColumnMatrix(column);
    EXPECT_EQ(Elements(column), (std::vector<double>{1, 0, 0}));
    Matrix3x3 square;
    Fill(square, 7);
    t.FillColumnMatrix(square);
    EXPECT_EQ(Elements(square), (std::vector<double>{1, 2, 3, 0, 0, 0, 0, 0, 0}));
}

// FillFirstColumn writes down column 0; a 1x3 matrix has only cell (0,0) there.
TEST(XYZTripletTest, FillFirstColumnWritesDownTheFirstColumn) {
    const Triplet t(1, 2, 3);
    Matrix3x3 square;
    Fill(square, 7);
    t.FillFirstColumn(square);
    EXPECT_EQ(Elements(square), (std::vector<double>{1, 0, 0, 2, 0, 0, 3, 0, 0}));
    Matrix1x3 row;
    Fill(row, 7);
    t.FillFirstColumn(row);
    EXPECT_EQ(Elements(row), (std::vector<double>{1, 0, 0}));
}

// On a 1x3 matrix only the diagonal cell (0,0) exists.
TEST(XYZTripletTest, FillDiagonalWritesTheDiagonal) {
    const Triplet t(1, 2, 3);
    Matrix3x3 square;
    Fill(square, 7);
    t.FillDiagonal(square);
    EXPECT_EQ(Elements(square), (std::vector<double>{1, 0, 0, 0, 2, 0, 0, 0, 3}));
    Matrix1x3 row;
    Fill(row, 7);
    t.FillDiagonal(row);
    EXPECT_EQ(Elements(row), (std::vector<double>{1, 0, 0}));
}

// Both results are small fixed sizes the test expects to be held inline.
TEST(XYZTripletTest, AsColumnMatrixAndTo3x3) {
    const Triplet t(4, 5, 6);
    const Matrix3x1 column = t.AsColumnMatrix();
    EXPECT_TRUE(column.UsesInlineStorage());
    EXPECT_EQ(Elements(column), (std::vector<double>{4, 5, 6}));
    const Matrix3x3 diagonal = Matrix::To3x3(t);
    EXPECT_TRUE(diagonal.UsesInlineStorage());
    EXPECT_EQ(Elements(diagonal), (std::vector<double>{4, 0, 0, 0, 5, 0, 0, 0, 6}));
}

// Cell (row r, column c) holds 10r + c, so each value read names its own cell.
TEST(XYZTripletTest, SetFromMatrixCellsReadsInsideCellsOnly) {
    Matrix3x3 m;
    for (unsigned r = 0; r < 3; ++r)
        for (unsigned c = 0; c < 3; ++c)
            m.SetElement(r, c, 10.0 * r + c);
    Triplet t(9, 9, 9);
    t.SetFromMatrixCells(Cell(2, 0), Cell(0, 1), Cell(1, 2), m);
    EXPECT_EQ(t.x, 2.0);  // row 0, column 2
    EXPECT_EQ(t.y, 10.0); // row 1, column 0
    EXPECT_EQ(t.z, 21.0); // row 2, column 1
    // Cells (3,0) and (0,3) lie outside the 3x3 matrix and give 0, replacing the earlier 9s.
    t.SetFromMatrixCells(Cell(0, 0), Cell(3, 0), Cell(0, 3), m);
    EXPECT_EQ(t.x, 0.0);
    EXPECT_EQ(t.y, 0.0);
    EXPECT_EQ(t.z, 0.0);
    t = Triplet(9, 9, 9);
    // Cell (5,5) reads 0 while its neighbours read 11 and 22, so out-of-range cells do not stop
    // the other reads.
    t.SetFromMatrixCells(Cell(1, 1), Cell(5, 5), Cell(2, 2), m);
    EXPECT_EQ(t.x, 11.0);
    EXPECT_EQ(t.y, 0.0);
    EXPECT_EQ(t.z, 22.0);
}

// diag(2,3,4) times (1,2,3) gives (2,6,12), read back from column 0 of the 3x1 result.
TEST(XYZTripletTest, RoundTripThroughAProduct) {
    // Scale the column (1, 2, 3) by the diagonal (2, 3, 4) and read it back.
    Matrix3x3 scale = Matrix::To3x3(Triplet(2, 3, 4));
    Matrix3x1 column = Triplet(1, 2, 3).AsColumnMatrix();
    Matrix3x1 scaled;
    ASSERT_TRUE(scale.Multiply(column, scaled));
    Triplet result;
    result.SetFromMatrixCells(Cell(0, 0), Cell(0, 1), Cell(0, 2), scaled);
    EXPECT_EQ(result.x, 2.0);
    EXPECT_EQ(result.y, 6.0);
    EXPECT_EQ(result.z, 12.0);
}

// A fresh 3x3 is all zero except the one cell set to 0.5.
TEST(XYZTripletTest, MatrixCellZeroTests) {
    Matrix3x3 m;
    m.SetElement(1, 2, 0.5);
    EXPECT_TRUE(Triplet::IsMatrixCellZero(Cell(0, 0), m));
    // Cell (2,1) is row 1, column 2, the cell set above.
    EXPECT_FALSE(Triplet::IsMatrixCellZero(Cell(2, 1), m));
    EXPECT_FALSE(Triplet::IsMatrixCellZero(Cell(3, 0), m));
    EXPECT_TRUE(Triplet::AreMatrixCellsZero(Cell(0, 0), Cell(1, 1), Cell(2, 2), m));
    EXPECT_FALSE(Triplet::AreMatrixCellsZero(Cell(0, 0), Cell(1, 1), Cell(2, 1), m));
    // A cell outside the matrix is not zero.
    EXPECT_FALSE(Triplet::AreMatrixCellsZero(Cell(0, 0), Cell(1, 1), Cell(0, 3), m));
}

} // namespace

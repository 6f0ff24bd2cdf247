/*
 * Tests the row-major matrix classes. SizedMatrix declares a rows-by-columns shape whose elements
 * live in inline storage, and it switches to an owned heap block when a resize exceeds its
 * capacity or a product yields another shape. Every check reads and writes through the base Matrix
 * interface with Fill and Elements, so each expected vector lists elements row by row. The tests
 * trace what element access, multiplication into a separate result or in place, transposition,
 * resizing, copying and freeing do to the shape and the storage, including calls that must leave
 * the matrix unchanged on a shape mismatch.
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

// Fills the matrix row by row.
void Fill(Matrix& matrix, std::initializer_list<double> values) {
    // Element i goes to row i / Cols and column i % Cols, so row 0 fills first. A failed
    // SetElement ends only this helper, because ASSERT_TRUE in a void function returns from it,
    // not from the test.
    unsigned i = 0;
    for (double value : values) {
        ASSERT_TRUE(matrix.SetElement(i / matrix.Cols(), i % matrix.Cols(), value));
        ++i;
    }
}

// The elements row by row, read through GetElement.
std::vector<double> Elements(const Matrix& matrix) {
    // Reading through GetElement rather than Data checks the shape-aware access path; EXPECT_TRUE
    // flags any refused read.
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

TEST(MatrixTest, NewMatricesHoldZerosInTheirInlineStorage) {
    const Matrix3x3 square;
    EXPECT_EQ(square.Rows(), 3u);
    EXPECT_EQ(square.Cols(), 3u);
    EXPECT_EQ(square.CapacityRows(), 3u);
    EXPECT_EQ(square.CapacityCols(), 3u);
    EXPECT_TRUE(square.UsesInlineStorage());
    EXPECT_EQ(square.OwnedBuffer(), nullptr);
    // Every fresh shape, whether 3x3, 1x3 or 3x1, must read all zeros, with a capacity equal to
    // its declared shape.
    EXPECT_EQ(Elements(square), std::vector<double>(9, 0.0));
    EXPECT_EQ(Elements(Matrix1x3()), std::vector<double>(3, 0.0));
    const Matrix3x1 column;
    EXPECT_EQ(column.Rows(), 3u);
    EXPECT_EQ(column.Cols(), 1u);
}

TEST(MatrixTest, GetElementRefusesCellsOutsideTheShape) {
    Matrix3x3 m;
    Fill(m, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    double value = -1;
    // Row 3 and column 3 are one past the last index; the refused reads return false and leave
    // value at -1.
    EXPECT_FALSE(m.GetElement(3, 0, value));
    EXPECT_FALSE(m.GetElement(0, 3, value));
    EXPECT_EQ(value, -1);
    EXPECT_TRUE(m.GetElement(2, 2, value));
    EXPECT_EQ(value, 9);
    // (1,0) reads 4, confirming the row-major fill: the second row starts at the fourth value.
    EXPECT_TRUE(m.GetElement(1, 0, value));
    EXPECT_EQ(value, 4);
    EXPECT_FALSE(m.SetElement(0, 3, 1.0));
}

TEST(MatrixTest, MultiplyRowByMatrix) {
    Matrix1x3 row;
    Fill(row, {1, 2, 3});
    Matrix3x3 m;
    Fill(m, {1, 0, 2, 0, 1, 0, 3, 0, 1});
    Matrix1x3 result;
    // [1,2,3] times the matrix: column 0 gives 1 + 0 + 9 = 10, column 1 gives 2, and column 2
    // gives 2 + 0 + 3 = 5.
    ASSERT_TRUE(row.Multiply(m, result));
    EXPECT_EQ(Elements(result), (std::vector<double>{10, 2, 5}));
}

TEST(MatrixTest, MultiplyRefusesMismatchedShapesAndLeavesTheResult) {
    Matrix1x3 row;
    Fill(row, {1, 2, 3});
    Matrix3x3 m;
    Fill(m, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    Matrix3x1 wrongResult;
    Fill(wrongResult, {7, 7, 7});
    // A 1x3 by 3x3 product is 1x3, so a 3x1 result is refused and keeps its 7s.
    EXPECT_FALSE(row.Multiply(m, wrongResult));
    EXPECT_EQ(Elements(wrongResult), (std::vector<double>{7, 7, 7}));
    // 3x3 by 1x3: inner dimensions differ.
    Matrix3x3 result;
    EXPECT_FALSE(m.Multiply(row, result));
    EXPECT_EQ(Elements(result), std::vector<double>(9, 0.0));
}

TEST(MatrixTest, MultiplySquareMatricesAndColumns) {
    Matrix3x3 a;
    Fill(a, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    Matrix3x3 b;
    Fill(b, {9, 8, 7, 6, 5, 4, 3, 2, 1});
    Matrix3x3 product;
    ASSERT_TRUE(a.Multiply(b, product));
    // Each entry is a row of a dotted with a column of b, e.g. 1*9 + 2*6 + 3*3 = 30 and 7*7 + 8*4
    // + 9*1 = 90.
    EXPECT_EQ(Elements(product), (std::vector<double>{30, 24, 18, 84, 69, 54, 138, 114, 90}));
    Matrix3x1 column;
    Fill(column, {1, -1, 2});
    Matrix3x1 image;
    ASSERT_TRUE(a.Multiply(column, image));
    // Row 0 gives 1*1 + 2*(-1) + 3*2 = 5, and the other rows follow the same way.
    EXPECT_EQ(Elements(image), (std::vector<double>{5, 11, 17}));
}

TEST(MatrixTest, MultiplyIntoAnOperandUsesTheOriginalValues) {
    Matrix3x3 a;
    Fill(a, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    Matrix3x3 b;
    Fill(b, {9, 8, 7, 6, 5, 4, 3, 2, 1});
    // The expected values equal the separate product, so the inputs must be read as they were
    // before the call, even though the result overwrites a.
    ASSERT_TRUE(a.Multiply(b, a));
    EXPECT_EQ(Elements(a), (std::vector<double>{30, 24, 18, 84, 69, 54, 138, 114, 90}));
    Matrix3x3 c;
    Fill(c, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    // With one matrix as both operands and result, this is c squared; the first entry is 1*1 + 2*4
    // + 3*7 = 30.
    ASSERT_TRUE(c.Multiply(c, c));
    EXPECT_EQ(Elements(c), (std::vector<double>{30, 36, 42, 66, 81, 96, 102, 126, 150}));
}

TEST(MatrixTest, ProductOfSquaresStaysInline) {
    Matrix3x3 a;
    Fill(a, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    Matrix3x3 b;
    Fill(b, {9, 8, 7, 6, 5, 4, 3, 2, 1});
    // A 3x3 result fits the 3x3 inline storage, so no heap block is taken.
    a.Product(b);
    EXPECT_TRUE(a.UsesInlineStorage());
    EXPECT_EQ(a.OwnedBuffer(), nullptr);
    EXPECT_EQ(Elements(a), (std::vector<double>{30, 24, 18, 84, 69, 54, 138, 114, 90}));
}

TEST(MatrixTest, ProductWithAColumnMovesOntoTheHeap) {
    Matrix3x3 a;
    Fill(a, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    Matrix3x1 column;
    Fill(column, {1, -1, 2});
    // The result is 3x1; even though its three elements would fit inline, the matrix leaves inline
    // storage and Data points into the owned block.
    a.Product(column);
    EXPECT_EQ(a.Rows(), 3u);
    EXPECT_EQ(a.Cols(), 1u);
    EXPECT_FALSE(a.UsesInlineStorage());
    EXPECT_NE(a.OwnedBuffer(), nullptr);
    EXPECT_EQ(a.Data(), a.OwnedBuffer());
    EXPECT_EQ(Elements(a), (std::vector<double>{5, 11, 17}));
    // Back to the inline shape: the elements return to the inline storage.
    Matrix1x3 row;
    Fill(row, {1, 2, 3});
    // The 3x1 by 1x3 outer product restores the 3x3 shape: each of 5, 11 and 17 is multiplied by
    // 1, 2 and 3.
    a.Product(row);
    EXPECT_TRUE(a.UsesInlineStorage());
    EXPECT_EQ(Elements(a), (std::vector<double>{5, 10, 15, 11, 22, 33, 17, 34, 51}));
}

TEST(MatrixTest, ProductWithMismatchedShapeChangesNothing) {
    Matrix3x1 column;
    Fill(column, {1, 2, 3});
    Matrix3x3 square;
    Fill(square, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    // A 3x1 by 3x3 product has inner sizes 1 and 3, so Product must leave the shape and values
    // untouched.
    column.Product(square);
    EXPECT_EQ(column.Rows(), 3u);
    EXPECT_EQ(column.Cols(), 1u);
    EXPECT_EQ(Elements(column), (std::vector<double>{1, 2, 3}));
}

TEST(MatrixTest, ProductSumsAtExtendedPrecision) {
    // 1e16 + 1 - 1e16 loses the 1 in double arithmetic but not in long double.
    Matrix1x3 row;
    // In double, 1e16 + 1 rounds back to 1e16 because neighbouring doubles there are 2 apart, so
    // the sum would come out 0.
    Fill(row, {1e16, 1, -1e16});
    Matrix3x1 ones;
    Fill(ones, {1, 1, 1});
    BaseTypes::SizedMatrix<double, 1, 1, double> result;
    ASSERT_TRUE(row.Multiply(ones, result));
    double value = 0;
    ASSERT_TRUE(result.GetElement(0, 0, value));
    // The value is checked only where long double is wider than double; elsewhere the product is
    // computed but not compared.
    if (sizeof(long double) > sizeof(double)) {
        EXPECT_EQ(value, 1.0);
    }
}

TEST(MatrixTest, TransposeOfARowKeepsTheElementOrder) {
    Matrix1x3 row;
    Fill(row, {1, 2, 3});
    // A 1x3 and a 3x1 share the same row-major sequence, so transposing keeps the storage order.
    row.Transpose();
    EXPECT_EQ(row.Rows(), 3u);
    EXPECT_EQ(row.Cols(), 1u);
    EXPECT_EQ(Elements(row), (std::vector<double>{1, 2, 3}));
}

TEST(MatrixTest, TransposeMirrorsASquareAboutTheDiagonal) {
    Matrix3x3 m;
    Fill(m, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    m.Transpose();
    EXPECT_EQ(Elements(m), (std::vector<double>{1, 4, 7, 2, 5, 8, 3, 6, 9}));
}

TEST(MatrixTest, TransposeRearrangesRectangularShapes) {
    struct Case {
        unsigned rows, cols;
    };
    // Shapes up to 4x5 = 20 elements exceed the 9 inline slots, so transposition is exercised on
    // both inline and heap storage; the value 10r + k encodes each element's position.
    for (const Case c : {Case{2, 3}, Case{3, 2}, Case{2, 4}, Case{4, 5}, Case{1, 7}, Case{6, 1}}) {
        SCOPED_TRACE(testing::Message() << c.rows << " x " << c.cols);
        Matrix3x3 m;
        ASSERT_NE(m.Resize(c.rows, c.cols), nullptr);
        for (unsigned r = 0; r < c.rows; ++r)
            for (unsigned k = 0; k < c.cols; ++k)
                m.SetElement(r, k, 10.0 * r + k);
        m.Transpose();
        ASSERT_EQ(m.Rows(), c.cols);
        ASSERT_EQ(m.Cols(), c.rows);
        for (unsigned r = 0; r < c.rows; ++r) {
            for (unsigned k = 0; k < c.cols; ++k) {
                double value = -1;
                // Element (r,k) of the original must now be found at (k,r).
                ASSERT_TRUE(m.GetElement(k, r, value));
                EXPECT_EQ(value, 10.0 * r + k);
            }
        }
    }
}

TEST(MatrixTest, ResizeWithinCapacityOnlyChangesTheShape) {
    Matrix3x3 m;
    Fill(m, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    double* data = m.Data();
    // Within the 9 inline slots, Resize returns the same pointer and only reinterprets the
    // storage: as 2x4 it reads the first 8 stored values row by row.
    EXPECT_EQ(m.Resize(2, 4), data);
    EXPECT_EQ(m.Rows(), 2u);
    EXPECT_EQ(m.Cols(), 4u);
    EXPECT_EQ(Elements(m), (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_TRUE(m.UsesInlineStorage());
}

TEST(MatrixTest, ResizeBeyondCapacityTakesAZeroedHeapBlock) {
    Matrix3x3 m;
    Fill(m, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    // 4x4 = 16 elements exceed the capacity, so a fresh, zeroed, owned block is returned and sets
    // the capacity; the old values are not carried over.
    double* block = m.Resize(4, 4);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block, m.OwnedBuffer());
    EXPECT_EQ(m.CapacityRows(), 4u);
    EXPECT_EQ(m.CapacityCols(), 4u);
    EXPECT_EQ(Elements(m), std::vector<double>(16, 0.0));
    // A second growth frees the first block (checked by the address sanitizer).
    ASSERT_NE(m.Resize(5, 5), nullptr);
    EXPECT_EQ(m.Rows(), 5u);
}

TEST(MatrixTest, ResizeRefusesShapesBeyondFourGigaElements) {
    Matrix3x3 m;
    // 0x10000 squared is 2^32 elements; Resize returns nullptr and the 3x3 shape stays.
    EXPECT_EQ(m.Resize(0x10000u, 0x10000u), nullptr);
    EXPECT_EQ(m.Rows(), 3u);
    EXPECT_EQ(m.Cols(), 3u);
}

TEST(MatrixTest, CopyFromCopiesWhenRowsAgree) {
    Matrix3x3 source;
    Fill(source, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    Matrix3x3 target;
    // CopyFrom needs equal row counts and a source that fits the target; a 3x1 copied into a 3x3
    // qualifies, and the target becomes 3x1.
    target.CopyFrom(source);
    EXPECT_EQ(Elements(target), Elements(source));
    // A 3x1 source into a 3x3: the target takes the column count.
    Matrix3x1 column;
    Fill(column, {4, 5, 6});
    target.CopyFrom(column);
    EXPECT_EQ(target.Cols(), 1u);
    EXPECT_EQ(Elements(target), (std::vector<double>{4, 5, 6}));
}

TEST(MatrixTest, CopyFromRefusesOtherRowCounts) {
    Matrix3x3 target;
    Fill(target, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    Matrix1x3 row;
    Fill(row, {7, 7, 7});
    // One source row against three target rows is refused, and the target keeps its shape and
    // values.
    target.CopyFrom(row);
    EXPECT_EQ(target.Cols(), 3u);
    EXPECT_EQ(Elements(target), (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(MatrixTest, CopyFromRefusesASourceLargerThanTheTarget) {
    Matrix3x3 square;
    Fill(square, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    Matrix3x1 column;
    Fill(column, {4, 5, 6});
    // The rows agree, but the 9 source elements exceed the 3x1 target's 3 slots, so nothing
    // changes.
    column.CopyFrom(square);
    EXPECT_EQ(column.Rows(), 3u);
    EXPECT_EQ(column.Cols(), 1u);
    EXPECT_EQ(Elements(column), (std::vector<double>{4, 5, 6}));
}

TEST(MatrixTest, FreeBufferReturnsToZeroedInlineStorage) {
    Matrix3x3 m;
    Fill(m, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    Matrix3x1 column;
    Fill(column, {1, 1, 1});
    m.Product(column);
    ASSERT_NE(m.OwnedBuffer(), nullptr);
    // FreeBuffer drops the block and returns to the declared 3x3 shape filled with zeros, not to
    // the values held before the product.
    m.FreeBuffer();
    EXPECT_EQ(m.OwnedBuffer(), nullptr);
    EXPECT_TRUE(m.UsesInlineStorage());
    EXPECT_EQ(m.Rows(), 3u);
    EXPECT_EQ(m.Cols(), 3u);
    EXPECT_EQ(Elements(m), std::vector<double>(9, 0.0));
}

} // namespace

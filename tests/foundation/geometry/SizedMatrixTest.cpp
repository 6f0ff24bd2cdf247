/*
 * Checks how SizedMatrix copies, moves and adopts storage. A matrix keeps its elements inline when
 * its shape matches what the tests show fits, and otherwise in a heap block it owns. Copies
 * duplicate elements into storage of their own. Moves hand over an owned block but copy inline
 * elements. Adopt either copies a caller's buffer of the declared shape, or takes ownership of the
 * buffer and hands back the block it replaces. HeapColumn supplies a matrix whose 3x1 product sits
 * in a heap block.
 */
#include "foundation/geometry/SizedMatrix.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

namespace {

using Matrix = BaseTypes::Matrix<double, double>;
using Matrix3x3 = BaseTypes::SizedMatrix<double, 3, 3, double>;
using Matrix3x1 = BaseTypes::SizedMatrix<double, 3, 1, double>;
using Matrix1x3 = BaseTypes::SizedMatrix<double, 1, 3, double>;

// Fills row by row: element i goes to row i / Cols and column i % Cols.
void Fill(Matrix& matrix, std::initializer_list<double> values) {
    unsigned i = 0;
    for (double value : values) {
        ASSERT_TRUE(matrix.SetElement(i / matrix.Cols(), i % matrix.Cols(), value));
        ++i;
    }
}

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

const std::vector<double> kOneToNine{1, 2, 3, 4, 5, 6, 7, 8, 9};

// A 3x3 matrix that holds a 3x1 product in a heap block.
Matrix3x3 HeapColumn() {
    // The 3x3 matrix times an all-ones column gives the row sums 6, 15 and 24 as a 3x1 matrix held
    // in a heap block.
    Matrix3x3 m;
    Fill(m, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    Matrix3x1 ones;
    Fill(ones, {1, 1, 1});
    m.Product(ones);
    return m;
}

TEST(SizedMatrixTest, CopiesKeepTheirElementsInTheirOwnStorage) {
    Matrix3x3 source;
    Fill(source, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    Matrix3x3 copy(source);
    EXPECT_TRUE(copy.UsesInlineStorage());
    // Distinct Data pointers show that the copy does not share the source's inline storage, and
    // writing 100 into the source leaves the copy at 1.
    EXPECT_NE(copy.Data(), source.Data());
    EXPECT_EQ(Elements(copy), kOneToNine);
    source.SetElement(0, 0, 100);
    EXPECT_EQ(Elements(copy), kOneToNine);

    Matrix3x3 assigned;
    assigned = source;
    EXPECT_TRUE(assigned.UsesInlineStorage());
    source.SetElement(0, 0, 1);
    // The assignment took the 100 before the source was reset to 1, so the target holds its own
    // copy.
    EXPECT_EQ(Elements(assigned)[0], 100);

    Matrix1x3 row;
    Fill(row, {1, 2, 3});
    Matrix1x3 rowCopy(row);
    EXPECT_NE(rowCopy.Data(), row.Data());
    EXPECT_EQ(Elements(rowCopy), (std::vector<double>{1, 2, 3}));
    Matrix3x1 column;
    Fill(column, {4, 5, 6});
    Matrix3x1 columnCopy;
    columnCopy = column;
    EXPECT_NE(columnCopy.Data(), column.Data());
    EXPECT_EQ(Elements(columnCopy), (std::vector<double>{4, 5, 6}));
}

TEST(SizedMatrixTest, CopyOfAHeapMatrixGetsItsOwnBlock) {
    const Matrix3x3 source = HeapColumn();
    ASSERT_NE(source.OwnedBuffer(), nullptr);
    Matrix3x3 copy(source);
    EXPECT_EQ(copy.Rows(), 3u);
    EXPECT_EQ(copy.Cols(), 1u);
    // The copy keeps the 3x1 shape and the values of its heap-held source.
    EXPECT_EQ(Elements(copy), (std::vector<double>{6, 15, 24}));
    // The 3 elements fit the inline storage, so the copy needs no block of its own.
    EXPECT_TRUE(copy.UsesInlineStorage());

    Matrix1x3 row;
    // 2x3 is 6 elements, beyond the 1x3 inline room, so row moves to a heap block, and its copy
    // must get a distinct one.
    ASSERT_NE(row.Resize(2, 3), nullptr);
    Fill(row, {1, 2, 3, 4, 5, 6});
    Matrix1x3 rowCopy(row);
    ASSERT_NE(rowCopy.OwnedBuffer(), nullptr);
    EXPECT_NE(rowCopy.OwnedBuffer(), row.OwnedBuffer());
    EXPECT_EQ(Elements(rowCopy), (std::vector<double>{1, 2, 3, 4, 5, 6}));
}

TEST(SizedMatrixTest, SelfAssignmentKeepsTheElements) {
    Matrix3x3 m;
    Fill(m, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    Matrix3x3& alias = m;
    // Assigning a matrix to itself through a reference must leave its elements intact, and so must
    // self move-assignment.
    m = alias;
    EXPECT_EQ(Elements(m), kOneToNine);
    m = std::move(alias);
    EXPECT_EQ(Elements(m), kOneToNine);
}

TEST(SizedMatrixTest, MoveOfAnInlineMatrixCopiesIntoTheTargetsStorage) {
    Matrix3x3 source;
    Fill(source, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    // Inline elements cannot be handed over, so they are copied, and the source is reset to zeros.
    Matrix3x3 moved(std::move(source));
    EXPECT_TRUE(moved.UsesInlineStorage());
    EXPECT_EQ(Elements(moved), kOneToNine);
    // The source is left as a fresh zero matrix.
    EXPECT_TRUE(source.UsesInlineStorage());
    EXPECT_EQ(Elements(source), std::vector<double>(9, 0.0));

    Matrix3x3 assigned;
    assigned = std::move(moved);
    EXPECT_TRUE(assigned.UsesInlineStorage());
    EXPECT_EQ(Elements(assigned), kOneToNine);
}

TEST(SizedMatrixTest, MoveOfAHeapMatrixTakesItsBlock) {
    Matrix3x3 source = HeapColumn();
    const double* block = source.OwnedBuffer();
    ASSERT_NE(block, nullptr);
    // The owned block is transferred: the target's Data is the same address, and the source falls
    // back to inline storage with no block.
    Matrix3x3 moved(std::move(source));
    EXPECT_EQ(moved.OwnedBuffer(), block);
    EXPECT_EQ(moved.Data(), block);
    EXPECT_EQ(Elements(moved), (std::vector<double>{6, 15, 24}));
    EXPECT_EQ(source.OwnedBuffer(), nullptr);
    EXPECT_TRUE(source.UsesInlineStorage());

    Matrix3x3 assigned = HeapColumn();
    // After move assignment the target reads the moved block and its values, not the block it held
    // before.
    assigned = std::move(moved);
    EXPECT_EQ(assigned.Data(), block);
    EXPECT_EQ(Elements(assigned), (std::vector<double>{6, 15, 24}));
}

TEST(SizedMatrixTest, MatricesReturnedByValueStayUsable) {
    std::vector<Matrix3x3> list;
    // Twenty push_back calls outgrow the vector's capacity more than once and relocate earlier
    // matrices; each must still read its own i at (1,1) from inline storage.
    for (int i = 0; i < 20; ++i) {
        Matrix3x3 m;
        m.SetElement(1, 1, i);
        list.push_back(m); // reallocation moves the earlier ones
    }
    for (int i = 0; i < 20; ++i) {
        EXPECT_TRUE(list[i].UsesInlineStorage());
        double value = -1;
        ASSERT_TRUE(list[i].GetElement(1, 1, value));
        EXPECT_EQ(value, i);
    }
}

TEST(SizedMatrixTest, AdoptWithTheOwnShapeCopiesTheValues) {
    Matrix3x3 m;
    double* buffer = new double[9]{9, 8, 7, 6, 5, 4, 3, 2, 1};
    double* const given = buffer;
    // 3x3 matches the declared shape, so the values are copied inline and the buffer stays with
    // the caller, who deletes it.
    m.Adopt(buffer, 3, 3);
    EXPECT_EQ(buffer, given);
    EXPECT_TRUE(m.UsesInlineStorage());
    EXPECT_EQ(m.OwnedBuffer(), nullptr);
    EXPECT_EQ(Elements(m), (std::vector<double>{9, 8, 7, 6, 5, 4, 3, 2, 1}));
    delete[] buffer;
}

TEST(SizedMatrixTest, AdoptWithAnotherShapeTakesTheBufferAndHandsBackTheOldOne) {
    Matrix3x1 column;
    double* first = new double[6]{1, 2, 3, 4, 5, 6};
    double* buffer = first;
    // 2x3 differs from the declared shape, so the matrix takes the buffer and its capacity becomes
    // 2x3. The reference is set to the block owned before, here none.
    column.Adopt(buffer, 2, 3);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(column.OwnedBuffer(), first);
    EXPECT_EQ(column.Rows(), 2u);
    EXPECT_EQ(column.Cols(), 3u);
    EXPECT_EQ(column.CapacityRows(), 2u);
    EXPECT_EQ(column.CapacityCols(), 3u);
    EXPECT_EQ(Elements(column), (std::vector<double>{1, 2, 3, 4, 5, 6}));

    double* second = new double[2]{7, 8};
    buffer = second;
    // Adopting again hands first back through the reference so the caller can delete it; second is
    // now owned.
    column.Adopt(buffer, 1, 2);
    EXPECT_EQ(buffer, first);
    EXPECT_EQ(Elements(column), (std::vector<double>{7, 8}));
    delete[] buffer;

    // Back to the own shape: values copied inline, the block stays owned.
    double* own = new double[3]{4, 5, 6};
    buffer = own;
    // The declared 3x1 shape copies the values inline, the caller keeps own, and second stays
    // owned by the matrix.
    column.Adopt(buffer, 3, 1);
    EXPECT_EQ(buffer, own);
    EXPECT_TRUE(column.UsesInlineStorage());
    EXPECT_EQ(column.OwnedBuffer(), second);
    EXPECT_EQ(Elements(column), (std::vector<double>{4, 5, 6}));
    delete[] own;
}

TEST(SizedMatrixTest, AdoptOfNoBufferDoesNothing) {
    Matrix3x3 m;
    Fill(m, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    double* none = nullptr;
    // A null buffer is ignored even with a new shape, and the 3x3 values stay.
    m.Adopt(none, 2, 2);
    EXPECT_EQ(m.Rows(), 3u);
    EXPECT_EQ(Elements(m), kOneToNine);
}

} // namespace

// Small dense matrices of doubles: storage and arithmetic.
//
// Elements are stored row by row, element (row, col) at data[row * cols + col]. A matrix keeps
// its elements either in inline storage of its own (see SizedMatrix) or in a heap block that
// it owns; products of other shapes than the inline one move it onto the heap. Sums of
// products are accumulated in long double, in increasing k. Shapes are limited to 2^32 - 1
// elements.
#pragma once

#include "foundation/geometry/XYPair.h"

#include <cstddef>
#include <cstdint>
#include <new>

namespace BaseTypes {

// T: the element type; P: the element type of the matrices it is combined with.
template <typename T, typename P> class Matrix {
public:
    // Transposes in place; a matrix without data is left alone.
    virtual Matrix& Transpose();
    // Changes the shape; answers the data, or null when a larger block cannot be allocated.
    virtual T* Resize(unsigned newRows, unsigned newCols);
    // Takes a heap block of the given shape; see SizedMatrix::Adopt.
    virtual void Adopt(T*& buffer, unsigned newRows, unsigned newCols) = 0;

    bool GetElement(unsigned row, unsigned col, T& value) const;
    bool SetElement(unsigned row, unsigned col, T value);

    // Copies shape (column count) and elements when the row counts agree and the other's
    // elements fit this matrix's storage; otherwise nothing happens.
    Matrix& CopyFrom(const Matrix& other);
    // result = this x other; false when a shape does not fit or data is missing.
    bool Multiply(const Matrix<P, T>& other, Matrix& result) const;
    // this = this x other; unchanged when a shape does not fit or memory runs out.
    Matrix& Product(const Matrix<P, T>& other);
    // Frees the owned buffer; a matrix whose elements were in it returns to its inline storage.
    void FreeBuffer();

    // The diagonal matrix of the triplet's x, y and z (defined in foundation/SizedMatrix.h).
    static SizedMatrix<T, 3, 3, P> To3x3(const XYZTriplet<double>& triplet);

    unsigned Rows() const { return rows; }
    unsigned Cols() const { return cols; }
    unsigned CapacityRows() const { return capacityRows; }
    unsigned CapacityCols() const { return capacityCols; }
    T* Data() { return data; }
    const T* Data() const { return data; }
    const T* OwnedBuffer() const { return ownedBuffer; }
    bool UsesInlineStorage() const { return data != nullptr && data == inlineCells; }

protected:
    Matrix(T* inlineStorage, unsigned inlineRowCount, unsigned inlineColCount)
        : data(inlineStorage), rows(inlineRowCount), cols(inlineColCount),
          capacityRows(inlineRowCount), capacityCols(inlineColCount), inlineCells(inlineStorage),
          inlineRows(inlineRowCount), inlineCols(inlineColCount) {}
    ~Matrix() { delete[] ownedBuffer; }
    Matrix(const Matrix&) = delete;
    Matrix& operator=(const Matrix&) = delete;

    static std::size_t CountOf(unsigned rowCount, unsigned colCount) {
        return static_cast<std::size_t>(rowCount) * colCount;
    }
    static bool ShapeTooLarge(unsigned rowCount, unsigned colCount) {
        return static_cast<std::uint64_t>(rowCount) * colCount > UINT32_MAX;
    }
    std::size_t ElementCount() const { return CountOf(rows, cols); }
    std::size_t Capacity() const { return CountOf(capacityRows, capacityCols); }

    // Points data back at the inline storage with the inline shape, all elements 0. The owned
    // buffer, if any, stays owned.
    void ResetToInline();
    // Becomes a copy of other's shape and elements (heap storage when they do not fit inline).
    void AssignCopy(const Matrix& other);
    // Takes other's elements (its heap block when it has one) and resets other.
    void AssignMove(Matrix& other) noexcept;

    T* ownedBuffer = nullptr;
    T* data = nullptr;
    unsigned rows = 0;
    unsigned cols = 0;
    unsigned capacityRows = 0;
    unsigned capacityCols = 0;

private:
    // result(i, j) = sum over k of a(i, k) * b(k, j), into a block of aRows x bCols elements.
    static void MultiplyInto(const T* a, const P* b, unsigned aRows, unsigned aCols, unsigned bCols,
                             T* out);
    void TransposeRectangular();

    T* inlineCells = nullptr;
    unsigned inlineRows = 0;
    unsigned inlineCols = 0;
};

template <typename T, typename P> Matrix<T, P>& Matrix<T, P>::Transpose() {
    if (data == nullptr)
        return *this;
    if (rows != cols) {
        TransposeRectangular();
        return *this;
    }
    for (unsigned i = 0; i < rows; ++i) {
        for (unsigned j = i + 1; j < cols; ++j) {
            T t = data[CountOf(i, cols) + j];
            data[CountOf(i, cols) + j] = data[CountOf(j, cols) + i];
            data[CountOf(j, cols) + i] = t;
        }
    }
    return *this;
}

// Moves element (i, j) to (j, i) of the exchanged shape by following each permutation cycle
// once: position p of the old layout goes to position (p mod cols) * rows + p div cols.
template <typename T, typename P> void Matrix<T, P>::TransposeRectangular() {
    const std::size_t count = ElementCount();
    const std::size_t last = count == 0 ? 0 : count - 1;
    auto target = [this, last](std::size_t p) { return p == last ? last : (p * rows) % last; };
    for (std::size_t start = 1; start + 1 < count; ++start) {
        // Handle each cycle from its smallest position only.
        std::size_t p = target(start);
        while (p > start)
            p = target(p);
        if (p < start)
            continue;
        T carried = data[start];
        p = target(start);
        while (p != start) {
            T next = data[p];
            data[p] = carried;
            carried = next;
            p = target(p);
        }
        data[start] = carried;
    }
    const unsigned oldRows = rows;
    rows = cols;
    cols = oldRows;
}

template <typename T, typename P> T* Matrix<T, P>::Resize(unsigned newRows, unsigned newCols) {
    if (ShapeTooLarge(newRows, newCols))
        return nullptr;
    if (Capacity() >= CountOf(newRows, newCols)) {
        rows = newRows;
        cols = newCols;
        return data;
    }
    T* block = new (std::nothrow) T[CountOf(newRows, newCols)]();
    if (block == nullptr)
        return nullptr;
    delete[] ownedBuffer;
    ownedBuffer = block;
    data = block;
    rows = capacityRows = newRows;
    cols = capacityCols = newCols;
    return block;
}

template <typename T, typename P>
bool Matrix<T, P>::GetElement(unsigned row, unsigned col, T& value) const {
    if (data == nullptr || row >= rows || col >= cols)
        return false;
    value = data[CountOf(row, cols) + col];
    return true;
}

template <typename T, typename P>
bool Matrix<T, P>::SetElement(unsigned row, unsigned col, T value) {
    if (data == nullptr || row >= rows || col >= cols)
        return false;
    data[CountOf(row, cols) + col] = value;
    return true;
}

template <typename T, typename P> Matrix<T, P>& Matrix<T, P>::CopyFrom(const Matrix& other) {
    if (&other == this || other.rows != rows)
        return *this;
    if (other.ElementCount() > Capacity())
        return *this;
    cols = other.cols;
    if (cols == 0 || data == nullptr || other.data == nullptr)
        return *this;
    for (std::size_t i = 0; i < ElementCount(); ++i)
        data[i] = other.data[i];
    return *this;
}

template <typename T, typename P>
void Matrix<T, P>::MultiplyInto(const T* a, const P* b, unsigned aRows, unsigned aCols,
                                unsigned bCols, T* out) {
    for (unsigned i = 0; i < aRows; ++i) {
        for (unsigned j = 0; j < bCols; ++j) {
            long double sum = 0.0L;
            for (unsigned k = 0; k < aCols; ++k)
                sum += static_cast<long double>(a[CountOf(i, aCols) + k]) *
                       static_cast<long double>(b[CountOf(k, bCols) + j]);
            out[CountOf(i, bCols) + j] = static_cast<T>(sum);
        }
    }
}

template <typename T, typename P>
bool Matrix<T, P>::Multiply(const Matrix<P, T>& other, Matrix& result) const {
    if (data == nullptr || other.Data() == nullptr || result.data == nullptr)
        return false;
    if (cols != other.Rows() || result.rows != rows || result.cols != other.Cols())
        return false;
    const bool aliased = static_cast<const void*>(&result) == static_cast<const void*>(this) ||
                         static_cast<const void*>(&result) == static_cast<const void*>(&other);
    if (!aliased) {
        MultiplyInto(data, other.Data(), rows, cols, other.Cols(), result.data);
        return true;
    }
    // The result is one of the operands: compute aside, then copy in.
    T* block = new (std::nothrow) T[result.ElementCount()];
    if (block == nullptr)
        return false;
    MultiplyInto(data, other.Data(), rows, cols, other.Cols(), block);
    for (std::size_t i = 0; i < result.ElementCount(); ++i)
        result.data[i] = block[i];
    delete[] block;
    return true;
}

template <typename T, typename P> Matrix<T, P>& Matrix<T, P>::Product(const Matrix<P, T>& other) {
    if (data == nullptr || other.Data() == nullptr || other.Rows() != cols)
        return *this;
    const unsigned newCols = other.Cols();
    T* block = new (std::nothrow) T[CountOf(rows, newCols)];
    if (block == nullptr)
        return *this;
    MultiplyInto(data, other.Data(), rows, cols, newCols, block);
    Adopt(block, rows, newCols);
    delete[] block;
    return *this;
}

template <typename T, typename P> void Matrix<T, P>::FreeBuffer() {
    const bool dataWasOwned = ownedBuffer != nullptr && data == ownedBuffer;
    delete[] ownedBuffer;
    ownedBuffer = nullptr;
    if (!dataWasOwned)
        return;
    if (inlineCells != nullptr) {
        ResetToInline();
        return;
    }
    data = nullptr;
    rows = cols = capacityRows = capacityCols = 0;
}

template <typename T, typename P> void Matrix<T, P>::ResetToInline() {
    data = inlineCells;
    rows = capacityRows = inlineRows;
    cols = capacityCols = inlineCols;
    for (std::size_t i = 0; i < ElementCount(); ++i)
        data[i] = T{};
}

template <typename T, typename P> void Matrix<T, P>::AssignCopy(const Matrix& other) {
    if (&other == this)
        return;
    FreeBuffer();
    ResetToInline();
    if (other.data == nullptr)
        return;
    const std::size_t count = other.ElementCount();
    if (count > Capacity()) {
        ownedBuffer = new T[count];
        data = ownedBuffer;
        capacityRows = other.rows;
        capacityCols = other.cols;
    }
    rows = other.rows;
    cols = other.cols;
    for (std::size_t i = 0; i < count; ++i)
        data[i] = other.data[i];
}

template <typename T, typename P> void Matrix<T, P>::AssignMove(Matrix& other) noexcept {
    if (&other == this)
        return;
    FreeBuffer();
    ResetToInline();
    if (other.ownedBuffer != nullptr && other.data == other.ownedBuffer) {
        ownedBuffer = other.ownedBuffer;
        data = ownedBuffer;
        rows = other.rows;
        cols = other.cols;
        capacityRows = other.capacityRows;
        capacityCols = other.capacityCols;
        other.ownedBuffer = nullptr;
        other.ResetToInline();
        return;
    }
    if (other.data != nullptr && other.ElementCount() <= Capacity()) {
        rows = other.rows;
        cols = other.cols;
        for (std::size_t i = 0; i < ElementCount(); ++i)
            data[i] = other.data[i];
    }
    other.FreeBuffer();
    other.ResetToInline();
}

} // namespace BaseTypes

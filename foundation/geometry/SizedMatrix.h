// Matrices with room for R x C elements inside the object, so that the camera model's 3 x 3,
// 1 x 3 and 3 x 1 matrices need no heap memory. Elements start at 0. Copies and moves carry
// the shape and elements; each object keeps its elements in its own storage.
#pragma once

#include "foundation/geometry/Matrix.h"

namespace BaseTypes {

template <typename T, unsigned R, unsigned C, typename P> class SizedMatrix : public Matrix<T, P> {
    static_assert(R > 0 && C > 0, "a sized matrix has at least one row and one column");

public:
    SizedMatrix() : Matrix<T, P>(cells, R, C) {}
    SizedMatrix(const SizedMatrix& other) : Matrix<T, P>(cells, R, C) { this->AssignCopy(other); }
    SizedMatrix(SizedMatrix&& other) noexcept : Matrix<T, P>(cells, R, C) {
        this->AssignMove(other);
    }
    SizedMatrix& operator=(const SizedMatrix& other) {
        this->AssignCopy(other);
        return *this;
    }
    SizedMatrix& operator=(SizedMatrix&& other) noexcept {
        this->AssignMove(other);
        return *this;
    }
    ~SizedMatrix() = default;

    // With the inline shape (R, C): data returns to the inline storage (an owned buffer stays
    // owned) and the R x C values are copied from the buffer, which stays the caller's.
    // With any other shape: the buffer becomes this matrix's owned data, and the caller's
    // pointer receives the previously owned buffer (null when none), which the caller frees.
    void Adopt(T*& buffer, unsigned newRows, unsigned newCols) override;

private:
    T cells[R * C]{};
};

template <typename T, unsigned R, unsigned C, typename P>
void SizedMatrix<T, R, C, P>::Adopt(T*& buffer, unsigned newRows, unsigned newCols) {
    if (buffer == nullptr)
        return;
    if (newRows == R && newCols == C) {
        this->data = cells;
        this->rows = this->capacityRows = R;
        this->cols = this->capacityCols = C;
        for (unsigned i = 0; i < R * C; ++i)
            cells[i] = buffer[i];
        return;
    }
    T* previous = this->ownedBuffer;
    this->ownedBuffer = buffer;
    this->data = buffer;
    this->rows = this->capacityRows = newRows;
    this->cols = this->capacityCols = newCols;
    buffer = previous;
}

template <typename T, typename P>
SizedMatrix<T, 3, 3, P> Matrix<T, P>::To3x3(const XYZTriplet<double>& triplet) {
    SizedMatrix<T, 3, 3, P> matrix;
    triplet.FillDiagonal(matrix);
    return matrix;
}

extern template class Matrix<double, double>;
extern template class SizedMatrix<double, 3, 3, double>;
extern template class SizedMatrix<double, 3, 1, double>;
extern template class SizedMatrix<double, 1, 3, double>;

} // namespace BaseTypes

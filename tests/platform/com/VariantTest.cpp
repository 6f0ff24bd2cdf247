/*
 * Checks the automation value helpers from platform/com.h. VariantChangeType is driven through a
 * table of source values, target types and expected HRESULTs, and NumberOf flattens numeric
 * results to a double so they can be compared. Further tests cover in-place coercion, deep copies
 * of ScopedVariant, one-dimensional SAFEARRAY bounds and locking, PropertyBag name matching with
 * coercion on read, and RegistrationStore subtree deletion. Each test builds its own objects, so
 * the tests share no state.
 */
#include "platform/com.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// One row of the coercion table. A non-null text means the result is compared as a string,
// otherwise number is compared; both are ignored when result is a failure code.
struct Coercion {
    const char* label;
    ScopedVariant source;
    VARTYPE target;
    HRESULT result;
    double number;       // the expected value of a numeric or boolean target
    const wchar_t* text; // the expected text of a VT_BSTR target
};

// Widens whichever member the tag selects to double, so a single EXPECT_DOUBLE_EQ serves every
// target type. VT_BOOL yields the raw VARIANT_BOOL, so true reads as -1. Any other tag gives NaN,
// which equals nothing and so fails the comparison.
double NumberOf(const VARIANT& v) {
    switch (v.vt) {
    case VT_I2:
        return v.iVal;
    case VT_I4:
        return v.lVal;
    case VT_UI4:
        return v.ulVal;
    case VT_UI1:
        return v.bVal;
    case VT_R4:
        return v.fltVal;
    case VT_R8:
        return v.dblVal;
    case VT_BOOL:
        return v.boolVal;
    default:
        return std::nan("");
    }
}

} // namespace

TEST(Variant, CoercesBetweenTheAutomationKinds) {
    double byRefValue = 6.5;
    // The by-reference text case stores this string's address, so the string must live through the
    // whole loop; it is freed after the loop.
    BSTR byRefText = SysAllocString(L"42");
    // The rounding rows follow round-half-to-even: 2.5 becomes 2, 3.5 becomes 4 and -2.5 becomes
    // -2. The overflow rows sit just outside the target range: 40000 exceeds the I2 maximum of
    // 32767 and 4000000000 exceeds the I4 maximum of 2147483647, while the same UI4 fits R8
    // exactly.
    const Coercion cases[] = {
        {"int to text", ScopedVariant::I4(-7), VT_BSTR, S_OK, 0, L"-7"},
        {"double to text", ScopedVariant::R8(0.1), VT_BSTR, S_OK, 0, L"0.1"},
        {"bool to text", ScopedVariant::Bool(true), VT_BSTR, S_OK, 0, L"-1"},
        {"empty to text", ScopedVariant(), VT_BSTR, S_OK, 0, L""},
        {"half rounds to even (down)", ScopedVariant::R8(2.5), VT_I4, S_OK, 2, nullptr},
        {"half rounds to even (up)", ScopedVariant::R8(3.5), VT_I4, S_OK, 4, nullptr},
        {"negative half", ScopedVariant::R8(-2.5), VT_I2, S_OK, -2, nullptr},
        {"too large for I4", ScopedVariant::R8(1e10), VT_I4, DISP_E_OVERFLOW, 0, nullptr},
        {"too large for I2", ScopedVariant::I4(40000), VT_I2, DISP_E_OVERFLOW, 0, nullptr},
        {"negative to UI4", ScopedVariant::I4(-1), VT_UI4, DISP_E_OVERFLOW, 0, nullptr},
        {"UI4 beyond I4", ScopedVariant::UI4(4000000000u), VT_I4, DISP_E_OVERFLOW, 0, nullptr},
        {"UI4 to R8", ScopedVariant::UI4(4000000000u), VT_R8, S_OK, 4e9, nullptr},
        {"text with spaces", ScopedVariant::Text(L" 12 "), VT_I2, S_OK, 12, nullptr},
        {"decimal text", ScopedVariant::Text(L"-1.25"), VT_R8, S_OK, -1.25, nullptr},
        {"word", ScopedVariant::Text(L"abc"), VT_I4, DISP_E_TYPEMISMATCH, 0, nullptr},
        {"empty text", ScopedVariant::Text(L""), VT_R8, DISP_E_TYPEMISMATCH, 0, nullptr},
        {"true text", ScopedVariant::Text(L"TRUE"), VT_BOOL, S_OK, VARIANT_TRUE, nullptr},
        {"false text", ScopedVariant::Text(L"false"), VT_BOOL, S_OK, 0, nullptr},
        {"any non-zero is true", ScopedVariant::I4(5), VT_BOOL, S_OK, VARIANT_TRUE, nullptr},
        {"zero is false", ScopedVariant::R8(0.0), VT_BOOL, S_OK, 0, nullptr},
        {"true as a number", ScopedVariant::Bool(true), VT_I4, S_OK, -1, nullptr},
        {"empty as a number", ScopedVariant(), VT_I4, S_OK, 0, nullptr},
        {"short to float", ScopedVariant::I2(-3), VT_R4, S_OK, -3, nullptr},
        {"by-reference double", ScopedVariant::Ref(VT_R8, &byRefValue), VT_I4, S_OK, 6, nullptr},
        {"by-reference text", ScopedVariant::Ref(VT_BSTR, &byRefText), VT_R8, S_OK, 42, nullptr},
        {"array", ScopedVariant::Array(SafeArrayCreateVector(VT_R8, 0, 2)), VT_R8,
         DISP_E_TYPEMISMATCH, 0, nullptr},
    };
    for (const Coercion& c : cases) {
        SCOPED_TRACE(c.label);
        ScopedVariant out;
        // ASSERT rather than EXPECT: a wrong HRESULT ends the test before out is read as if it
        // held the target type.
        ASSERT_EQ(VariantChangeType(&out, &c.source, 0, c.target), c.result);
        if (FAILED(c.result)) {
            // A failed coercion must leave the destination empty, not partly converted.
            EXPECT_EQ(out.vt, VT_EMPTY);
            continue;
        }
        // The tag is checked first because NumberOf and bstrVal both read the union according to
        // the tag.
        ASSERT_EQ(out.vt, c.target);
        if (c.text != nullptr)
            EXPECT_EQ(BstrToString(out.bstrVal), c.text);
        else
            EXPECT_DOUBLE_EQ(NumberOf(out), c.number);
    }
    SysFreeString(byRefText);
}

TEST(Variant, ChangesTypeInPlaceFreeingTheOldText) {
    ScopedVariant value = ScopedVariant::Text(L"17");
    // Source and destination are the same variant, so the text must be read before the value is
    // replaced with 17.
    ASSERT_EQ(VariantChangeType(&value, &value, 0, VT_I4), S_OK);
    EXPECT_EQ(value.vt, VT_I4);
    EXPECT_EQ(value.lVal, 17);
}

TEST(Variant, CopyDuplicatesTextAndArrays) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_R8, 0, 3);
    // Element 2 is written straight through pvData before the array is wrapped, so the copy can be
    // checked for the same contents.
    static_cast<double*>(array->pvData)[2] = 9.5;
    ScopedVariant original = ScopedVariant::Array(array);
    ScopedVariant copy = original;
    ASSERT_EQ(copy.vt, VT_ARRAY | VT_R8);
    // Distinct array pointers holding equal contents show a deep copy rather than a shared array.
    EXPECT_NE(copy.parray, original.parray);
    EXPECT_EQ(static_cast<double*>(copy.parray->pvData)[2], 9.5);

    ScopedVariant text = ScopedVariant::Text(L"abc");
    ScopedVariant textCopy = text;
    EXPECT_NE(textCopy.bstrVal, text.bstrVal);
    // Clearing the original frees its string; textCopy still reading abc shows that it holds a
    // separate BSTR.
    VariantClear(&text);
    EXPECT_EQ(BstrToString(textCopy.bstrVal), L"abc");
}

TEST(SafeArray, OneDimensionWithBounds) {
    // A lower bound of 5 and 4 elements give an upper bound of 5 + 4 - 1 = 8.
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 5, 4);
    ASSERT_NE(array, nullptr);
    LONG low = 0, high = 0;
    VARTYPE type = VT_EMPTY;
    EXPECT_EQ(SafeArrayGetDim(array), 1u);
    EXPECT_EQ(SafeArrayGetLBound(array, 1, &low), S_OK);
    EXPECT_EQ(SafeArrayGetUBound(array, 1, &high), S_OK);
    EXPECT_EQ(SafeArrayGetVartype(array, &type), S_OK);
    EXPECT_EQ(low, 5);
    EXPECT_EQ(high, 8);
    EXPECT_EQ(type, VT_UI1);
    // Dimensions are numbered from 1, so dimension 2 of a vector is out of range.
    EXPECT_EQ(SafeArrayGetLBound(array, 2, &low), DISP_E_BADINDEX);

    void* data = nullptr;
    ASSERT_EQ(SafeArrayAccessData(array, &data), S_OK);
    // While SafeArrayAccessData holds its lock, destroying the array must fail; the matching
    // unaccess has to come first.
    EXPECT_NE(SafeArrayDestroy(array), S_OK); // locked
    EXPECT_EQ(SafeArrayUnaccessData(array), S_OK);
    EXPECT_EQ(SafeArrayDestroy(array), S_OK);
}

TEST(SafeArray, RefusesUnsizedTypesAndHugeCounts) {
    // Both a VT_BSTR vector and one of 0xFFFFFFFF eight-byte elements must come back null. A
    // zero-length vector, by contrast, is a real array that still needs destroying.
    EXPECT_EQ(SafeArrayCreateVector(VT_BSTR, 0, 1), nullptr);
    EXPECT_EQ(SafeArrayCreateVector(VT_R8, 0, 0xFFFFFFFFu), nullptr);
    SAFEARRAY* empty = SafeArrayCreateVector(VT_R8, 0, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(SafeArrayDestroy(empty), S_OK);
}

TEST(PropertyBag, NamesIgnoreCaseAndReadsCoerce) {
    PropertyBag bag;
    ScopedVariant written = ScopedVariant::Text(L"300");
    ASSERT_EQ(bag.Write(L"ScrollPosX", &written), S_OK);

    ScopedVariant asNumber = ScopedVariant::I4(0);
    // The VT_I4 already in asNumber asks Read to convert the stored text to that type. The name
    // differs from the written one only in case.
    ASSERT_EQ(bag.Read(L"scrollposx", &asNumber, nullptr), S_OK);
    EXPECT_EQ(asNumber.vt, VT_I4);
    EXPECT_EQ(asNumber.lVal, 300);

    ScopedVariant asStored;
    // An empty variant asks for the value as stored, so the text comes back as VT_BSTR.
    ASSERT_EQ(bag.Read(L"SCROLLPOSX", &asStored, nullptr), S_OK);
    EXPECT_EQ(asStored.vt, VT_BSTR);

    ScopedVariant missing;
    // A name that was never written gives E_INVALIDARG, not an empty result.
    EXPECT_EQ(bag.Read(L"ImagePath", &missing, nullptr), E_INVALIDARG);
    ScopedVariant word = ScopedVariant::Text(L"wide");
    bag.Set(L"Width", word);
    ScopedVariant badNumber = ScopedVariant::I4(0);
    // When the stored text cannot become the requested type, Read passes on the coercion error.
    EXPECT_EQ(bag.Read(L"Width", &badNumber, nullptr), DISP_E_TYPEMISMATCH);
    // Two entries, ScrollPosX and Width: reads under other casings added no duplicates.
    EXPECT_EQ(bag.Size(), 2u);
}

TEST(RegistrationStore, DeletesATreeButNotItsNeighbours) {
    RegistrationStore store;
    store.SetValue(L"CLSID\\{A}", L"", L"a");
    store.SetValue(L"CLSID\\{A}\\InprocServer32", L"ThreadingModel", L"Apartment");
    store.SetValue(L"CLSID\\{A}X", L"", L"neighbour");
    EXPECT_EQ(store.GetValue(L"CLSID\\{A}\\InprocServer32", L"ThreadingModel"), L"Apartment");
    // DeleteTree must match whole path components. CLSID\{A}X shares the text prefix of CLSID\{A}
    // but is a sibling, not a child, so it survives.
    store.DeleteTree(L"CLSID\\{A}");
    EXPECT_FALSE(store.HasKey(L"CLSID\\{A}"));
    EXPECT_FALSE(store.HasKey(L"CLSID\\{A}\\InprocServer32"));
    EXPECT_TRUE(store.HasKey(L"CLSID\\{A}X"));
    // An existing key still answers a missing value name with nullopt.
    EXPECT_EQ(store.GetValue(L"CLSID\\{A}X", L"missing"), std::nullopt);
    // Only the neighbour is left, so both the deleted key and its subkey are gone from the count.
    EXPECT_EQ(store.KeyCount(), 1u);
}

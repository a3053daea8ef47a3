#pragma once

// Variant arrays as the host passes them. An array is a QVariantList with low bound 0.
// "Empty" (never assigned) is an invalid QVariant; "null" (a database NULL) is a valid variant
// holding std::nullptr_t (varNull()) or any other null value.

#include <QVariant>
#include <QVariantList>

namespace platform {

QVariant varArrayOf(const QVariantList& values);
QVariant varNull();
QVariant varEmpty();
bool varIsNull(const QVariant& v);
bool varIsEmpty(const QVariant& v);
bool varIsArray(const QVariant& v);
// 0 for an array; 0 also for a non-array, whose high bound is -1, so loops over it do nothing.
int varArrayLowBound(const QVariant& v);
// -1 for an empty array or a non-array.
int varArrayHighBound(const QVariant& v);
// Empty (invalid) when v is no array or i is out of bounds.
QVariant varArrayGet(const QVariant& v, int i);

} // namespace platform

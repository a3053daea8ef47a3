/*
 * Gives QVariant separate null, empty and array states, with arrays held as QVariantList and
 * indexed from 0.
 */
#include "platform/core/VariantArray.h"

namespace platform {

QVariant varArrayOf(const QVariantList& values)
{
    return QVariant(values);
}

QVariant varNull()
{
    return QVariant::fromValue(nullptr);
}

QVariant varEmpty()
{
    return {};
}

bool varIsNull(const QVariant& v)
{
    // isNull() is also true for an invalid variant, so validity is what tells null from empty.
    return v.isValid() && v.isNull();
}

bool varIsEmpty(const QVariant& v)
{
    return !v.isValid();
}

bool varIsArray(const QVariant& v)
{
    return v.metaType() == QMetaType::fromType<QVariantList>();
}

int varArrayLowBound(const QVariant&)
{
    return 0;
}

int varArrayHighBound(const QVariant& v)
{
    // An empty array gives -1 as well, so a loop from low to high bound runs zero times in both
    // cases.
    if (!varIsArray(v))
        return -1;
    return int(v.toList().size()) - 1;
}

QVariant varArrayGet(const QVariant& v, int i)
{
    if (!varIsArray(v))
        return {};
    const QVariantList list = v.toList();
    if (i < 0 || i >= list.size())
        return {};
    return list.at(i);
}

} // namespace platform

#pragma once
// The stored rows of [联系人] the contact window tests look at.
#include "tests/support/DbRows.h"

namespace contacts {

// The stored values of one contact (empty when the row is not there).
inline QVector<QVariant> row(long id) {
    return db::record(QStringLiteral("select * from [联系人] where [联系人编号]=%1").arg(id));
}

inline int count() {
    return db::count(QStringLiteral("select * from [联系人]"));
}

// Highest contact number (the row added last).
inline long lastId() {
    return db::lastKey(QStringLiteral("联系人"), QStringLiteral("联系人编号"));
}

} // namespace contacts

#pragma once
// The 密码 of the settings row, as the password window tests write and read it.
#include "security/PasswordCodec.h"
#include "tests/support/DbRows.h"

namespace passwords {

// How a Null 密码 is written and shown.
inline const QString Null = QStringLiteral("<null>");

inline QString encoded(const QString& password) {
    return PasswordCodec::EncodePassword(password).text;
}

// The stored 密码 read back through the program's own connection.
inline QString storedPassword() {
    const QVariant v = db::value(QStringLiteral("select [密码] from [参数设置]"));
    return v.isNull() ? Null : v.toString();
}

} // namespace passwords

#pragma once
// The opt-in protection of Tobrin.dat by the login password: turning it on, changing the password
// while it is on, turning it off. Each switch gives the file a new key through
// Maintenance::rekey, so a crash at any moment leaves the old file or the new one. No widgets:
// security/ui/frmEditPassword.h asks and reports.
#include "core/Maintenance.h"
#include "security/PasswordStore.h"

#include <QString>

namespace KeyMode {

// Tobrin.dat is keyed with the login password now.
bool isOn();

struct Result {
    bool ok = false;
    bool replaced = false; // Tobrin.dat has its new key (true also when reopening it failed)
    QString error;         // for the "错误" box; empty when ok
};

// `password` must be the stored login password. A dated backup is made first (keyed as the file
// is now), then the file is keyed with the password.
Result turnOn(const QString& password, const Maintenance::Progress& progress = {});

// The password change while the mode is on: the checks of PasswordStore::Change, then the new
// stored form is written into the copy that is keyed with the new password, so the file's key and
// its stored password always agree.
Result changePassword(const QString& oldTyped, const QString& newPassword, const QString& confirm,
                      const PasswordStore::Encoder& encode, const Maintenance::Progress& progress = {});

// Back to the fixed key, after `password` (the current login password) is given.
Result turnOff(const QString& password, const Maintenance::Progress& progress = {});

} // namespace KeyMode

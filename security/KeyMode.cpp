/*
 * Carries out the three switches of the password key mode. Each checks the typed password, and
 * turnOn and changePassword derive a key from the password and refuse one equal to the program's
 * fixed key. The file then goes to Maintenance::rekey, whose result is copied into a Result. A
 * derived key is wiped on every path once it has been used or refused. turnOn first writes a dated
 * backup, and changePassword writes the new stored password inside the rekeyed copy.
 */
#include "security/KeyMode.h"

#include "core/AppSettings.h"
#include "core/DatabaseKey.h"
#include "core/FaultPoint.h"
#include "core/SqlCipher.h"

namespace KeyMode {
namespace {

const QString kWrong = QStringLiteral("密码验证错误！");

// The typed password is the stored one; otherwise why not, for the "错误" box.
QString checkStored(const QString& typed) {
    const PasswordStore::Stored stored = PasswordStore::Read();
    if (!stored.ok())
        return stored.error;
    // A missing stored password gets its own message, rather than being reported as a wrong
    // password.
    if (!stored.password)
        return QStringLiteral("还没有设置登陆密码，不能用它加密数据文件。");
    return PasswordCodec::CheckPassword(typed, stored.password) ? QString() : kWrong;
}

Result fromMaintenance(const Maintenance::Result& m) {
    Result r;
    r.ok = m.ok;
    r.replaced = m.replaced;
    r.error = m.error;
    return r;
}

} // namespace

bool isOn() {
    return DatabaseKey::passwordInForce();
}

Result turnOn(const QString& password, const Maintenance::Progress& progress) {
    Result r;
    if (isOn()) {
        r.error = QStringLiteral("数据文件已经用登录密码加密。");
        return r;
    }
    r.error = checkStored(password);
    if (!r.error.isEmpty())
        return r;
    QByteArray key = DatabaseKey::fromPassword(password);
    // Refused before any backup or rekey, so nothing on disk has changed yet.
    if (DatabaseKey::isFixed(key)) {
        DatabaseKey::wipe(key);
        r.error = QStringLiteral("这个密码与程序自带的密钥相同，不能用来加密数据文件。请先换一个登陆密码。");
        return r;
    }
    QString why;
    if (!Maintenance::writeBackup(Maintenance::datedBackupPath(), &why)) {
        DatabaseKey::wipe(key);
        r.error = QStringLiteral("加密前的备份没有成功：") + why;
        return r;
    }
    FaultPoint("keymode-backed-up");
    // No extra write is passed: the stored password stays as it is, since it is the one the key
    // was derived from.
    r = fromMaintenance(Maintenance::rekey(key, {}, progress));
    DatabaseKey::wipe(key);
    return r;
}

Result changePassword(const QString& oldTyped, const QString& newPassword, const QString& confirm,
                      const PasswordStore::Encoder& encode, const Maintenance::Progress& progress) {
    Result r;
    QString encoded;
    r.error = PasswordStore::CheckChange(oldTyped, newPassword, confirm, encode, &encoded);
    if (!r.error.isEmpty())
        return r;
    QByteArray key = DatabaseKey::fromPassword(newPassword);
    if (DatabaseKey::isFixed(key)) {
        DatabaseKey::wipe(key);
        r.error = QStringLiteral("这个密码与程序自带的密钥相同，不能用来加密数据文件，请换一个密码。");
        return r;
    }
    // Runs against the rekeyed copy, so the password row changes in the same file that gets the
    // new key; only the first row by rowid is updated. On a prepare failure the error that prepare
    // filled in is kept, and later failures take SQLite's last error.
    const auto writeStored = [&encoded](sqlite3* copy, QString* error) {
        auto st = SqlCipher::prepare(
            copy,
            QStringLiteral("UPDATE [参数设置] SET [密码]=? WHERE rowid=(SELECT min(rowid) FROM [参数设置])"),
            error);
        if (!st || !SqlCipher::bind(st.get(), 1, encoded) || sqlite3_step(st.get()) != SQLITE_DONE) {
            if (st)
                *error = SqlCipher::lastError(copy);
            return false;
        }
        return true;
    };
    r = fromMaintenance(Maintenance::rekey(key, writeStored, progress));
    DatabaseKey::wipe(key);
    // AppSettings follows only when the file was replaced, even if reopening it failed, so the
    // setting matches what is on disk.
    if (r.replaced)
        AppSettings.Password = encoded;
    return r;
}

Result turnOff(const QString& password, const Maintenance::Progress& progress) {
    Result r;
    if (!isOn()) {
        r.error = QStringLiteral("数据文件没有用登录密码加密。");
        return r;
    }
    r.error = checkStored(password);
    if (!r.error.isEmpty())
        return r;
    // No backup and no derived key here: the file goes straight back to the fixed key once the
    // stored password matched.
    return fromMaintenance(Maintenance::rekey(DatabaseKey::fixedKey(), {}, progress));
}

} // namespace KeyMode

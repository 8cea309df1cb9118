/*
 * Packs a record's values into one byte array and reads them back. Each value is a native-order
 * `qint32` length followed by that many UTF-8 bytes, and -1 with no bytes marks a null value.
 * `bytes` and `value` walk the prefixes to one column, while `fill` reads all of them in one pass.
 */
#include "records/CheckedRow.h"

#include <QStringEncoder>
#include <cstring>

namespace Records {

CheckedRow CheckedRow::pack(const Record& r) {
    // Made in one scratch buffer, then copied out at its exact size.
    thread_local QByteArray scratch;
    // `requiredSpace` is an upper bound, so `scratch` may be longer than the row. Only the bytes
    // up to `p` are copied out. E.g. "ab" then null give 4+2+4 = 10 bytes, with lengths 2 and -1.
    static thread_local QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    qsizetype need = 0;
    for (const Text& v : r.values())
        need += qsizetype(sizeof(qint32)) + (v ? encoder.requiredSpace(v->size()) : 0);
    if (scratch.size() < need)
        scratch.resize(need);
    char* p = scratch.data();
    for (const Text& v : r.values()) {
        char* text = p + sizeof(qint32);
        char* end = v ? encoder.appendToBuffer(text, *v) : text;
        const qint32 n = v ? qint32(end - text) : -1;
        std::memcpy(p, &n, sizeof n);
        p = end;
    }
    CheckedRow row;
    row.m_bytes = QByteArray(scratch.constData(), p - scratch.constData());
    return row;
}

// Walks from the start to `column`. It is false for a null value or for a column past the end, and
// a length of -1 skips no bytes.
bool CheckedRow::bytes(int column, const char** data, int* size) const {
    const char* p = m_bytes.constData();
    const char* end = p + m_bytes.size();
    for (int i = 0; p + sizeof(qint32) <= end; ++i) {
        qint32 n;
        std::memcpy(&n, p, sizeof n);
        p += sizeof n;
        if (i == column) {
            *data = p;
            *size = n;
            return n >= 0;
        }
        p += qMax(n, 0);
    }
    return false;
}

Text CheckedRow::value(int column) const {
    const char* data = nullptr;
    int size = 0;
    if (!bytes(column, &data, &size))
        return std::nullopt;
    // Never a null QString for a stored empty text.
    const QString t = QString::fromUtf8(data, size);
    return t.isNull() ? QStringLiteral("") : t;
}

// Fills every value of `out` in one pass. Columns beyond the packed data are set to null.
void CheckedRow::fill(Record& out) const {
    const char* p = m_bytes.constData();
    const char* end = p + m_bytes.size();
    for (int i = 0; i < out.values().size(); ++i) {
        Text v;
        if (p + sizeof(qint32) <= end) {
            qint32 n;
            std::memcpy(&n, p, sizeof n);
            p += sizeof n;
            if (n >= 0) {
                const QString t = QString::fromUtf8(p, n);
                v = t.isNull() ? QStringLiteral("") : t;
                p += n;
            }
        }
        out.setValue(i, v);
    }
}

} // namespace Records

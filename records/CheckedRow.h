#pragma once
// A row its table's check accepted, kept as UTF-8 in one buffer: many rows planned before they
// are written (an import) stay small, and a batch binds them without checking or converting them
// again. Only a store makes one, through the check. It holds the table's columns and nothing of
// what a store writes alongside a row (a contact's lunar birthday).
#include "records/Record.h"

#include <QByteArray>

namespace Records {

template <class R> class Store;
namespace detail {
class StoreBase;
}

class CheckedRow {
public:
    CheckedRow() = default;
    bool isEmpty() const { return m_bytes.isEmpty(); }
    // The stored text of a column, Null as nullopt.
    Text value(int column) const;
    // Every column into `out` (of the same table); its key is left as it is.
    void fill(Record& out) const;

private:
    friend class detail::StoreBase;
    template <class R> friend class Store;
    static CheckedRow pack(const Record& r);
    // The UTF-8 bytes of a column; false for Null.
    bool bytes(int column, const char** data, int* size) const;

    // Per column a 4-byte length (-1 for Null), then its bytes.
    QByteArray m_bytes;
};

} // namespace Records

#pragma once
// The three tables the export writes, in the order they are written, and the loop that writes
// one of them into a worksheet.
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

class RowStream;
class XlsxWriter;

struct ExportTable {
    QString check;   // objectName of the dialog's check box
    QString name;    // the table's name: its worksheet's name and its name in the status texts
    QString sql;     // the statement that reads it
    QString task;    // Label7 while it is written
    QString writing; // Label5 while its rows are written
    QStringList titles;
};

// Companies, contacts, visits.
const QVector<ExportTable>& ExportTables();

// Writes the titles into row 1 and each row of the stream into the rows below, one at a time.
// After each record step(written, total) runs; when it returns false the loop stops there.
// False when the writer failed or the rows could not be read (the writer's error() says why).
bool WriteTable(XlsxWriter& writer, const QStringList& titles, RowStream& rows,
                const std::function<bool(int written, int total)>& step);

// Every table into a worksheet of its own, all its rows, columns fitted; the row count of each
// goes into `totals`. The caller begins and finishes the writer. False when a table could not be
// read (`error` says why) or the writer failed (its error() says why, `error` stays empty).
bool WriteAllTables(XlsxWriter& writer, QVector<int>* totals, QString* error);

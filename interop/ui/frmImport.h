#pragma once
// 导入联系人: choose a file, answer what cannot be known from it (encoding, worksheet), set
// which column is which over a preview of the first rows, look at what the import will do (new
// contacts and companies, duplicates and what to do with each, rows left out), then import in one
// batch with a progress dialog that can be cancelled.
#include "interop/Import.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

class frmImport : public QDialog {
    Q_OBJECT
public:
    explicit frmImport(QWidget* parent = nullptr);

    // Reads `path` as the file to import (what choosing it in the file dialog does); false when it
    // cannot be imported (the message was shown) or the user cancelled the encoding question.
    bool openFile(const QString& path);

    // Rows shown in the preview.
    static constexpr int PreviewRows = 20;

private:
    void browse();
    void showSource();
    void remap();
    void showPlan();
    void importNow();
    void saveMapping();
    void loadMapping();
    void clear();

    QLineEdit* txtFile;
    QPushButton* cmdBrowse;
    QLabel* lblFormat;
    QComboBox* cboEncoding;
    QComboBox* cboSheet;
    QTableWidget* grdPreview;
    QLabel* lblSummary;
    QTableWidget* grdDuplicates;
    QComboBox* cboAllDuplicates;
    QPlainTextEdit* txtProblems;
    QPushButton* cmdLoadMapping;
    QPushButton* cmdSaveMapping;
    QPushButton* cmdImport;
    QPushButton* cmdClose;

    Interop::Source m_source;
    Interop::ColumnMapping m_mapping;
    Interop::Plan m_plan;
    bool m_filling = false; // choosers are being set by code
};

/*
 * Opens the list editor for 企业性质 with a fixed configuration. pick() builds the editor on the
 * stack, gives it the caller's tag and turns selection on before Prompt::exec shows it, so the
 * editor is destroyed once that call returns.
 */
#include "ui/lists/frmCKind.h"

#include "core/Prompt.h"

namespace {
// Positional initialiser: the order of these values must match the field order of
// ClassListEditor::Config.
const ClassListEditor::Config kConfig = {
    "frmCKind",
    "企业性质",
    "企业性质",
    "grdKind",
    "fraSelKind",
    "选择企业性质",
    "txtSelKind",
    "txtKind",
    true,
    nullptr,
    nullptr,
    nullptr,
    "修改/删除企业性质",
    "txtEditKind",
    "添加企业性质",
    "txtAddKind",
    "修改性质",
    "删除性质",
    "添加性质",
    "性质名称：",
    "请填写性质名称后再点击确认！",
    "请选择项目并填写性质名称后再点击确认！",
};
} // namespace

frmCKind::frmCKind(QWidget* opener) : ClassListEditor(kConfig, opener) {}

void frmCKind::pick(QWidget* opener, const QString& tag) {
    frmCKind editor(opener);
    editor.setCaller(tag);
    editor.setSelectionEnabled(true);
    Prompt::exec(editor);
}

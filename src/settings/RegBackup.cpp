/*
 * Runs the settings backup and restore from the tools menu through file dialogs and message boxes.
 * The backup asks for a file, confirms an overwrite and passes the path to the store. The restore
 * first reads the file and lists what RestoreChangeLines finds. Only after a yes does it call
 * RestoreRegistryText, so the text is parsed twice: once to list the changes and once to apply
 * them.
 */
#include "RegBackup.h"

#include "Options.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Text.h"

#include <QFileDialog>
#include <QMessageBox>

namespace muralto {

namespace {

const char* const kRegFilter = "レジストリファイル(*.reg)";

} // namespace

QString ChooseBackupFile(QWidget* parent) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(kRegFilter);
    // Lower case: names are case-sensitive here, and the filter shows "*.reg".
    dialog.setDefaultSuffix("reg");
    // The overwrite question is ours, in the program's words.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // A cancel, or an accepted dialog with no file, answers an empty string, which
    // BackupRegistryDialog takes as a cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front();
}

void BackupRegistryDialog(QWidget* parent, const std::function<QString(QWidget*)>& chooseFile) {
    QMessageBox::information(parent, "Muralto", "Muraltoのレジストリをバックアップします。");
    // A chooseFile given by the caller replaces the save dialog; an empty function falls back to
    // ChooseBackupFile.
    const QString file = (chooseFile ? chooseFile : ChooseBackupFile)(parent);
    if (file.isEmpty())
        return;
    // The question comes only for an existing file; any answer but Yes, closing the box included,
    // leaves the file as it is.
    if (FileExists(file.toStdString()) &&
        QMessageBox::warning(parent, "上書き確認",
                             file + "\rこのファイルは既に存在しています。\r\r上書きしますか？",
                             QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    Setting().BackupRegistry(file.toStdString());
}

void RestoreRegistryDialog(QWidget* parent, const std::function<void()>& afterRestore) {
    const QString file = QFileDialog::getOpenFileName(parent, "復元", QString(), kRegFilter);
    if (file.isEmpty())
        return;
    try {
        const std::string text = FromStored(ReadWholeFile(file.toStdString()));
        const std::vector<std::string> lines = RestoreChangeLines(text);
        // An empty list means the file would change nothing, so nothing is written and
        // afterRestore is not called.
        if (lines.empty()) {
            QMessageBox::information(parent, "Muralto",
                                     "このファイルの設定は現在の設定と同じです。");
            return;
        }
        QMessageBox box(QMessageBox::Question, "Muralto",
                        QString("%1 の内容でMuraltoのレジストリを復元します。\r\n"
                                "%2 件の変更があります（詳細を表示で一覧）。\r\n"
                                "復元しますか？")
                            .arg(file)
                            .arg(lines.size()),
                        QMessageBox::Yes | QMessageBox::No, parent);
        QString detail;
        for (const std::string& line : lines)
            detail += QString::fromStdString(line) + "\n";
        box.setDetailedText(detail);
        if (box.exec() != QMessageBox::Yes)
            return;
        RestoreRegistryText(text);
    } catch (const std::exception& e) {
        QMessageBox::critical(parent, "Muralto",
                              QString("復元できません。何も変更していません。\r\n%1: %2")
                                  .arg(file, QString::fromStdString(e.what())));
        return;
    }
    // Reached only after a restore that ran without throwing.
    if (afterRestore)
        afterRestore();
}

} // namespace muralto

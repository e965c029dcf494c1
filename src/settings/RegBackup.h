#pragma once
// The registry backup of the tools menu (every setting of every group to a REGEDIT4 file)
// and its restore, which shows what the file will change and applies it in one step.
#include "RegBackupText.h"

#include <functional>
#include <string>
#include <vector>

class QString;
class QWidget;

namespace muralto {

// The save dialog of the backup: "*.reg" files, the extension added when left out.
QString ChooseBackupFile(QWidget* parent);
// Asks for the file (through chooseFile, the save dialog by default; empty is a cancel)
// and, before overwriting one, whether to; then writes the backup.
void BackupRegistryDialog(QWidget* parent, const std::function<QString(QWidget*)>& chooseFile = {});
// Asks for a backup file, shows what it changes and, when confirmed, restores it; then
// afterRestore reloads what the program holds. A damaged or foreign file changes nothing
// and is reported.
void RestoreRegistryDialog(QWidget* parent, const std::function<void()>& afterRestore);
} // namespace muralto

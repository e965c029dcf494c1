#pragma once
// The options dialog: every option of the group in use on eleven pages, each with its
// reset; the sound and texture lists; the windows of "その他"; "&UNINST". Controls are
// filled from the store on opening and written back only on OK (the priority through
// SetProcLevel, the desktop size calculation handed to the desktop at once).
#include "DialogServices.h"
#include "Options.h"

#include <QDialog>

#include <functional>
#include <memory>

class QListWidget;

namespace Ui {
class TOptionDlg;
}

namespace muralto {

class TOptionDlg : public QDialog {
    Q_OBJECT
public:
    TOptionDlg(TSetting& setting, TOptionServices services, QWidget* parent = nullptr);
    ~TOptionDlg() override;

    // Page names as the tabs show them; a reset of one page sets its controls only.
    void ResetPage(const QString& page);
    void OkClick();
    void UninstallClick();
    // The sound (false) or texture (true) list's commands.
    QListWidget* FileList(bool textures) const;
    void AddFiles(bool textures, const std::vector<std::string>& paths);
    void DeleteSelected(bool textures);
    void ClearList(bool textures);
    void PlayClick();

protected:
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RefreshList(bool textures);
    void UpdateEnabled();
    void MinuteChanged(int minutes);
    std::unique_ptr<Ui::TOptionDlg> ui_;
    TSetting& setting_;
    TOptionServices services_;
    bool playing_ = false;
};

} // namespace muralto

#pragma once
// The properties dialog ("ファイルのプロパティ"): every attribute of one registered file, or
// of many at once, in a modeless window. It holds the files' paths, never their records:
// each use looks the record up in the wallpaper buffer, so a file removed meanwhile (also
// while two dialogs show it) is simply gone for it, and a single-file dialog closes.
#include "BufServices.h"
#include "MWBuf.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QComboBox;

namespace Ui {
class TFileInfoDlg;
}

namespace muralto {

class TFileInfoDlg : public QDialog {
    Q_OBJECT
public:
    // One file (throws "nilを渡す事はできません。" for an empty path), or many.
    TFileInfoDlg(const TBufFormServices& services, const std::string& path,
                 QWidget* parent = nullptr);
    TFileInfoDlg(const TBufFormServices& services, std::vector<std::string> paths,
                 QWidget* parent = nullptr);
    ~TFileInfoDlg() override;

    bool Multi() const { return multi_; }
    // The file shown (single mode).
    const std::string& Path() const { return path_; }
    const std::vector<std::string>& Paths() const { return paths_; }
    // Shows another file of the same list in this dialog.
    void Bind(const std::string& path);
    void SetActive(bool on);
    // Drops what left the buffer; a dialog left without a file closes. False when it closed.
    bool Revalidate();
    // "更新(&U)" and OK write every control, in the designed order.
    void WriteAll();
    void LoadControls();
    // The neighbours of the shown file in its list ("戻る", "進む").
    void Back();
    void Next();

    // Another dialog shows this path: it is brought up instead (set by the dialog list).
    std::function<bool(const std::string&)> BringUpOther;
    // Chooses files and colours; dialogs by default, replaced by tests.
    std::function<QString(const QString& title, const QString& filter)> ChooseFile;
    std::function<bool(uint32_t&)> ChooseColour;

protected:
    void changeEvent(QEvent* event) override;

private:
    TFileInfoDlg(const TBufFormServices& services, QWidget* parent);
    void Connect();
    void FillLists();
    // One pattern drop-down filled again with its kind's names, keeping the one shown.
    void FillPatternCombo(QComboBox* combo, TPatternKind kind);
    std::vector<TDataInf*> Targets() const;
    TDataInf* Record() const;
    // A control changed: written at once to every target when active (always when multi).
    void Changed(QWidget* control);
    // The effect functions are in use for run type 1, the effect patterns otherwise.
    void EnableEffectControls(int type);
    // The image page: the wallpaper the file would make, at the page's size.
    void ShowImage();
    // Plays the sound file of the field, or stops it while it plays.
    void TestSound();
    void UpdateButtons();
    int IndexInList(std::string* previous, std::string* next) const;

    std::unique_ptr<Ui::TFileInfoDlg> ui_;
    TBufFormServices services_;
    bool multi_ = false;
    bool loading_ = false;
    std::string path_;
    std::vector<std::string> paths_;
    std::string shownImage_; // the file and attributes of the preview shown
    bool playing_ = false;
};

} // namespace muralto

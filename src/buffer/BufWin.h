#pragma once
// The registration window ("ファイル登録ウインドウ"): the three buffers on six tabs, a tree
// of show styles, decorations or effects on the left of each, the files of the shared view
// on the right. Files are sorted into show styles or the stock and given attributes by
// dragging selected rows onto a target; pictures and folders dropped from a file manager
// are registered. What it needs of higher layers (pattern names, the change, the sound
// list) comes through TBufFormServices.
#include "BufServices.h"
#include "BufViewModel.h"
#include "FindForm.h"
#include "InfoDlg.h"
#include "MWBuf.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QEventLoop;
class QLabel;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
class QListWidget;
class QSplitter;

namespace Ui {
class TBufForm1;
}

namespace muralto {

class TThumbnailPane;

class TBufForm1 : public QMainWindow {
    Q_OBJECT
public:
    // The tree nodes' roles: the filter set of a show-style node, and what a drop on a
    // node does.
    enum NodeKind {
        nkNone,
        nkShowStyle,   // code 0..4, 5 stock, 6 all files
        nkResize,      // code 0..4
        nkRunType,     // code
        nkPatternRoot, // clears the pattern
        nkPattern,     // the node's text
        nkFunction,    // an effect function: the node's text as the pattern
    };
    static constexpr int kKindRole = Qt::UserRole, kCodeRole = Qt::UserRole + 1,
                         kFilterRole = Qt::UserRole + 2;

    explicit TBufForm1(TBufFormServices services, QWidget* parent = nullptr);
    ~TBufForm1() override;
    // Shows the window and waits until it is closed, the rest of the program resting.
    void ShowModal();

    // What the window shows, for its commands and for tests.
    int CurrentTab() const;
    void SetCurrentTab(int tab);
    QTreeWidget* Tree(int tab) const;
    QTreeView* List(int tab) const;
    TBufViewModel& Model(int tab) const;
    const TStringsEx& View() const { return view_; }
    // The node of a tree by its path of captions ("All Files/Normal/Tile").
    QTreeWidgetItem* Node(int tab, const QString& path) const;
    void SelectNode(int tab, const QString& path);
    // The selected rows of the current list (view positions), in order.
    std::vector<int> SelectedRows() const;
    void SelectRows(const std::vector<int>& rows);

    // Drops of the current list's selected rows.
    void DropOnNode(QTreeWidgetItem* node);
    // Panels of the texture and sound page: "TransOn", "TexRandomOff", "PlayOn", ...
    void DropOnPanel(const QString& panel);
    void DropOnTexture(int row);
    void DropOnSound(int row);
    void DropOnTrash();
    // Files and folders from a file manager, onto the show-style list (the tree's selected
    // node) or a node of the show-style tree; onto the texture or sound list.
    void DropFiles(const std::vector<std::string>& paths, QTreeWidgetItem* node);
    void DropTextureFiles(const std::vector<std::string>& paths);
    void DropSoundFiles(const std::vector<std::string>& paths);

    // The commands.
    void AddClick();
    void DeleteClick();
    void ClearClick();
    void ClearShownClick();
    void SelectAllClick();
    void WallpaperClick();
    // Makes a file the wallpaper; one that vanished is said and unregistered.
    void SetWallpaperFile(const std::string& name);
    void ScanClick();
    void FolderClick();
    void HelpClick();
    void PlaySoundsClick();
    // "プロパティ(&P)": one file's dialog (brought up when open), or one for many files.
    void PropertyClick();
    void OpenProperties(const std::vector<std::string>& names);
    // "プレビュー(&P)": the catalogue of the selected files; of the list's textures.
    void PreviewClick();
    void TexturePreviewClick();
    // A click on the thumbnail: the focused file at its own size.
    void ThumbnailClick();
    // The catalogue windows, made when first asked for; null without them.
    TCatalogueRequests* Catalogues();
    const std::vector<QPointer<TFileInfoDlg>>& PropertyDialogs() const { return dialogs_; }
    void ImportClick();
    void ExportClick();
    // A watched folder changed: 0 wallpapers, 1 textures, 2 sounds.
    void FolderChanged(int which);
    // The view again as the tab's selected node says, and the statistics.
    void RefreshTab();

    // How the window asks and chooses files; dialogs by default, replaced by tests.
    std::function<bool(const QString& text)> Confirm;
    std::function<bool(const QString& text)> ConfirmClearPath;
    std::function<QStringList(int& style)> ChoosePictures;
    std::function<QString(bool save)> ChooseBufferFile;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildShowStyleTree();
    void BuildAttributeTree(int tab);
    void RefreshStatistics();
    // The trees' and the lists' fonts from the settings, and the font dialogs that set them.
    void ApplyFonts();
    void ChooseFont(bool trees);
    // The focused row changed: its thumbnail, read on a worker thread.
    void FocusChanged(int row, bool now = false);
    void RefreshSideLists();
    void LoadWindowSettings();
    void StoreWindowSettings();
    QSplitter* Splitter(int tab) const;
    void ShowError(const QString& text);
    bool AcceptsDrop(QObject* target, QTreeWidgetItem* node) const;
    TDataInf* RecordAt(int row) const;
    std::vector<TDataInf*> SelectedRecords() const;
    std::vector<std::string> SelectedNames() const;
    // Runs a refresh of the current list; the selected files and the focused one stay so
    // wherever they move.
    void KeepSelectionAcross(const std::function<void()>& refresh);
    // A drop of rows on a show-style node: style, stock and the selection rule.
    void DropOnShowStyle(QTreeWidgetItem* node);

    std::unique_ptr<Ui::TBufForm1> ui_;
    TBufFormServices services_;
    TStringsEx view_;
    std::vector<TBufViewModel*> models_;
    bool playing_ = false;
    std::unique_ptr<TThumbnailPane> thumbnail_;
    std::vector<QPointer<TFileInfoDlg>> dialogs_;
    QPointer<TFindForm1> finder_;
    void ShowProperties(const std::string& path, bool active);
    // Records went: every open dialog drops what is gone, and closes when nothing is left.
    void RevalidateDialogs();
    QElapsedTimer focusClock_;
    QTimer thumbnailDelay_;
    QEventLoop* modalLoop_ = nullptr;
    // Last: its windows go first, while the window they ask back still exists.
    std::unique_ptr<TCatalogueRequests> catalogues_;
};

} // namespace muralto

/*
 * Runs the file registration window: six tabs, each with a list over one shared filtered view, and
 * a tree for each of the first five that picks what the view shows. A tab change or a tree
 * selection calls RefreshTab, which filters the wallpaper buffer into view_, narrows the view by
 * the selected node on attribute tabs, then resets only the shown tab's model and revalidates open
 * dialogs. Drags are routed by eventFilter on the viewports and side panels: rows dropped on nodes
 * or panels change attributes of the selected records, and files dropped from outside are
 * registered. The texture and sound side lists mirror their own buffers by index. ShowModal runs a
 * nested loop that closeEvent ends, after closeEvent has stored geometry, column widths and
 * splitter sizes.
 */
#include "BufWin.h"

#include "ThumbnailPane.h"

#include "DataInfKeys.h"
#include "PrgDlg.h"
#include "controls/ResourceLibrary.h"
#include "platform/DroppedFiles.h"
#include "platform/Files.h"
#include "platform/FolderListing.h"
#include "platform/Paths.h"
#include "settings/Options.h"
#include "ui_BufWin.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QShortcut>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <optional>
#include <set>
#include <unordered_set>

namespace muralto {

namespace {

// Tabs are numbered 0..5; only tabs 0..4 have a tree, which is why Tree returns nullptr for tab 5
// while List accepts all six.
constexpr int kTabs = 6;
// Tab 0 filters by show style and resize nodes; tab 5 shows all non-stock files, and its list
// switches between texture and sound columns with the sub-page.
constexpr int kShowStyleTab = 0, kTextureSoundTab = 5;

// A show-style tree node; its parent is found by the path before the last slash, so a parent must
// be built before any of its children.
struct ShowStyleNode {
    const char* path;
    // Bit mask handed to Filter; a group's mask is the OR of its children: Normal 3 = Center 1 |
    // Tile 2, Resize 12 = 4 | 8, All Files 31 = 3 | 12 | 16, and Stock has bit 32 alone.
    uint8_t filter;
    // Value written as the "show" attribute on a drop, except that 5 moves records to stock and 6
    // writes the default show style; the Normal and Resize groups carry their Center child's code.
    int code;
    // Index passed to TImageResource::Picture for the node's icon.
    int icon; // category picture
};
// Kept in parent-before-child order, as BuildShowStyleTree resolves each parent with Node while it
// builds.
const ShowStyleNode kShowStyleNodes[] = {
    {"All Files", 31, 6, 4},
    {"All Files/Normal", 3, 0, 6},
    {"All Files/Normal/Center", 1, 0, 0},
    {"All Files/Normal/Tile", 2, 1, 1},
    {"All Files/Resize", 12, 2, 7},
    {"All Files/Resize/Center", 4, 2, 2},
    {"All Files/Resize/Tile", 8, 3, 3},
    {"All Files/Random", 16, 4, 8},
    {"Stock", 32, 5, 5},
};
// Position in this array is the code written to the "resize" attribute by DropOnNode; the build
// loop assumes exactly five entries.
const char* const kResizeNodes[] = {"デフォルト設定", "スクリーンサイズ", "縦横比維持",
                                    "大きい画像だけ縮小", "ランダム"};
// Heading for the resize nodes; it is built with kind nkNone, so AcceptsDrop never lets rows land
// on it.
constexpr const char* kResizeParent = "拡大縮小設定";

// Indexed by tab; entry 0 is empty because tab 0 has the show-style tree instead of a pattern
// root.
QString RootCaption(int tab) {
    static const char* const kRoots[] = {"", "カレンダー描画パターン", "ファイル名描画パターン",
                                         "西暦描画パターン", "エフェクトパターン"};
    return kRoots[tab];
}

// The run-type nodes of a tab: caption and code, in tree order.
std::vector<std::pair<QString, int>> RunTypeNodes(int tab) {
    // The effect tab adds one more run type with code 1, so its codes differ from the other tabs':
    // default is 4, pattern 2, random 3 there, against 3, 1 and 2 elsewhere. These codes are
    // compared with the tab's run-type attribute in RefreshTab and written by DropOnNode.
    if (tab == 4)
        return {{"実行しない", 0},
                {"デフォルト設定を使用", 4},
                {"選択エフェクトを使用", 1},
                {"選択パターンを使用", 2},
                {"ランダム", 3}};
    // Codes are listed in tree order, not numeric order; only tab 2 uses its own caption for the
    // random entry.
    return {{"実行しない", 0},
            {"デフォルト設定を使用", 3},
            {"選択パターンを使用", 1},
            {tab == 2 ? "ランダムに選択" : "ランダム", 2}};
}

// The attribute keys of the run type and the pattern name a tab edits.
struct TabKeys {
    // Key of the numeric run-type attribute compared and written for the tab.
    const char* runType;
    // Key of the pattern-name attribute; a dropped pattern or effect function writes its caption
    // here and the root writes an empty name.
    const char* pattern;
};
// Maps tabs 1..4 to indices 0..3, for example tab 2 to the filename keys; the clamp sends tab 0 to
// tab 1's keys and tab 5 to tab 4's rather than reading outside the array.
const TabKeys& KeysOf(int tab) {
    static const TabKeys keys[] = {{"calendar", "calendarpattern"},
                                   {"filename", "filenamepattern"},
                                   {"date", "datepattern"},
                                   {"effect", "effectpattern"}};
    return keys[std::clamp(tab, 1, 4) - 1];
}

// Splits dropped paths in DropFiles into folders, registered with their contents, and plain files.
bool IsFolder(const std::string& path) {
    return FolderExists(path);
}

} // namespace

// The models are created before any tree is built, because building and selecting nodes fires
// currentItemChanged, which reaches RefreshTab and Model.
TBufForm1::TBufForm1(TBufFormServices services, QWidget* parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::TBufForm1>()), services_(std::move(services)) {
    ui_->setupUi(this);
    thumbnail_ = std::make_unique<TThumbnailPane>(services_.MakeThumbnails, ui_->Thumbnail1,
                                                  ui_->SizeLabel1);
    // Closing only hides the window, so the same object and its models can be shown again; the
    // owner is responsible for deleting it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowIcon(ProgramIcon());

    // Icons 0..3 are the show styles' pictures, 4 is the Random node's picture 8 and 5 the Stock
    // picture, matching the slots SetStyleIcons documents.
    std::array<QIcon, 6> styleIcons;
    try {
        // If the resource cannot be loaded, the catch below leaves every slot a null icon and the
        // lists draw no icons.
        const TImageResource pictures(depth());
        for (int style : {0, 1, 2, 3})
            styleIcons[size_t(style)] = pictures.Picture(style);
        styleIcons[4] = pictures.Picture(8);
        styleIcons[5] = pictures.Picture(5);
    } catch (const std::exception&) {
        // Without the bundle the lists show no icons; everything else works.
    }
    // Tab 5 starts with texture columns; the SoundTexturePages handler switches its model to sound
    // columns.
    const TBufColumns columns[kTabs] = {TBufColumns::ShowStyle, TBufColumns::Calendar,
                                        TBufColumns::FileName,  TBufColumns::Date,
                                        TBufColumns::Effect,    TBufColumns::Texture};
    for (int tab = 0; tab < kTabs; ++tab) {
        // Every model reads the same view_; RefreshTab marks only the current tab's model shown,
        // so the five others report no rows.
        auto* model = new TBufViewModel(view_, columns[tab], this);
        model->SetStyleIcons(styleIcons);
        // File-window option 4 makes texture and sound columns show only the file name.
        model->SetNamesOnly(Setting().FileWindowBool(4));
        models_.push_back(model);
        QTreeView* list = List(tab);
        list->setModel(model);
        list->header()->setStretchLastSection(true);
        // The drops reach the viewports, whose filter handles them.
        list->viewport()->setAcceptDrops(tab == kShowStyleTab); // files from a file manager
        list->viewport()->installEventFilter(this);
        // Each change of the current row goes through FocusChanged, which throttles thumbnail
        // loading.
        connect(list->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this](const QModelIndex& current) { FocusChanged(current.row()); });
        // Setting ItemClick picks the double-click command: 1 sets the wallpaper, 2 opens
        // properties, any other value previews.
        connect(list, &QTreeView::doubleClicked, this, [this](const QModelIndex&) {
            switch (Setting().ItemClick) {
            case 1:
                WallpaperClick();
                break;
            case 2:
                PropertyClick();
                break;
            default:
                PreviewClick();
            }
        });
        // Only tabs 0..4 have a tree; its drops and selection changes are routed like the lists'.
        if (tab < 5) {
            Tree(tab)->viewport()->setAcceptDrops(true);
            Tree(tab)->viewport()->installEventFilter(this);
            // A selection change re-filters the view; BuildAttributeTree blocks this signal while
            // it rebuilds, so a rebuild does not call RefreshTab again.
            connect(Tree(tab), &QTreeWidget::currentItemChanged, this, [this] { RefreshTab(); });
        }
    }
    // Each panel's object name minus "Panel" selects the action in DropOnPanel, for example
    // TransOnPanel gives "TransOn"; Thumbnail1 also gets the filter for its clicks.
    for (QWidget* target : std::initializer_list<QWidget*>{
             ui_->TransOnPanel, ui_->TransOffPanel, ui_->TexRandomOnPanel, ui_->TexRandomOffPanel,
             ui_->PlayOnPanel, ui_->PlayOffPanel, ui_->SndRandomOnPanel, ui_->SndRandomOffPanel,
             ui_->TrashPanel, ui_->Thumbnail1}) {
        target->installEventFilter(this);
        target->setAcceptDrops(true);
    }
    // Dragging is enabled so selected side-list entries can go to the trash panel; rows dropped on
    // an entry give its path to the selected records.
    for (QListWidget* list : {ui_->TextureList1, ui_->SoundList1}) {
        list->viewport()->installEventFilter(this);
        list->viewport()->setAcceptDrops(true);
        list->setDragEnabled(true);
    }
    // Page 0 of the texture and sound pages shows texture columns, any other page sound columns.
    connect(ui_->SoundTexturePages, &QTabWidget::currentChanged, this, [this](int page) {
        models_[kTextureSoundTab]->SetColumns(page == 0 ? TBufColumns::Texture
                                                        : TBufColumns::Sound);
    });
    connect(ui_->PageControl1, &QTabWidget::currentChanged, this, [this] { RefreshTab(); });

    // The commands; those of windows still to come are shown disabled.
    connect(ui_->AddAction, &QAction::triggered, this, &TBufForm1::AddClick);
    connect(ui_->DeleteAction, &QAction::triggered, this, &TBufForm1::DeleteClick);
    connect(ui_->ClearAction, &QAction::triggered, this, &TBufForm1::ClearClick);
    connect(ui_->ClearShownAction, &QAction::triggered, this, &TBufForm1::ClearShownClick);
    connect(ui_->SelectAllAction, &QAction::triggered, this, &TBufForm1::SelectAllClick);
    connect(ui_->WallpaperAction, &QAction::triggered, this, &TBufForm1::WallpaperClick);
    connect(ui_->ScanAction, &QAction::triggered, this, &TBufForm1::ScanClick);
    connect(ui_->FolderAction, &QAction::triggered, this, &TBufForm1::FolderClick);
    connect(ui_->OpenBufferAction, &QAction::triggered, this, &TBufForm1::ImportClick);
    connect(ui_->SaveBufferAction, &QAction::triggered, this, &TBufForm1::ExportClick);
    connect(ui_->CloseAction, &QAction::triggered, this, &QWidget::close);
    connect(ui_->PropertyAction, &QAction::triggered, this, &TBufForm1::PropertyClick);
    connect(ui_->TreeFontAction, &QAction::triggered, this, [this] { ChooseFont(true); });
    connect(ui_->ListFontAction, &QAction::triggered, this, [this] { ChooseFont(false); });
    // The find window is made once, on first use, and kept; it asks for the current row to search
    // from and reports a found row through OnFound.
    connect(ui_->FindAction, &QAction::triggered, this, [this] {
        if (!finder_) {
            finder_ = new TFindForm1(
                view_, [this] { return List(CurrentTab())->currentIndex().row(); }, this);
            finder_->OnFound = [this](int row) {
                QTreeView* list = List(CurrentTab());
                const QModelIndex index = list->model()->index(row, 0);
                list->setCurrentIndex(index);
                // Replaces the selection, so only the found row stays selected.
                SelectRows({row});
                list->scrollTo(index);
            };
        }
        finder_->show();
        finder_->raise();
    });
    connect(ui_->HelpAction, &QAction::triggered, this, &TBufForm1::HelpClick);
    connect(ui_->PreviewAction, &QAction::triggered, this, &TBufForm1::PreviewClick);
    // Previews need the catalogue service, so the command is disabled without it.
    ui_->PreviewAction->setEnabled(bool(services_.MakeCatalogues));
    // F5..F8: the pattern editor of the kind, then the tab's tree with the names as they are.
    for (const auto& [action, kind] :
         {std::pair{ui_->CalendarEditAction, pkCalendar},
          std::pair{ui_->FileNameEditAction, pkFileName}, std::pair{ui_->DateEditAction, pkDate},
          std::pair{ui_->EffectEditAction, pkEffect}}) {
        // Without the editor service the action is disabled; its handler still rebuilds the tree,
        // so a triggered action always shows current pattern names.
        action->setEnabled(bool(services_.EditPatterns));
        connect(action, &QAction::triggered, this, [this, kind] {
            if (services_.EditPatterns)
                services_.EditPatterns(kind, this);
            // The tab of a pattern kind is its value plus one, the inverse of the kind computed
            // from the tab in BuildAttributeTree.
            BuildAttributeTree(int(kind) + 1);
        });
    }
    QAction* tabActions[kTabs] = {ui_->Tab1Action, ui_->Tab2Action, ui_->Tab3Action,
                                  ui_->Tab4Action, ui_->Tab5Action, ui_->Tab6Action};
    // Each tab action selects its tab; the PageControl1 handler then refreshes it.
    for (int tab = 0; tab < kTabs; ++tab)
        connect(tabActions[tab], &QAction::triggered, this, [this, tab] { SetCurrentTab(tab); });
    // The "<" and ">" keys wrap around: from tab 0, (0 + 6 - 1) % 6 gives tab 5, and from tab 5,
    // (5 + 1) % 6 gives tab 0.
    auto* previous = new QShortcut(QKeySequence("<"), this);
    connect(previous, &QShortcut::activated, this,
            [this] { SetCurrentTab((CurrentTab() + kTabs - 1) % kTabs); });
    auto* next = new QShortcut(QKeySequence(">"), this);
    connect(next, &QShortcut::activated, this,
            [this] { SetCurrentTab((CurrentTab() + 1) % kTabs); });
    // File-window option 5 is stored here and passed as the active flag to single-file property
    // dialogs.
    ui_->ActiveAction->setChecked(Setting().FileWindowBool(5));
    connect(ui_->ActiveAction, &QAction::toggled, this,
            [](bool on) { Setting().SetFileWindowBool(5, on); });
    // Option 1 turns thumbnails on; a toggle drops the pane's cached state, then shows the current
    // row at once or clears the pane.
    ui_->ThumbCheck1->setChecked(Setting().FileWindowBool(1));
    connect(ui_->ThumbCheck1, &QCheckBox::toggled, this, [this](bool on) {
        Setting().SetFileWindowBool(1, on);
        thumbnail_->Forget();
        if (on)
            FocusChanged(List(CurrentTab())->currentIndex().row(), true);
        else
            thumbnail_->Clear();
    });
    // Single-shot: every throttled focus change restarts it, so it fires 500 ms after the last
    // quick move and shows the row current at that moment.
    thumbnailDelay_.setSingleShot(true);
    connect(&thumbnailDelay_, &QTimer::timeout, this,
            [this] { FocusChanged(List(CurrentTab())->currentIndex().row(), true); });
    // Measures the time since the last focus change; FocusChanged reads and restarts it.
    focusClock_.start();
    // Each attribute tree's menu, and a double click on it, open its pattern editor as
    // F5..F8 do.
    const std::pair<QAction*, const char*> editors[] = {
        {ui_->CalendarEditAction, "カレンダー描画パターン編集"},
        {ui_->FileNameEditAction, "ファイル名描画パターン編集"},
        {ui_->DateEditAction, "西暦描画パターン編集"},
        {ui_->EffectEditAction, "実行エフェクトパターン編集"}};
    // Tabs 1..4 each get a context-menu action that mirrors its editor action's enabled state and
    // triggers it, so the tree is rebuilt as with F5..F8.
    for (int tab = 1; tab < 5; ++tab) {
        const auto [editor, caption] = editors[tab - 1];
        auto* edit = new QAction(caption, Tree(tab));
        edit->setEnabled(editor->isEnabled());
        connect(editor, &QAction::enabledChanged, edit, &QAction::setEnabled);
        connect(edit, &QAction::triggered, editor, &QAction::trigger);
        // A double click on a disabled editor does nothing, as the context action would.
        connect(Tree(tab), &QTreeWidget::itemDoubleClicked, edit, [edit] {
            if (edit->isEnabled())
                edit->trigger();
        });
        Tree(tab)->setContextMenuPolicy(Qt::ActionsContextMenu);
        Tree(tab)->addAction(edit);
    }
    ui_->TextureList1->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Texture previews go through the catalogue service, so this action is disabled without it.
    auto* texturePreview = new QAction("プレビュー(&P)", ui_->TextureList1);
    texturePreview->setEnabled(bool(services_.MakeCatalogues));
    connect(texturePreview, &QAction::triggered, this, &TBufForm1::TexturePreviewClick);
    ui_->TextureList1->addAction(texturePreview);
    ui_->SoundList1->setContextMenuPolicy(Qt::ActionsContextMenu);
    // PlaySoundsClick finds this as the sound list's first action and switches its text between
    // play and stop.
    auto* play = new QAction("再生(&P)", ui_->SoundList1);
    connect(play, &QAction::triggered, this, &TBufForm1::PlaySoundsClick);
    ui_->SoundList1->addAction(play);

    // Confirm, ConfirmClearPath, ChoosePictures and ChooseBufferFile are callback members, and the
    // command methods call them instead of opening dialogs themselves.
    Confirm = [this](const QString& text) {
        return QMessageBox::warning(this, "Muralto", text, QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    };
    ConfirmClearPath = [this](const QString& text) {
        return QMessageBox::information(this, "Muralto", text,
                                        QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    // The style index has seven entries: 0 is default, 1..5 are show styles 0..4 (AddClick
    // subtracts one) and 6 is stock. It goes in as the preselected entry and comes back with the
    // user's choice.
    ChoosePictures = [this](int& style) {
        const QStringList styles = QString("Default\r\nNormal / Cetner\r\nNormal / Tile\r\n"
                                           "Resize / Center\r\nResize / Tile\r\nRandom\r\nStock")
                                       .split("\r\n");
        // A picture service, when provided, replaces the built-in dialog and takes the same style
        // list and index.
        if (services_.OpenPictures)
            return services_.OpenPictures(this, PictureFileFilter(WallpaperBuffer().Mask()),
                                          "表示属性", styles, style);
        QFileDialog dialog(this, "画像ファイルを開く");
        // The built-in dialog is used so its layout is a QGridLayout that can take the extra style
        // row.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::ExistingFiles);
        dialog.setNameFilter(PictureFileFilter(WallpaperBuffer().Mask()));
        auto* combo = new QComboBox(&dialog);
        combo->addItems(styles);
        combo->setCurrentIndex(style);
        // If the layout is not a grid, no combo is shown and its index stays at the initial style,
        // so the style comes back unchanged.
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
            const int row = grid->rowCount();
            grid->addWidget(new QLabel("表示属性", &dialog), row, 0);
            grid->addWidget(combo, row, 1);
        }
        if (dialog.exec() != QDialog::Accepted)
            return QStringList();
        style = combo->currentIndex();
        return dialog.selectedFiles();
    };
    // Overwrite is not confirmed here because ExportClick asks after the suffix has been added. A
    // name without a suffix gets ".mbf", so "backup" becomes "backup.mbf", while "my.buffer" is
    // kept as it is.
    ChooseBufferFile = [this](bool save) {
        const QString filter = "Muralto Buffer File(*.mbf)";
        QString file =
            save ? QFileDialog::getSaveFileName(this, QString(), QString(), filter, nullptr,
                                                QFileDialog::DontConfirmOverwrite)
                 : QFileDialog::getOpenFileName(this, QString(), QString(), filter);
        if (save && !file.isEmpty() && QFileInfo(file).suffix().isEmpty())
            file += ".mbf";
        return file;
    };

    // Builds the trees before restoring settings and fonts, then selects All Files; that selection
    // runs RefreshTab through the signal when it changes the current item.
    BuildShowStyleTree();
    for (int tab = 1; tab < 5; ++tab)
        BuildAttributeTree(tab);
    RefreshSideLists();
    LoadWindowSettings();
    ApplyFonts();
    SelectNode(kShowStyleTab, "All Files");
    // Refreshes once more so the shown tab is filtered even when the selection above fired no
    // signal.
    RefreshTab();
}

// The catalogue window is released before the central widget.
TBufForm1::~TBufForm1() {
    catalogues_.reset();
    // The lists read the view while they go: they go first, while the view still exists.
    delete centralWidget();
}

// Blocks in a nested event loop until closeEvent quits it; modalLoop_ points at the loop only
// while it runs.
void TBufForm1::ShowModal() {
    setWindowModality(Qt::ApplicationModal);
    show();
    QEventLoop loop; // closing the window ends it
    modalLoop_ = &loop;
    loop.exec();
    modalLoop_ = nullptr;
}

// Settings are stored on every close, and sounds are stopped only while playing_ is set.
void TBufForm1::closeEvent(QCloseEvent* event) {
    StoreWindowSettings();
    if (services_.StopSounds && playing_)
        services_.StopSounds();
    if (modalLoop_)
        modalLoop_->quit();
    event->accept();
}

int TBufForm1::CurrentTab() const {
    return ui_->PageControl1->currentIndex();
}

void TBufForm1::SetCurrentTab(int tab) {
    ui_->PageControl1->setCurrentIndex(tab);
}

// Returns nullptr for tab 5 and any index outside 0..4; callers such as Node check for it.
QTreeWidget* TBufForm1::Tree(int tab) const {
    QTreeWidget* trees[] = {ui_->TreeView1, ui_->TreeView2, ui_->TreeView3, ui_->TreeView4,
                            ui_->TreeView5};
    return tab >= 0 && tab < 5 ? trees[tab] : nullptr;
}

// Unchecked index: tab must be 0..5.
QTreeView* TBufForm1::List(int tab) const {
    QTreeView* lists[] = {ui_->ListView1, ui_->ListView2, ui_->ListView3,
                          ui_->ListView4, ui_->ListView5, ui_->ListView6};
    return lists[tab];
}

TBufViewModel& TBufForm1::Model(int tab) const {
    return *models_[size_t(tab)];
}

// Walks the slash-separated captions one level at a time and takes the first exact match: "All
// Files/Resize/Tile" finds top-level "All Files", its child "Resize", then "Tile". Any missing
// caption, or a tab without a tree, gives nullptr.
QTreeWidgetItem* TBufForm1::Node(int tab, const QString& path) const {
    QTreeWidget* tree = Tree(tab);
    if (!tree)
        return nullptr;
    QTreeWidgetItem* node = nullptr;
    for (const QString& caption : path.split('/')) {
        QTreeWidgetItem* found = nullptr;
        const int count = node ? node->childCount() : tree->topLevelItemCount();
        for (int i = 0; i < count && !found; ++i) {
            QTreeWidgetItem* child = node ? node->child(i) : tree->topLevelItem(i);
            if (child->text(0) == caption)
                found = child;
        }
        if (!found)
            return nullptr;
        node = found;
    }
    return node;
}

void TBufForm1::SelectNode(int tab, const QString& path) {
    if (QTreeWidgetItem* node = Node(tab, path))
        Tree(tab)->setCurrentItem(node);
}

// Rebuilds tab 0's tree: the table's nodes carry kind nkShowStyle, code and filter mask, and the
// resize codes follow under their own top-level heading.
void TBufForm1::BuildShowStyleTree() {
    QTreeWidget* tree = ui_->TreeView1;
    tree->clear();
    // The picture bundle is optional; if it fails to load, nodes are built without icons.
    std::unique_ptr<TImageResource> pictures;
    try {
        pictures = std::make_unique<TImageResource>(depth());
    } catch (const std::exception&) {
    }
    for (const ShowStyleNode& n : kShowStyleNodes) {
        const QString path = n.path;
        const int slash = path.lastIndexOf('/');
        // "All Files/Normal/Center" looks up "All Files/Normal" as its parent; a path without a
        // slash, such as "Stock", becomes a top-level node.
        QTreeWidgetItem* parent = slash < 0 ? nullptr : Node(0, path.left(slash));
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        item->setText(0, path.mid(slash + 1));
        item->setData(0, kKindRole, nkShowStyle);
        item->setData(0, kCodeRole, n.code);
        item->setData(0, kFilterRole, n.filter);
        if (pictures)
            item->setIcon(0, pictures->Picture(n.icon));
    }
    auto* resize = new QTreeWidgetItem(tree, QStringList(kResizeParent));
    resize->setData(0, kKindRole, nkNone);
    for (int code = 0; code < 5; ++code) {
        auto* item = new QTreeWidgetItem(resize, QStringList(kResizeNodes[code]));
        item->setData(0, kKindRole, nkResize);
        item->setData(0, kCodeRole, code);
    }
    tree->expandAll();
}

// Rebuilds an attribute tab's tree from the services and restores the previous selection by
// caption and by whether it was a pattern, so a pattern named like a heading or run type is not
// confused with it. If nothing matches, the root is selected.
void TBufForm1::BuildAttributeTree(int tab) {
    QTreeWidget* tree = Tree(tab);
    const QString selected = tree->currentItem() ? tree->currentItem()->text(0) : QString();
    const bool selectedIsPattern =
        tree->currentItem() && tree->currentItem()->data(0, kKindRole).toInt() == nkPattern;
    // Keeps clear and setCurrentItem from emitting currentItemChanged, which would call
    // RefreshTab, which in turn calls this method.
    const QSignalBlocker block(tree);
    tree->clear();
    auto* root = new QTreeWidgetItem(tree, QStringList(RootCaption(tab)));
    root->setData(0, kKindRole, nkPatternRoot);
    // Tabs 1..4 map to pattern kinds 0..3.
    const auto kind = static_cast<TPatternKind>(tab - 1);
    if (services_.PatternNames)
        for (const std::string& name : services_.PatternNames(kind)) {
            auto* item = new QTreeWidgetItem(root, QStringList(QString::fromStdString(name)));
            item->setData(0, kKindRole, nkPattern);
        }
    // Only the effect tab lists available functions; selecting or dropping one works through the
    // pattern attribute, as a pattern does.
    if (tab == 4) {
        auto* functions = new QTreeWidgetItem(tree, QStringList("使用可能エフェクト"));
        functions->setData(0, kKindRole, nkNone);
        if (services_.EffectFunctions)
            for (const std::string& name : services_.EffectFunctions()) {
                auto* item =
                    new QTreeWidgetItem(functions, QStringList(QString::fromStdString(name)));
                item->setData(0, kKindRole, nkFunction);
            }
    }
    auto* runTypes = new QTreeWidgetItem(tree, QStringList("実行タイプ"));
    runTypes->setData(0, kKindRole, nkNone);
    for (const auto& [caption, code] : RunTypeNodes(tab)) {
        auto* item = new QTreeWidgetItem(runTypes, QStringList(caption));
        item->setData(0, kKindRole, nkRunType);
        item->setData(0, kCodeRole, code);
    }
    root->setExpanded(true);
    runTypes->setExpanded(true);
    QTreeWidgetItem* again = nullptr;
    // Takes the first match in tree iteration order.
    if (!selected.isEmpty())
        for (QTreeWidgetItemIterator it(tree); *it && !again; ++it)
            if ((*it)->text(0) == selected &&
                ((*it)->data(0, kKindRole).toInt() == nkPattern) == selectedIsPattern)
                again = *it;
    tree->setCurrentItem(again ? again : root);
}

// Decides what view_ holds for the shown tab, then resets only that tab's model.
void TBufForm1::RefreshTab() {
    const int tab = CurrentTab();
    // Marks the shown model before Reset, so hidden models report no rows and lay out nothing.
    for (int other = 0; other < kTabs; ++other)
        Model(other).SetShown(other == tab);
    TFileBuffer& buffer = WallpaperBuffer();
    // On tab 0 only a show-style node filters; a resize node or heading leaves view_ as the last
    // filter left it.
    if (tab == kShowStyleTab) {
        QTreeWidgetItem* node = ui_->TreeView1->currentItem();
        if (node && node->data(0, kKindRole).toInt() == nkShowStyle)
            buffer.Filter(view_, uint8_t(node->data(0, kFilterRole).toInt()));
    } else if (tab == kTextureSoundTab) {
        // Mask 31 is All Files, so stocked files (bit 32) are left out.
        buffer.Filter(view_, 31);
    } else {
        QTreeWidget* tree = Tree(tab);
        // Rebuilt on each refresh so pattern names changed in an editor appear; the selection is
        // kept as BuildAttributeTree describes.
        BuildAttributeTree(tab); // keeps its selection, without signals
        buffer.Filter(view_, 31);
        QTreeWidgetItem* node = tree->currentItem();
        const int kind = node ? node->data(0, kKindRole).toInt() : nkNone;
        // The root and the headings show every non-stock file; a pattern, function or run-type
        // node narrows the view. For example, run-type code 3 on the calendar tab keeps records
        // whose "calendar" number is 3.
        if (kind == nkPattern || kind == nkFunction || kind == nkRunType) {
            const std::string text = node->text(0).toStdString();
            const int code = node->data(0, kCodeRole).toInt();
            std::erase_if(view_.items, [&](const TStringsEx::Item& item) {
                TDataInf& data = *item.data;
                const TabKeys& keys = KeysOf(tab);
                return kind == nkRunType ? AttributeNumber(data, AttributeKey(keys.runType)) != code
                                         : data.Names().*AttributeKey(keys.pattern).text != text;
            });
        }
    }
    // Records may have gone, so statistics and open dialogs are brought up to date after the
    // reset.
    Model(tab).Reset();
    RefreshStatistics();
    RevalidateDialogs();
}

// Rows outside view_ and a disabled thumbnail check are ignored.
void TBufForm1::FocusChanged(int row, bool now) {
    if (!ui_->ThumbCheck1->isChecked() || row < 0 || row >= view_.Count())
        return;
    // Moving quickly through the list asks for the row reached, not for every row passed.
    if (!now && focusClock_.restart() < 500) {
        thumbnailDelay_.start(500);
        return;
    }
    thumbnail_->Show(view_.items[size_t(row)].name());
}

// counts[0] is the total, and gauges 1..6 are scaled to it; the maximum is at least 1, so an empty
// buffer gives range 0..1 with value 0, and each value is clamped to the maximum.
void TBufForm1::RefreshStatistics() {
    const auto counts = WallpaperBuffer().Statistics();
    QLabel* labels[] = {ui_->StatCount0, ui_->StatCount1, ui_->StatCount2, ui_->StatCount3,
                        ui_->StatCount4, ui_->StatCount5, ui_->StatCount6};
    QProgressBar* gauges[] = {nullptr,         ui_->StatGauge1, ui_->StatGauge2, ui_->StatGauge3,
                              ui_->StatGauge4, ui_->StatGauge5, ui_->StatGauge6};
    for (int i = 0; i < 7; ++i) {
        labels[i]->setText(QString::number(counts[size_t(i)]));
        if (gauges[i]) {
            gauges[i]->setMaximum(std::max(1, counts[0]));
            gauges[i]->setValue(std::min(counts[size_t(i)], std::max(1, counts[0])));
        }
    }
}

// Each side-list row is its buffer's entry at the same index, which TexturePreviewClick and
// GiveFile rely on.
void TBufForm1::RefreshSideLists() {
    auto fill = [](QListWidget* list, TCustomFileBuffer& buffer) {
        list->clear();
        for (int i = 0; i < buffer.Count(); ++i)
            list->addItem(ShownName(buffer.Names(i)));
    };
    fill(ui_->TextureList1, TextuerBuffer());
    fill(ui_->SoundList1, WaveBuffer());
}

void TBufForm1::LoadWindowSettings() {
    const TSetting& s = Setting();
    const TRect32& r = s.RegisterFile;
    // A stored rectangle is used only when it is more than 200 by 150; otherwise the designed
    // geometry stays.
    if (r.Right > r.Left + 200 && r.Bottom > r.Top + 150)
        setGeometry(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
    // Column widths are stored flat, tab after tab: 3 + 4 + 4 + 4 + 4 + 5 = 24 entries, so tab 1's
    // first column is entry 3. StoreWindowSettings must use the same counts.
    const int columnCounts[kTabs] = {3, 4, 4, 4, 4, 5};
    int k = 0;
    for (int tab = 0; tab < kTabs; ++tab)
        for (int c = 0; c < columnCounts[tab]; ++c, ++k)
            if (s.ColumnWidth[size_t(k)] > 0)
                List(tab)->setColumnWidth(c, s.ColumnWidth[size_t(k)]);
    for (int tab = 0; tab < kTabs; ++tab) {
        // Wide enough for the captions in this font, whatever an older setting says.
        const int tree = std::max<int>(s.TreeViewWidth[size_t(tab)], 190);
        // The tree pane gets at least 190 pixels and the list pane at least 200.
        Splitter(tab)->setSizes({tree, std::max(width() - tree, 200)});
    }
}

QSplitter* TBufForm1::Splitter(int tab) const {
    QSplitter* splitters[kTabs] = {ui_->Splitter1, ui_->Splitter2, ui_->Splitter3,
                                   ui_->Splitter4, ui_->Splitter5, ui_->Splitter6};
    return splitters[tab];
}

namespace {

// The stored font; the design's default names a Windows font, which stands for the
// desktop's own here.
std::optional<QFont> StoredFont(const std::string& name, int size, uint8_t style) {
    // An empty name or the design's default keeps the desktop font; a size of zero or less becomes
    // 9 points.
    if (name.empty() || name == "ＭＳ Ｐゴシック")
        return std::nullopt;
    QFont font(QString::fromStdString(name), size > 0 ? size : 9);
    // Style bits: 1 bold, 2 italic, 4 underline, 8 strike-out; StyleOf builds the same bits back.
    font.setBold(style & 1);
    font.setItalic(style & 2);
    font.setUnderline(style & 4);
    font.setStrikeOut(style & 8);
    return font;
}

uint8_t StyleOf(const QFont& font) {
    return uint8_t((font.bold() ? 1 : 0) | (font.italic() ? 2 : 0) | (font.underline() ? 4 : 0) |
                   (font.strikeOut() ? 8 : 0));
}

} // namespace

// Trees exist on tabs 0..4 and lists on 0..5; a font left unset changes nothing.
void TBufForm1::ApplyFonts() {
    const TSetting& s = Setting();
    if (const auto font = StoredFont(s.TreeViewFontName, s.TreeViewFontSize, s.TreeFontStyle))
        for (int tab = 0; tab < 5; ++tab)
            Tree(tab)->setFont(*font);
    if (const auto font = StoredFont(s.ListViewFontName, s.ListViewFontSize, s.ListFontStyle))
        for (int tab = 0; tab < kTabs; ++tab)
            List(tab)->setFont(*font);
}

// Starts from tab 0's font, stores family, size and style bits, then applies them to all trees or
// all lists. A pixel-sized font has pointSize -1, which StoredFont turns into 9.
void TBufForm1::ChooseFont(bool trees) {
    TSetting& s = Setting();
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, trees ? Tree(0)->font() : List(0)->font(), this);
    if (!ok)
        return;
    (trees ? s.TreeViewFontName : s.ListViewFontName) = chosen.family().toStdString();
    (trees ? s.TreeViewFontSize : s.ListViewFontSize) = chosen.pointSize();
    (trees ? s.TreeFontStyle : s.ListFontStyle) = StyleOf(chosen);
    ApplyFonts();
}

void TBufForm1::StoreWindowSettings() {
    TSetting& s = Setting();
    const QRect g = geometry();
    // Right and bottom are stored one past the last pixel: left 100 and width 800 give right()
    // 899, stored as 900, and LoadWindowSettings gets back 900 - 100 = 800.
    s.RegisterFile = {g.left(), g.top(), g.right() + 1, g.bottom() + 1};
    const int columnCounts[kTabs] = {3, 4, 4, 4, 4, 5};
    int k = 0;
    for (int tab = 0; tab < kTabs; ++tab)
        for (int c = 0; c < columnCounts[tab]; ++c, ++k)
            s.ColumnWidth[size_t(k)] = int16_t(List(tab)->columnWidth(c));
    for (int tab = 0; tab < kTabs; ++tab)
        if (!Splitter(tab)->sizes().isEmpty())
            s.TreeViewWidth[size_t(tab)] = int16_t(Splitter(tab)->sizes().first());
}

// Returns nullptr for any row outside view_.
TDataInf* TBufForm1::RecordAt(int row) const {
    return row >= 0 && row < view_.Count() ? view_.items[size_t(row)].data : nullptr;
}

// Rows of the current tab's list, sorted ascending.
std::vector<int> TBufForm1::SelectedRows() const {
    std::vector<int> rows;
    const QModelIndexList selected = List(CurrentTab())->selectionModel()->selectedRows();
    for (const QModelIndex& index : selected)
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Replaces the selection in the current tab's list with whole rows; rows outside view_ are
// skipped, so an empty vector clears the selection.
void TBufForm1::SelectRows(const std::vector<int>& rows) {
    QTreeView* list = List(CurrentTab());
    QItemSelection selection;
    for (int row : rows)
        if (row >= 0 && row < view_.Count())
            selection.select(list->model()->index(row, 0),
                             list->model()->index(row, list->model()->columnCount() - 1));
    list->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

std::vector<TDataInf*> TBufForm1::SelectedRecords() const {
    std::vector<TDataInf*> records;
    for (int row : SelectedRows())
        if (TDataInf* data = RecordAt(row))
            records.push_back(data);
    return records;
}

// Names identify records across refreshes, which change row numbers.
std::vector<std::string> TBufForm1::SelectedNames() const {
    std::vector<std::string> names;
    for (int row : SelectedRows())
        if (row < view_.Count())
            names.push_back(view_.items[size_t(row)].name());
    return names;
}

// Remembers the selection and the current row by name, runs refresh, then finds those names again.
// The current index is set with NoUpdate so it does not change the selection that SelectRows then
// sets; every row with a selected name is selected again.
void TBufForm1::KeepSelectionAcross(const std::function<void()>& refresh) {
    QTreeView* list = List(CurrentTab());
    const std::vector<std::string> names = SelectedNames();
    const std::unordered_set<std::string> selected(names.begin(), names.end());
    const int focused = list->currentIndex().row();
    const std::string current =
        focused >= 0 && focused < view_.Count() ? view_.items[size_t(focused)].name() : "";
    refresh();
    std::vector<int> rows;
    int currentRow = -1;
    for (int row = 0; row < view_.Count(); ++row) {
        const std::string& name = view_.items[size_t(row)].name();
        if (selected.count(name))
            rows.push_back(row);
        if (name == current)
            currentRow = row;
    }
    if (currentRow >= 0)
        list->selectionModel()->setCurrentIndex(list->model()->index(currentRow, 0),
                                                QItemSelectionModel::NoUpdate);
    SelectRows(rows);
}

// Code 5 moves non-stocked records to stock; any other code first brings a stocked record back,
// then writes the code, or the default style for 6, as "show". The update bracket is closed on an
// exception too before it is rethrown.
void TBufForm1::DropOnShowStyle(QTreeWidgetItem* node) {
    const int code = node->data(0, kCodeRole).toInt();
    QTreeWidgetItem* selected = ui_->TreeView1->currentItem();
    const std::vector<std::string> names = SelectedNames();
    TFileBuffer& buffer = WallpaperBuffer();
    buffer.BeginUpdate();
    try {
        // By name: a record found again before each use is never one that went meanwhile.
        for (const std::string& name : names) {
            const int stockIndex = buffer.Stock.IndexOf(name);
            const int index = buffer.IndexOf(name);
            // The stock is searched first, so a name found in both is handled as stocked.
            TDataInf* data = stockIndex >= 0 ? buffer.StockData(stockIndex)
                             : index >= 0    ? buffer.Data(index)
                                             : nullptr;
            if (!data)
                continue;
            if (code == 5) {
                if (stockIndex < 0)
                    buffer.MoveToStock(name, data);
                continue;
            }
            if (stockIndex >= 0)
                data = buffer.RestoreFromStock(name, data);
            // A record not restored (nullptr) is skipped.
            if (data)
                SetAttributeNumber(*data, "show", code == 6 ? Setting().DefaultShowStyle : code);
        }
    } catch (...) {
        buffer.EndUpdate(true);
        throw;
    }
    buffer.EndUpdate(true);
    // The dragged rows stay selected where they still show and the rule keeps them.
    bool keep = false;
    // Selection is kept when a top-level node is being viewed, or when the drop went onto a child
    // of the viewed Normal or Resize group. Dropping on "Normal/Tile" while viewing "Normal" keeps
    // it, while dropping from "Normal/Center" on "Resize/Tile" clears it; a move to stock never
    // keeps it.
    if (selected && code != 5) {
        const bool topLevel = selected->parent() == nullptr;
        const bool parentOfTarget = node->parent() == selected && (selected->text(0) == "Normal" ||
                                                                   selected->text(0) == "Resize");
        keep = topLevel || parentOfTarget;
    }
    // RefreshTab rebuilds view_, so the dragged rows are found again by name.
    RefreshTab();
    std::vector<int> rows;
    if (keep) {
        const std::set<std::string> dragged(names.begin(), names.end());
        for (int row = 0; row < view_.Count(); ++row)
            if (dragged.count(view_.items[size_t(row)].name()))
                rows.push_back(row);
    }
    SelectRows(rows);
}

// Applies the target node to every selected record: a resize code, a run-type code, an empty
// pattern name for the root, or the caption of a pattern or function. Keys come from the current
// tab.
void TBufForm1::DropOnNode(QTreeWidgetItem* node) {
    if (!node)
        return;
    const int tab = CurrentTab();
    const int kind = node->data(0, kKindRole).toInt();
    const int code = node->data(0, kCodeRole).toInt();
    if (kind == nkShowStyle) {
        DropOnShowStyle(node);
        return;
    }
    const std::vector<TDataInf*> records = SelectedRecords();
    for (TDataInf* data : records) {
        switch (kind) {
        case nkResize:
            SetAttributeNumber(*data, "resize", code);
            break;
        case nkRunType:
            SetAttributeNumber(*data, KeysOf(tab).runType, code);
            break;
        case nkPatternRoot:
            SetAttributeName(*data, KeysOf(tab).pattern, "");
            break;
        case nkPattern:
        case nkFunction:
            SetAttributeName(*data, KeysOf(tab).pattern, node->text(0).toStdString());
            break;
        default:
            break;
        }
    }
    // Marks the buffer changed once for all records.
    WallpaperBuffer().Changed();
    // After a resize drop the rows are deselected.
    if (kind == nkResize)
        SelectRows({});
    RefreshTab();
}

// The panel name picks the attribute: TransOn/Off and TexRandomOn/Off and SndRandomOn/Off set
// flags, and PlayOn/Off sets "sound" to 1 or 0.
void TBufForm1::DropOnPanel(const QString& panel) {
    const std::vector<TDataInf*> records = SelectedRecords();
    if (records.empty())
        return;
    // The path question is asked once for all records, only for the two random-on panels.
    bool clearPath = false;
    if (panel == "TexRandomOn")
        clearPath =
            ConfirmClearPath("テクスチャがランダムに選択される設定に変更されます。\r\n"
                             "ファイルに設定されているテクスチャファイルのパスをクリアしますか？");
    else if (panel == "SndRandomOn")
        clearPath =
            ConfirmClearPath("サウンドがランダムに選択される設定に変更されます。\r\n"
                             "ファイルに設定されているサウンドファイルのパスをクリアしますか？");
    for (TDataInf* data : records) {
        if (panel == "TransOn" || panel == "TransOff")
            SetAttributeFlag(*data, difTransColor, panel == "TransOn");
        else if (panel == "TexRandomOn" || panel == "TexRandomOff")
            SetAttributeFlag(*data, difTexRandom, panel == "TexRandomOn");
        else if (panel == "PlayOn" || panel == "PlayOff")
            SetAttributeNumber(*data, "sound", panel == "PlayOn");
        else if (panel == "SndRandomOn" || panel == "SndRandomOff")
            SetAttributeFlag(*data, difSndRandom, panel == "SndRandomOn");
        // clearPath can be true only for TexRandomOn or SndRandomOn, so the key is "texture" for
        // the first and "wave" otherwise.
        if (clearPath)
            SetAttributeName(*data, panel == "TexRandomOn" ? "texture" : "wave", "");
    }
    WallpaperBuffer().Changed();
    // Rows are unchanged, so only the texts are refreshed and the selection stays.
    Model(CurrentTab()).Refresh();
}

namespace {

// A texture or a sound dropped on: the selected records take its path.
void GiveFile(const std::vector<TDataInf*>& records, TCustomFileBuffer& buffer, int row,
              const char* key) {
    // A row outside the buffer is ignored.
    if (row < 0 || row >= buffer.Count())
        return;
    for (TDataInf* data : records)
        SetAttributeName(*data, key, std::string(buffer.Names(row)));
    WallpaperBuffer().Changed();
}

} // namespace

// The row is an index into the texture buffer, the same as the side list's row.
void TBufForm1::DropOnTexture(int row) {
    GiveFile(SelectedRecords(), TextuerBuffer(), row, "texture");
    Model(CurrentTab()).Refresh();
}

void TBufForm1::DropOnSound(int row) {
    GiveFile(SelectedRecords(), WaveBuffer(), row, "wave");
    Model(CurrentTab()).Refresh();
}

// A drop on the trash runs the delete command, including its confirmation.
void TBufForm1::DropOnTrash() {
    DeleteClick();
}

// The target node is the given one, else tab 0's current node, and All Files when that is not a
// show-style node. Folders and files are registered separately.
void TBufForm1::DropFiles(const std::vector<std::string>& paths, QTreeWidgetItem* node) {
    raise();
    activateWindow();
    const bool onTree = node != nullptr;
    if (!node)
        node = ui_->TreeView1->currentItem();
    if (!node || node->data(0, kKindRole).toInt() != nkShowStyle)
        node = Node(kShowStyleTab, "All Files");
    const int code = node->data(0, kCodeRole).toInt();
    std::vector<std::string> files, folders;
    for (const std::string& path : paths)
        (IsFolder(path) ? folders : files).push_back(path);
    // Whether registering may take a file out of stock follows the KeepStocked service.
    const bool fromStock = !services_.KeepStocked;
    // Code 6 stands for the default show style from the settings.
    const int style = code == 6 ? Setting().DefaultShowStyle : code;
    if (!folders.empty())
        RegisterImageFolders(this, folders, code == 5, style, fromStock);
    // Onto Stock, files are registered as stocked; otherwise they get the show style.
    if (code == 5)
        RegisterStockFiles(this, files, true);
    else
        RegisterImageFiles(this, files, style, true, fromStock);
    // A drop on the tree shows its node's files; the tree's selection stays.
    if (onTree) {
        WallpaperBuffer().Filter(view_, uint8_t(node->data(0, kFilterRole).toInt()));
        Model(kShowStyleTab).Reset();
        RefreshStatistics();
    } else {
        RefreshTab();
    }
}

void TBufForm1::DropTextureFiles(const std::vector<std::string>& paths) {
    // Folders are expanded into their files before registering into the texture buffer.
    RegisterBufferFiles(this, TextuerBuffer(), ExpandFolders(paths));
    RefreshSideLists();
}

void TBufForm1::DropSoundFiles(const std::vector<std::string>& paths) {
    RegisterBufferFiles(this, WaveBuffer(), ExpandFolders(paths));
    RefreshSideLists();
}

// Maps the current node to the dialog entry: code 6 gives 0 (default), code 5 gives 6 (stock), and
// others give code + 1, so "Resize/Tile" (code 3) gives 4. The Normal and Resize groups start at
// their Center entries.
void TBufForm1::AddClick() {
    QTreeWidgetItem* node = ui_->TreeView1->currentItem();
    int item = 0;
    if (node && node->data(0, kKindRole).toInt() == nkShowStyle) {
        const int code = node->data(0, kCodeRole).toInt();
        item = code == 6 ? 0 : code == 5 ? 6 : code + 1;
        if (node->text(0) == "Normal")
            item = 1;
        else if (node->text(0) == "Resize")
            item = 3;
    }
    const QStringList chosen = ChoosePictures(item);
    if (chosen.isEmpty())
        return;
    std::vector<std::string> names;
    for (const QString& file : chosen)
        names.push_back(file.toStdString());
    if (item == 6)
        RegisterStockFiles(this, names, true);
    else
        RegisterImageFiles(this, names, item == 0 ? Setting().DefaultShowStyle : item - 1, true,
                           !services_.KeepStocked);
    // When a resize node or heading is current, All Files is selected so the new files show.
    if (node && node->data(0, kKindRole).toInt() != nkShowStyle)
        SelectNode(kShowStyleTab, "All Files");
    RefreshTab();
}

// File-window option 6 skips the confirmation.
void TBufForm1::DeleteClick() {
    const std::vector<std::string> names = SelectedNames();
    if (names.empty())
        return;
    if (!Setting().FileWindowBool(6) &&
        !Confirm(QString::number(names.size()) +
                 "個のファイルをバッファから削除してよろしいですか？"))
        return;
    // The catalogue window is told about each record before it is removed, while the pointers
    // still refer to records.
    if (catalogues_)
        for (const TDataInf* data : SelectedRecords())
            catalogues_->RemovingRecord(data);
    WallpaperBuffer().BeginUpdate();
    DeleteRegisteredFiles(this, names);
    WallpaperBuffer().EndUpdate(true);
    RefreshTab();
}

// view_ is emptied first. With the stock bit 0x20 set the stock is cleared, and with mask 31 all
// files are; for any other mask only view_ is emptied.
void TBufForm1::ClearClick() {
    if (!Setting().FileWindowBool(6) && !Confirm("バッファクリアしてよろしいですか？"))
        return;
    const uint8_t styles = view_.Styles;
    view_.items.clear();
    if (styles & 0x20)
        WallpaperBuffer().ClearStock();
    else if (styles == 31)
        WallpaperBuffer().ClearFiles();
    Model(CurrentTab()).Reset();
    RefreshStatistics();
    RevalidateDialogs();
}

// A top-level All Files view clears all files, Stock clears the stock, and any other view
// (including every tab but 0) deletes each shown name.
void TBufForm1::ClearShownClick() {
    if (!Setting().FileWindowBool(6) &&
        !Confirm("表示されているファイルをクリアしてよろしいですか？"))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    statusBar()->showMessage("消去中です。暫くお待ちください...");
    try {
        QTreeWidgetItem* node = ui_->TreeView1->currentItem();
        const QString selected = CurrentTab() == kShowStyleTab && node ? node->text(0) : QString();
        if (selected == "All Files" && !node->parent()) {
            WallpaperBuffer().ClearFiles();
        } else if (selected == "Stock") {
            WallpaperBuffer().ClearStock();
        } else {
            std::vector<std::string> names;
            for (const auto& item : view_.items)
                names.push_back(item.name());
            WallpaperBuffer().BeginUpdate();
            DeleteRegisteredFiles(this, names);
            WallpaperBuffer().EndUpdate(true);
        }
    } catch (...) {
        // Cursor, status text and view are restored before the exception is passed on, as on the
        // normal path below.
        QApplication::restoreOverrideCursor();
        statusBar()->clearMessage();
        RefreshTab();
        throw;
    }
    QApplication::restoreOverrideCursor();
    statusBar()->clearMessage();
    RefreshTab();
}

void TBufForm1::SelectAllClick() {
    List(CurrentTab())->selectAll();
}

// Uses the current row, not the selection.
void TBufForm1::WallpaperClick() {
    const int row = List(CurrentTab())->currentIndex().row();
    if (row < 0 || row >= view_.Count())
        return;
    SetWallpaperFile(view_.items[size_t(row)].name());
}

// An existing file goes to the wallpaper service. A missing one is reported and unregistered, and
// the catalogue window is told first about its record from files or stock, or nullptr.
void TBufForm1::SetWallpaperFile(const std::string& name) {
    if (FileExists(name)) {
        if (services_.SetWallpaper)
            services_.SetWallpaper(name);
        return;
    }
    ShowError("このファイルはディスク上に存在しません。削除します。");
    if (catalogues_) {
        TFileBuffer& buffer = WallpaperBuffer();
        const int index = buffer.IndexOf(name), stocked = buffer.Stock.IndexOf(name);
        catalogues_->RemovingRecord(index >= 0     ? buffer.Data(index)
                                    : stocked >= 0 ? buffer.StockData(stocked)
                                                   : nullptr);
    }
    WallpaperBuffer().UnregisterName(name);
    RefreshTab();
}

void TBufForm1::ShowError(const QString& text) {
    QMessageBox::critical(this, QApplication::applicationName(), text);
}

void TBufForm1::ScanClick() {
    CheckVanishedFiles(this);
    RefreshTab();
}

// Opens the part up to and including the last '/': "/pics/a.jpg" gives "/pics/". A name without
// '/' gives npos + 1 = 0 and an empty path.
void TBufForm1::FolderClick() {
    const int row = List(CurrentTab())->currentIndex().row();
    if (row < 0 || row >= view_.Count())
        return;
    const std::string& name = view_.items[size_t(row)].name();
    QDesktopServices::openUrl(
        QUrl::fromLocalFile(QString::fromStdString(name.substr(0, name.rfind('/') + 1))));
}

void TBufForm1::HelpClick() {
    const QString help = QString::fromStdString(ProgramFolder() + "MURALTO.HLP");
    // A missing help file is said, not passed to the shell, which would answer with an
    // unrelated error or nothing at all.
    if (!FileExists(help.toStdString()))
        QMessageBox::information(this, "Muralto",
                                 QString("ヘルプファイル \"%1\" がありません。").arg(help));
    else if (!QDesktopServices::openUrl(QUrl::fromLocalFile(help)))
        QMessageBox::warning(this, "Muralto",
                             QString("ヘルプファイル \"%1\" を開けません。").arg(help));
}

// A second click while playing stops the sounds; playing_ is cleared only by the completion
// callback.
void TBufForm1::PlaySoundsClick() {
    if (playing_) {
        if (services_.StopSounds)
            services_.StopSounds();
        return;
    }
    // The shown texts of the selected entries are passed as the names to play.
    std::vector<std::string> names;
    for (int row = 0; row < ui_->SoundList1->count(); ++row)
        if (ui_->SoundList1->item(row)->isSelected())
            names.push_back(ui_->SoundList1->item(row)->text().toStdString());
    if (names.empty() || !services_.PlaySounds)
        return;
    playing_ = true;
    QAction* action = ui_->SoundList1->actions().value(0);
    if (action)
        action->setText("中止(&C)");
    // The callback may come after the window is gone; the QPointer turns it into a no-op then.
    QPointer<TBufForm1> self(this);
    services_.PlaySounds(names, [self, action] {
        if (!self)
            return;
        self->playing_ = false;
        if (action)
            action->setText("再生(&P)");
    });
}

void TBufForm1::PropertyClick() {
    OpenProperties(SelectedNames());
}

// One name opens or reuses a single-file dialog; several names always open a new multi-file
// dialog.
void TBufForm1::OpenProperties(const std::vector<std::string>& names) {
    if (names.size() == 1) {
        ShowProperties(names.front(), Setting().FileWindowBool(5));
    } else if (names.size() > 1) {
        auto* dialog = new TFileInfoDlg(services_, names, this);
        dialogs_.push_back(dialog);
        dialog->show();
    }
}

void TBufForm1::ShowProperties(const std::string& path, bool active) {
    // Closed dialogs are dropped from the list first.
    std::erase_if(dialogs_, [](const QPointer<TFileInfoDlg>& d) { return d.isNull(); });
    // A single-file dialog already open on the same path is brought forward instead of opening
    // another.
    for (const QPointer<TFileInfoDlg>& open : dialogs_)
        if (!open->Multi() && open->Path() == path) {
            open->show();
            open->raise();
            open->activateWindow();
            return;
        }
    auto* dialog = new TFileInfoDlg(services_, path, this);
    // Lets a dialog bring up another single-file dialog open on a path; returns false when there
    // is none.
    dialog->BringUpOther = [this, dialog](const std::string& other) {
        for (const QPointer<TFileInfoDlg>& open : dialogs_)
            if (open && open != dialog && !open->Multi() && open->Path() == other) {
                open->raise();
                open->activateWindow();
                return true;
            }
        return false;
    };
    dialog->SetActive(active);
    dialogs_.push_back(dialog);
    dialog->show();
}

// Closed dialogs are dropped, then the rest revalidate against the current buffer.
void TBufForm1::RevalidateDialogs() {
    std::erase_if(dialogs_, [](const QPointer<TFileInfoDlg>& d) { return d.isNull(); });
    // A copy is walked, so the loop is unaffected if dialogs_ changes while a dialog revalidates.
    for (const QPointer<TFileInfoDlg>& dialog : std::vector<QPointer<TFileInfoDlg>>(dialogs_))
        if (dialog)
            dialog->Revalidate();
    if (catalogues_)
        catalogues_->Revalidate();
}

// The catalogue window is made on first use and its callbacks are wired once; without the service
// the result is nullptr.
TCatalogueRequests* TBufForm1::Catalogues() {
    if (!catalogues_ && services_.MakeCatalogues) {
        catalogues_ = services_.MakeCatalogues(this);
        catalogues_->SetWallpaper = [this](const std::string& name) { SetWallpaperFile(name); };
        catalogues_->ShowProperties = [this](const std::vector<std::string>& names) {
            OpenProperties(names);
        };
    }
    return catalogues_.get();
}

void TBufForm1::PreviewClick() {
    std::vector<std::pair<std::string, TDataInf*>> files;
    for (int row : SelectedRows())
        if (row < view_.Count())
            files.emplace_back(view_.items[size_t(row)].name(), view_.items[size_t(row)].data);
    if (!files.empty() && Catalogues())
        Catalogues()->ShowCatalogue(files);
}

// The list row is used as the texture buffer index, as RefreshSideLists keeps them aligned.
void TBufForm1::TexturePreviewClick() {
    std::vector<std::string> files;
    TTextuerBuffer& textures = TextuerBuffer();
    for (int row = 0; row < ui_->TextureList1->count(); ++row)
        if (ui_->TextureList1->item(row)->isSelected() && row < textures.Count())
            files.emplace_back(textures.Names(row));
    if (!files.empty() && Catalogues())
        Catalogues()->ShowTextures(files);
}

// A left click on the thumbnail previews the current row, not the selection.
void TBufForm1::ThumbnailClick() {
    const int row = List(CurrentTab())->currentIndex().row();
    if (row >= 0 && row < view_.Count() && Catalogues())
        Catalogues()->ShowPreview(view_.items[size_t(row)].name(), view_.items[size_t(row)].data);
}

void TBufForm1::ImportClick() {
    const QString file = ChooseBufferFile(false);
    if (file.isEmpty())
        return;
    // A failed load is reported and the tab is refreshed anyway, so whatever was loaded shows.
    try {
        WallpaperBuffer().LoadFromFile(file.toStdString());
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
    RefreshTab();
}

void TBufForm1::ExportClick() {
    const QString file = ChooseBufferFile(true);
    if (file.isEmpty())
        return;
    if (QFileInfo::exists(file) &&
        !Confirm(file + "\r\nは既に存在します。\r\nファイルを上書きしてよろしいですか？"))
        return;
    try {
        WallpaperBuffer().SaveToFile(file.toStdString());
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
}

// which is 0 for wallpapers, 1 for textures and 2 for sounds, and indexes the message. Wallpapers
// refresh with the selection kept by name; a side list is refilled only when its count differs
// from its buffer's, and otherwise no message is shown.
void TBufForm1::FolderChanged(int which) {
    static const char* const kTexts[] = {"壁紙監視フォルダでファイルの変更がありました。",
                                         "テクスチャ監視フォルダでファイルの変更がありました。",
                                         "サウンド監視フォルダでファイルの変更がありました。"};
    if (which == 0) {
        KeepSelectionAcross([this] { RefreshTab(); });
    } else {
        const int shown = which == 1 ? ui_->TextureList1->count() : ui_->SoundList1->count();
        const int count = which == 1 ? TextuerBuffer().Count() : WaveBuffer().Count();
        if (shown == count)
            return;
        RefreshSideLists();
    }
    // The message is shown for 10 seconds.
    statusBar()->showMessage(kTexts[which], 10000);
}

// Headings (nkNone) never take rows. On tab 0's tree the current node refuses too, since its rows
// are the ones being dragged.
bool TBufForm1::AcceptsDrop(QObject* target, QTreeWidgetItem* node) const {
    if (!node)
        return false;
    const int kind = node->data(0, kKindRole).toInt();
    if (target == ui_->TreeView1->viewport())
        return kind != nkNone && node != ui_->TreeView1->currentItem();
    return kind != nkNone;
}

// A left-button release on the thumbnail previews. Drag enter, drag move and drop are all decided
// by the same rules and consumed here; other events go to the base class.
bool TBufForm1::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == ui_->Thumbnail1 && type == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        ThumbnailClick();
        return true;
    }
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QMainWindow::eventFilter(watched, event);
    auto* drop = static_cast<QDropEvent*>(event);
    const QMimeData* mime = drop->mimeData();
    // Rows dragged from a list carry the model's own format, and files from outside carry URLs.
    const bool rows = mime->hasFormat(TBufViewModel::kRowsMime);
    const bool files = mime->hasUrls();
    const QPoint at = drop->position().toPoint();
    QTreeWidget* tree = nullptr;
    for (int tab = 0; tab < 5; ++tab)
        if (watched == Tree(tab)->viewport())
            tree = Tree(tab);
    QTreeWidgetItem* node = tree ? tree->itemAt(at) : nullptr;
    bool accept = false;
    // Trees accept rows on an acceptable node, and only tab 0's tree accepts files. Tab 0's list
    // takes files only. The side lists take files, or rows dropped on an existing entry. Label
    // targets take rows, and the trash also takes drags from the side lists.
    if (tree)
        accept = (rows && AcceptsDrop(watched, node)) || (files && tree == ui_->TreeView1);
    else if (watched == List(kShowStyleTab)->viewport())
        accept = files;
    else if (watched == ui_->TextureList1->viewport() || watched == ui_->SoundList1->viewport())
        accept = files || (rows && static_cast<QListWidget*>(watched->parent())->itemAt(at));
    else if (qobject_cast<QLabel*>(watched))
        accept = rows || (watched == ui_->TrashPanel && (drop->source() == ui_->TextureList1 ||
                                                         drop->source() == ui_->SoundList1));
    // A refused drag is consumed as well, so the target widget does not handle it itself.
    if (!accept) {
        event->ignore();
        return true;
    }
    drop->acceptProposedAction();
    // Enter and move only accept the drag; the actions below run on the drop.
    if (type != QEvent::Drop)
        return true;
    const std::vector<std::string> paths = DroppedPaths(*mime);
    try {
        if (tree) {
            if (rows)
                DropOnNode(node);
            else
                DropFiles(paths, node ? node : Node(kShowStyleTab, "All Files"));
        } else if (watched == List(kShowStyleTab)->viewport()) {
            DropFiles(paths, nullptr);
        } else if (watched == ui_->TextureList1->viewport()) {
            if (files)
                DropTextureFiles(paths);
            else
                DropOnTexture(ui_->TextureList1->row(ui_->TextureList1->itemAt(at)));
        } else if (watched == ui_->SoundList1->viewport()) {
            if (files)
                DropSoundFiles(paths);
            else
                DropOnSound(ui_->SoundList1->row(ui_->SoundList1->itemAt(at)));
        } else if (watched == ui_->TrashPanel) {
            // Entries dragged from a side list are removed from their own buffer by shown text,
            // then both lists are refilled.
            if (drop->source() == ui_->TextureList1 || drop->source() == ui_->SoundList1) {
                auto* list = static_cast<QListWidget*>(drop->source());
                TCustomFileBuffer& buffer = list == ui_->TextureList1
                                                ? static_cast<TCustomFileBuffer&>(TextuerBuffer())
                                                : WaveBuffer();
                for (int row = list->count() - 1; row >= 0; --row)
                    if (list->item(row)->isSelected())
                        buffer.Remove(list->item(row)->text().toStdString());
                RefreshSideLists();
            } else {
                DropOnTrash();
            }
        } else if (watched == ui_->Thumbnail1) {
            PreviewClick();
        } else {
            const QString name = watched->objectName();
            // The panel's name without "Panel" selects the action, for example "SndRandomOffPanel"
            // gives "SndRandomOff".
            DropOnPanel(name.left(name.size() - int(strlen("Panel"))));
        }
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
    return true;
}

} // namespace muralto

#include "moc_BufWin.cpp"

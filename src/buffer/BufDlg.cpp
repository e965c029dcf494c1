/*
 * Builds the picker. view_ holds the wallpaper buffer's records for the chosen show-style item,
 * and one model over it feeds both a list view and a report view that share a single selection
 * model. Moving the focused row asks the thumbnail pane for that file, delayed so that quick
 * movement shows only the row reached, while a key or mouse release shows it at once. Selecting a
 * row writes its path into the file-name field, and Enter there searches instead of opening.
 * Opening collects the selected rows in row order and accepts the dialog.
 */
#include "BufDlg.h"

#include "BufViewModel.h"
#include "FindForm.h"
#include "ThumbnailPane.h"
#include "controls/ResourceLibrary.h"
#include "controls/ShownNames.h"
#include "platform/Paths.h"
#include "settings/Options.h"
#include "ui_BufDlg.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <algorithm>

namespace muralto {

namespace {

// The show-style items: caption, the filter set for Filter, the depth it is drawn at while
// the list is dropped down, and its category picture.
struct StyleItem {
    const char* caption;
    uint8_t filter;
    int level;
    int icon;
};
// A parent item's filter is the union of its indented children's bits: Normal's 3 is Center's 1
// with Tile's 2, and Resize's 12 is 4 with 8. The first item's 31 covers every bit but Stock's 32.
const StyleItem kStyles[TBufDlg1::kStyleItems] = {
    {"全ての属性", 31, 0, 4}, {"Normal", 3, 1, 6},  {"Center", 1, 2, 0},
    {"Tile", 2, 2, 1},        {"Resize", 12, 1, 7}, {"Center", 4, 2, 2},
    {"Tile", 8, 2, 3},        {"Random", 16, 1, 8}, {"Stock", 32, 0, 5},
};
constexpr int kFilterRole = Qt::UserRole, kLevelRole = Qt::UserRole + 1;
// A row's record, as a list asks for an object.
constexpr int kRecordRole = Qt::UserRole;

// The drop-down's rows, indented by their level; the closed box shows the item plain.
class TLevelDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static constexpr int kIndent = 12;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // Only the copy's rect is narrowed, so the icon and text start at the indent while the
        // highlight still spans the whole row.
        QStyleOptionViewItem shifted = option;
        shifted.rect.setLeft(option.rect.left() + Indent(index));
        if (option.state & QStyle::State_Selected)
            painter->fillRect(option.rect, option.palette.highlight());
        QStyledItemDelegate::paint(painter, shifted, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return QStyledItemDelegate::sizeHint(option, index) + QSize(Indent(index), 0);
    }

private:
    static int Indent(const QModelIndex& index) { return index.data(kLevelRole).toInt() * kIndent; }
};

// The picker's one column over the view: the full path or the file name, the show style's
// picture; a search compares upper-cased captions, or records.
class TBufDlgModel : public TBufViewModel {
public:
    TBufDlgModel(const TStringsEx& view, QObject* parent)
        : TBufViewModel(view, TBufColumns::ShowStyle, parent), view_(view) {}

    QString Caption(int row) const {
        if (row < 0 || row >= view_.Count())
            return {};
        return Setting().FileWindowBool(4) ? Text(row, 0)
                                           : ShownName(view_.items[size_t(row)].path);
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        // There is only ever one column, whatever the base column set holds, so the report view
        // shows just the caption.
        return parent.isValid() ? 0 : 1;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (index.isValid() && index.row() < view_.Count()) {
            if (role == Qt::DisplayRole)
                return Caption(index.row());
            // The record pointer travels as an integer so match can find its row; other roles,
            // such as the style picture and tool tip, come from the base model.
            if (role == kRecordRole)
                return QVariant::fromValue(quintptr(view_.items[size_t(index.row())].data));
        }
        return TBufViewModel::data(index, role);
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return QStringLiteral("ファイル名");
        return {};
    }
    // Unlike the base flags, drag is left out, so rows cannot be dragged out of the picker.
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }
    // The list's own search: from the row asked to the end, then from the top when asked to
    // wrap; a whole or a part (leading) match of the upper-cased caption, or the record.
    QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits,
                          Qt::MatchFlags flags) const override {
        // The low four bits hold the match type, apart from the case and wrap flags. Both sides
        // are upper-cased, so the search ignores case even when case sensitivity is asked for.
        // Other types, such as wildcard, and other roles go to the base model.
        const int kind = int(flags & 0x0F);
        const bool byRecord = role == kRecordRole;
        if (!byRecord &&
            (role != Qt::DisplayRole || (kind != Qt::MatchExactly && kind != Qt::MatchFixedString &&
                                         kind != Qt::MatchStartsWith && kind != Qt::MatchContains)))
            return TBufViewModel::match(start, role, value, hits, flags);
        const QString text = value.toString().toUpper();
        const quintptr record = value.value<quintptr>();
        auto matches = [&](int row) {
            if (byRecord)
                return quintptr(view_.items[size_t(row)].data) == record;
            const QString caption = Caption(row).toUpper();
            return kind == Qt::MatchStartsWith ? caption.startsWith(text)
                   : kind == Qt::MatchContains ? caption.contains(text)
                                               : caption == text;
        };
        QModelIndexList found;
        const int count = view_.Count();
        // A start past the end is clamped to the count, so only the wrapped pass runs. Example: 10
        // rows, start 7, hits 1, MatchWrap: rows 7 to 9 are tried, then 0 to 6, and the first hit
        // stops both passes.
        const int from = std::clamp(start.isValid() ? start.row() : 0, 0, count);
        auto search = [&](int begin, int end) {
            for (int row = begin; row < end && (hits < 0 || found.size() < hits); ++row)
                if (matches(row))
                    found << index(row, 0);
        };
        search(from, count);
        if (flags & Qt::MatchWrap)
            search(0, from);
        return found;
    }

private:
    const TStringsEx& view_;
};

} // namespace

TBufDlg1::TBufDlg1(const TBufFormServices& services, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TBufDlg1>()) {
    ui_->setupUi(this);
    thumbnail_ =
        std::make_unique<TThumbnailPane>(services.MakeThumbnails, ui_->Image1, ui_->SizeLabel1);
    auto* model = new TBufDlgModel(view_, this);
    model_ = model;
    std::array<QIcon, 6> styleIcons;
    // Pictures 0 to 3 serve show styles 0 to 3, picture 8 serves style 4, and picture 5 fills slot
    // 5, which the model uses for stocked records.
    try {
        const TImageResource pictures(depth());
        for (int style : {0, 1, 2, 3})
            styleIcons[size_t(style)] = pictures.Picture(style);
        styleIcons[4] = pictures.Picture(8);
        styleIcons[5] = pictures.Picture(5);
    } catch (const std::exception&) {
        // Without the bundle the list and the drop-down show no pictures.
    }
    model->SetStyleIcons(styleIcons);
    // Both views get the same model first, since a view only accepts a selection model built over
    // its own model.
    ui_->ListView1->setModel(model);
    ui_->ReportView1->setModel(model);
    // One selection for both styles: switching keeps the rows chosen and the focused one.
    QItemSelectionModel* selection = ui_->ReportView1->selectionModel();
    QItemSelectionModel* unused = ui_->ListView1->selectionModel();
    ui_->ListView1->setSelectionModel(selection);
    // setSelectionModel leaves the list view's old selection model alive, so it is freed here.
    delete unused;
    ui_->ReportView1->header()->setStretchLastSection(true);
    for (QAbstractItemView* list : {static_cast<QAbstractItemView*>(ui_->ListView1),
                                    static_cast<QAbstractItemView*>(ui_->ReportView1)}) {
        list->setIconSize(QSize(16, 16));
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // Key releases arrive at the view and mouse releases at its viewport, so the filter goes
        // on both.
        list->installEventFilter(this);
        list->viewport()->installEventFilter(this);
        connect(list, &QAbstractItemView::doubleClicked, this, [this] { OpenClick(); });
    }
    connect(selection, &QItemSelectionModel::currentChanged, this, [this] { FocusChanged(false); });
    connect(selection, &QItemSelectionModel::selectionChanged, this, &TBufDlg1::SelectionChanged);
    SetMultiSelect(false);

    ui_->ListButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogListView));
    ui_->ReportButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    // Only the button being turned on acts. SetReportStyle blocks both buttons' signals while it
    // sets them, so their toggles do not call back here.
    connect(ui_->ListButton, &QToolButton::toggled, this, [this](bool on) {
        if (on)
            SetReportStyle(false);
    });
    connect(ui_->ReportButton, &QToolButton::toggled, this, [this](bool on) {
        if (on)
            SetReportStyle(true);
    });
    connect(ui_->OpenButton, &QPushButton::clicked, this, &TBufDlg1::OpenClick);
    connect(ui_->CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    ui_->FileNameEdit->installEventFilter(this);

    thumbnailDelay_.setSingleShot(true);
    connect(&thumbnailDelay_, &QTimer::timeout, this, [this] { FocusChanged(true); });
    focusClock_.start();

    // The box is filled before its signal is connected, so adding the first item (which becomes
    // current) does not filter. SetStyleItem(0) then filters once, because the box already stands
    // at 0 and would emit nothing.
    FillStyles();
    connect(ui_->ComboBox1, &QComboBox::currentIndexChanged, this, &TBufDlg1::SetStyleItem);
    SetStyleItem(0);
}

// Otherwise the lists would go with the dialog's children in QObject's destructor, after the
// member view_ has already been destroyed.
TBufDlg1::~TBufDlg1() {
    // The lists read the view while they go: they go first, while the view still exists.
    delete ui_->ListPages;
}

void TBufDlg1::FillStyles() {
    QComboBox* combo = ui_->ComboBox1;
    combo->setItemDelegate(new TLevelDelegate(combo));
    std::unique_ptr<TImageResource> pictures;
    // A missing picture bundle leaves pictures null, and every item is then added without an icon.
    try {
        pictures = std::make_unique<TImageResource>(depth());
    } catch (const std::exception&) {
    }
    for (const StyleItem& item : kStyles) {
        combo->addItem(pictures ? pictures->Picture(item.icon) : QIcon(), item.caption);
        combo->setItemData(combo->count() - 1, item.filter, kFilterRole);
        combo->setItemData(combo->count() - 1, item.level, kLevelRole);
    }
}

// The views share a selection model, but each keeps its own selection mode, so both are set.
void TBufDlg1::SetMultiSelect(bool on) {
    const auto mode =
        on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection;
    ui_->ListView1->setSelectionMode(mode);
    ui_->ReportView1->setSelectionMode(mode);
}

QAbstractItemView* TBufDlg1::List() const {
    return ui_->ListPages->currentIndex() == 0 ? static_cast<QAbstractItemView*>(ui_->ListView1)
                                               : ui_->ReportView1;
}

QString TBufDlg1::Caption(int row) const {
    return static_cast<TBufDlgModel*>(model_)->Caption(row);
}

// Out-of-range items are ignored. When the box stands elsewhere, setting its index emits
// currentIndexChanged, which calls this again with a matching index; that call filters, so
// filtering runs once.
void TBufDlg1::SetStyleItem(int item) {
    if (item < 0 || item >= kStyleItems)
        return;
    if (ui_->ComboBox1->currentIndex() != item) {
        ui_->ComboBox1->setCurrentIndex(item); // comes back here
        return;
    }
    // view_ is emptied before the buffer refills it for the item's filter set. The reset makes
    // both views reread it and also drops the old selection.
    view_.items.clear();
    WallpaperBuffer().Filter(view_, kStyles[item].filter);
    model_->Reset();
    FitListColumns();
}

void TBufDlg1::SetReportStyle(bool report) {
    const QSignalBlocker blockList(ui_->ListButton), blockReport(ui_->ReportButton);
    ui_->ListButton->setChecked(!report);
    ui_->ReportButton->setChecked(report);
    ui_->ListPages->setCurrentIndex(report ? 1 : 0);
    FitListColumns();
    if (List()->currentIndex().isValid())
        List()->scrollTo(List()->currentIndex());
}

// The list style's columns are as wide as the longest caption of the first rows, so the
// captions show whole without measuring every row of a large list.
void TBufDlg1::FitListColumns() {
    const QFontMetrics metrics = ui_->ListView1->fontMetrics();
    int widest = 0;
    for (int row = 0; row < std::min(view_.Count(), 500); ++row)
        widest = std::max(widest, metrics.horizontalAdvance(Caption(row)));
    const int icon = ui_->ListView1->iconSize().width();
    // room is the viewport width less 8, but at least 200, which keeps std::clamp's bounds in
    // order. Example: widest caption 180 plus a 16-pixel icon gives 180 + 16 + 16 = 212; a
    // viewport 150 wide gives room 200, so the cell is 200.
    const int room = std::max(ui_->ListView1->viewport()->width() - 8, 200);
    ui_->ListView1->setGridSize(
        QSize(std::clamp(widest + icon + 16, 100, room), std::max(metrics.height(), icon) + 4));
}

void TBufDlg1::SelectRows(const std::vector<int>& rows) {
    QItemSelection chosen;
    for (int row : rows)
        if (row >= 0 && row < view_.Count())
            chosen.select(model_->index(row, 0), model_->index(row, 0));
    // The first row becomes current with NoUpdate before the selection is replaced, so setting it
    // selects nothing by itself. A first row out of range leaves the current row as it was.
    if (!rows.empty() && rows.front() >= 0 && rows.front() < view_.Count())
        List()->selectionModel()->setCurrentIndex(model_->index(rows.front(), 0),
                                                  QItemSelectionModel::NoUpdate);
    List()->selectionModel()->select(chosen, QItemSelectionModel::ClearAndSelect);
}

// The field follows the focused row only while that row is selected, so a Ctrl-click that
// deselects it leaves the field unchanged.
void TBufDlg1::SelectionChanged() {
    const QModelIndex current = List()->currentIndex();
    if (current.isValid() && List()->selectionModel()->isSelected(current) &&
        current.row() < view_.Count())
        ui_->FileNameEdit->setText(ShownName(view_.items[size_t(current.row())].path));
}

void TBufDlg1::FileNameEnter() {
    const int row = FindRow(view_, ui_->FileNameEdit->text(), 0, false, true, false);
    if (row < 0)
        return;
    const QModelIndex index = model_->index(row, 0);
    List()->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    List()->scrollTo(index);
    List()->setFocus();
}

void TBufDlg1::OpenClick() {
    const QModelIndex current = List()->currentIndex();
    if (!current.isValid() || current.row() >= view_.Count())
        return;
    std::vector<int> rows;
    // With a single column each selected row yields one index; sorting and removing duplicates
    // puts the rows in list order.
    for (const QModelIndex& index : List()->selectionModel()->selectedIndexes())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.empty())
        rows.push_back(current.row()); // the focused row stands for an empty selection
    datas_.clear();
    for (int row : rows)
        if (row < view_.Count())
            datas_.push_back(view_.items[size_t(row)].data);
    data_ = datas_.front();
    accept();
}

void TBufDlg1::FocusChanged(bool now) {
    const QModelIndex current = List()->currentIndex();
    if (!current.isValid() || current.row() >= view_.Count())
        return;
    if (!now) {
        // Extending a selection, or moving quickly through the list, asks for the row
        // reached, not for every row passed.
        if (QApplication::keyboardModifiers() & (Qt::ControlModifier | Qt::ShiftModifier))
            return;
        // restart() returns the gap since the previous change and starts timing anew. Example:
        // arrow keys repeating every 30 ms each restart the 500 ms timer, so the thumbnail comes
        // 500 ms after the last move. A change after a longer pause shows at once.
        if (focusClock_.restart() < 500) {
            thumbnailDelay_.start(500);
            return;
        }
    }
    thumbnail_->Show(view_.items[size_t(current.row())].name());
}

bool TBufDlg1::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == ui_->FileNameEdit && type == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            FileNameEnter(); // the field's Enter searches; it does not open
            return true;
        }
    } else if ((type == QEvent::KeyRelease && watched == List()) ||
               (type == QEvent::MouseButtonRelease && watched == List()->viewport())) {
        const auto modifiers = static_cast<QInputEvent*>(event)->modifiers();
        if (!(modifiers & (Qt::ControlModifier | Qt::ShiftModifier)))
            QTimer::singleShot(0, this, [this] { FocusChanged(true); });
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace muralto

#include "moc_BufDlg.cpp"

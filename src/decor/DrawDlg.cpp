/*
 * A frameless, screen-sized dialog that shows a picture without its decorations and lays one
 * movable sample panel per decoration kind where that kind's drawer would place it. SetBackground
 * rebuilds the background and places every panel; PlacePanel takes a panel's rectangle from the
 * drawer, and PaintPanel fills it with the background beneath plus the pattern's sample. A
 * right-click menu per kind clears, chooses or activates a pattern, and only active panels can be
 * dragged. OK turns each moved panel's offset from its start into a move for MovePatterns.
 */
#include "DrawDlg.h"

#include "DecorKinds.h"
#include "DrawPosition.h"
#include "LivePreview.h"
#include "PatDlg.h"
#include "PatternDrawing.h"
#include "buffer/BufDialog.h"
#include "buffer/MWBuf.h"
#include "platform/Services.h"
#include "ui_DrawDlg.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <vector>

namespace muralto {

// A pattern's sample over the background beneath it.
class TSamplePanel : public QWidget {
public:
    using QWidget::QWidget;
    void SetImage(QImage image) {
        image_ = std::move(image);
        update();
    }

protected:
    // The image is a copy of the background cut to the panel's geometry, so drawing it unscaled at
    // the origin fills the panel exactly.
    void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(0, 0, image_); }

private:
    QImage image_;
};

namespace {

// The panels in the menu's order, with the captions the main menu gives their editors.
struct TPanelKind {
    TPatternKind kind;
    const char* caption;
    const char* objectName;
};
// The menu's order: date, file name, calendar, unlike the drawing order of kDecorationKinds.
constexpr TPanelKind kPanelKinds[] = {{pkDate, "西暦描画", "AnnoPanel"},
                                      {pkFileName, "ファイル名描画", "NamePanel"},
                                      {pkCalendar, "カレンダー描画", "CalenderPanel"}};

const TPanelKind& PanelKindOf(TPatternKind kind) {
    for (const TPanelKind& row : kPanelKinds)
        if (row.kind == kind)
            return row;
    // An unknown kind falls back to the first row rather than failing.
    return kPanelKinds[0];
}

// The main list is searched before the stock; null when the file is in neither.
const TDataInf* RecordOf(const std::string& file) {
    const TFileBuffer& buffer = WallpaperBuffer();
    if (const int i = buffer.IndexOf(file); i >= 0)
        return buffer.Data(i);
    if (const int i = buffer.Stock.IndexOf(file); i >= 0)
        return buffer.StockData(i);
    return nullptr;
}

// One of the kind's patterns by name; empty when the chooser was cancelled.
std::string ChooseName(TPatternKind kind, QWidget* parent) {
    const TOptionList& list = DecorKindOf(kind).list();
    std::vector<std::string> names;
    for (int i = 0; i < list.Count(); ++i)
        names.push_back(list.Items(i).Name());
    TPattenDlg chooser(kind, names, parent);
    // An empty result also stands for cancel, so the caller cannot tell a cancelled chooser from
    // an empty name.
    return chooser.Execute().value_or(std::string());
}

// The movable panel's frame: a blue rectangle inverted into what is beneath.
void DrawActiveFrame(QImage& image) {
    QPainter painter(&image);
    // XOR with pure blue flips only the blue bits of each pixel, so the frame shows on any
    // background.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 255));
    // The thickness is 2 but clamped to the image's size; the side bars cover only the rows
    // between the top and bottom strips, so corner pixels are not inverted twice, which would
    // cancel out.
    const int w = image.width(), h = image.height(), t = std::min({2, w, h});
    painter.drawRect(0, 0, w, t);
    painter.drawRect(0, h - t, w, t);
    painter.drawRect(0, t, t, h - 2 * t);
    painter.drawRect(w - t, t, t, h - 2 * t);
}

} // namespace

TDrawPosDlg::TDrawPosDlg(const TBufFormServices& services, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      ui_(std::make_unique<Ui::TDrawPosDlg>()), services_(services) {
    ui_->setupUi(this);
    // Drawn in the change's order, so the calendar lies on top as it will.
    for (const TPatternKind kind : kDecorationKinds) {
        auto* panel = new TSamplePanel(this);
        panel->setObjectName(PanelKindOf(kind).objectName);
        panel->setCursor(Qt::SizeAllCursor);
        // The dialog filters each panel's mouse events; eventFilter does the dragging.
        panel->installEventFilter(this);
        panel->hide();
        panels_[kind].panel = panel;
    }
    BuildMenu();
    connect(ui_->SampleImageAction, &QAction::triggered, this, &TDrawPosDlg::SelectSampleImage);
    connect(ui_->SampleDataAction, &QAction::triggered, this, &TDrawPosDlg::SelectSampleData);
    connect(ui_->OkAction, &QAction::triggered, this, &TDrawPosDlg::OkClick);
    connect(ui_->CancelAction, &QAction::triggered, this, &QDialog::reject);
}

TDrawPosDlg::~TDrawPosDlg() = default;

void TDrawPosDlg::BuildMenu() {
    menu_ = new QMenu(this);
    menu_->setObjectName("PopupMenu1");
    for (const TPanelKind& row : kPanelKinds) {
        const TPatternKind kind = row.kind;
        QMenu* sub = menu_->addMenu(row.caption);
        // An empty name leaves PlacePanel with no item, so the panel is hidden.
        QAction* none = sub->addAction("None", this, [this, kind] { SetPattern(kind, {}); });
        QAction* active = sub->addAction("アクティブ");
        active->setCheckable(true);
        // Toggles the stored state rather than reading the action's check mark; aboutToShow puts
        // the mark back in step.
        connect(active, &QAction::triggered, this,
                [this, kind] { SetActive(kind, !panels_[kind].active); });
        sub->addAction("パターン選択", this, [this, kind] { ChoosePattern(kind); });
        // Refreshed each time the submenu opens, because panels are shown or hidden in between;
        // None and Active are disabled while the kind's panel is hidden.
        connect(sub, &QMenu::aboutToShow, this, [this, kind, none, active] {
            none->setEnabled(panels_[kind].shown);
            active->setEnabled(panels_[kind].shown);
            active->setChecked(panels_[kind].active);
        });
    }
    menu_->addSeparator();
    menu_->addAction(ui_->SampleImageAction);
    menu_->addAction(ui_->SampleDataAction);
    menu_->addSeparator();
    menu_->addAction(ui_->OkAction);
    menu_->addAction(ui_->CancelAction);
}

void TDrawPosDlg::ShowFile(const std::string& file) {
    const TDataInf* record = RecordOf(file);
    for (const TPatternKind kind : kDecorationKinds)
        panels_[kind].pattern = record ? StoredPattern(kind, *record) : std::string();
    SetBackground(file);
}

void TDrawPosDlg::ShowPatterns(const TPatternNames& names) {
    for (const TPatternKind kind : kDecorationKinds)
        panels_[kind].pattern = names[kind];
    SetBackground(Setting().DrawPosLastSelFile);
}

const std::string& TDrawPosDlg::Pattern(TPatternKind kind) const {
    return panels_[kind].pattern;
}

void TDrawPosDlg::SetPattern(TPatternKind kind, const std::string& name) {
    panels_[kind].pattern = name;
    PlacePanel(kind, false);
}

bool TDrawPosDlg::Active(TPatternKind kind) const {
    return panels_[kind].active;
}

void TDrawPosDlg::SetActive(TPatternKind kind, bool active) {
    panels_[kind].active = active;
    // The cursor shows whether a drag is possible; a hidden panel is not repainted until
    // PlacePanel shows it.
    panels_[kind].panel->setCursor(active ? Qt::SizeAllCursor : Qt::ArrowCursor);
    if (panels_[kind].shown)
        PaintPanel(kind);
}

QWidget* TDrawPosDlg::Panel(TPatternKind kind) const {
    return panels_[kind].panel;
}

void TDrawPosDlg::SetBackground(const std::string& file) {
    file_ = file;
    // The context follows the file, and its screen size sets the dialog's size at the origin.
    context_ = CurrentChangeContext(file);
    const ScreenSize screen = context_.Screen();
    setGeometry(0, 0, screen.width, screen.height);
    TDataInf data;
    if (const TDataInf* record = RecordOf(file))
        data.Assign(*record);
    else
        data.Data = InitialDataInfRec();
    // The run types are cleared on this copy, never on the stored record, before the preview is
    // made; the panels then draw the samples themselves.
    for (const TDecorKind& row : DecorKinds())
        data.Data.*row.runType = 0;
    background_ = QImage();
    if (!file.empty() && services_.PreviewWallpaper)
        background_ = services_.PreviewWallpaper(file, data).wallpaper;
    // With no file, no preview service or a failed preview, a black screen-sized image is used, at
    // least 1 by 1.
    if (background_.isNull()) {
        background_ =
            QImage(std::max(screen.width, 1), std::max(screen.height, 1), QImage::Format_RGB32);
        background_.fill(Qt::black);
    }
    // One pixel format for every later copy handed to the panels and to BitmapFromImage.
    background_ = background_.convertToFormat(QImage::Format_RGB32);
    for (const TPatternKind kind : kDecorationKinds)
        PlacePanel(kind, true);
    update();
}

bool TDrawPosDlg::Moved(TPatternKind kind) const {
    const TPanelState& p = panels_[kind];
    return p.shown && p.panel->pos() != p.start;
}

void TDrawPosDlg::PlacePanel(TPatternKind kind, bool keepMoved) {
    TPanelState& p = panels_[kind];
    // An empty or unknown pattern name gives no item, which leads to an empty rectangle and a
    // hidden panel.
    TOptionItem* item =
        p.pattern.empty() ? nullptr : DecorKindOf(kind).list().FindByName(p.pattern);
    QRect bounds;
    if (item) {
        const TRect32 r = DrawerOf(kind).bounds(*item, context_);
        // TRect32 holds right and bottom edges, so width and height are differences; a zero or
        // negative size counts as empty.
        bounds = QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
    }
    if (bounds.isEmpty()) {
        p.shown = false;
        p.panel->hide();
        return;
    }
    // A newly chosen pattern (keepMoved false) goes back to the drawer's place. The start is
    // always reset to the new bounds, so a kept drag is later measured from the new placement:
    // start (100, 50), panel at (130, 40) gives an offset of (30, -10).
    const bool moved = keepMoved && Moved(kind);
    p.panel->setGeometry(QRect(moved ? p.panel->pos() : bounds.topLeft(), bounds.size()));
    p.start = bounds.topLeft();
    p.shown = true;
    PaintPanel(kind);
    p.panel->show();
}

void TDrawPosDlg::PaintPanel(TPatternKind kind) {
    TPanelState& p = panels_[kind];
    TOptionItem* item = DecorKindOf(kind).list().FindByName(p.pattern);
    // Cut at the panel's current position, so after a drag the sample lies over what is now
    // beneath it.
    QImage image = background_.copy(p.panel->geometry());
    if (item) {
        try {
            BitmapPtr bitmap = BitmapFromImage(image);
            DrawerOf(kind).drawSample(bitmap, *item, context_);
            image = ToImage(bitmap.get()).convertToFormat(QImage::Format_RGB32);
        } catch (const std::exception&) {
            // The background alone: the panel can still be placed.
        }
    }
    // The frame goes on last, over the sample.
    if (p.active)
        DrawActiveFrame(image);
    p.panel->SetImage(std::move(image));
}

void TDrawPosDlg::ChoosePattern(TPatternKind kind) {
    const std::string name = ChooseName(kind, this);
    if (!name.empty())
        SetPattern(kind, name);
}

std::string TDrawPosDlg::PickFile() {
    TBufferDialog dialog(services_, this);
    if (!dialog.Execute() || !dialog.Data)
        return {};
    const TFileBuffer& buffer = WallpaperBuffer();
    // The name is found through the chosen data pointer, main list first, then stock.
    if (const int i = buffer.IndexOfData(dialog.Data); i >= 0)
        return std::string(buffer.Names(i));
    if (const int i = buffer.IndexOfStockData(dialog.Data); i >= 0)
        return std::string(buffer.Stock.Name(i));
    return {};
}

void TDrawPosDlg::SelectSampleImage() {
    const std::string file = PickFile();
    if (file.empty())
        return;
    // Remembered as the background ShowPatterns opens with.
    Setting().DrawPosLastSelFile = file;
    SetBackground(file);
}

void TDrawPosDlg::SelectSampleData() {
    const std::string file = PickFile();
    const TDataInf* record = file.empty() ? nullptr : RecordOf(file);
    if (!record)
        return;
    for (const TPatternKind kind : kDecorationKinds) {
        panels_[kind].pattern = ChosenPattern(kind, *record);
        // Clearing shown makes Moved false, so SetBackground drops any dragged position.
        panels_[kind].shown = false; // placed afresh where the change draws them
    }
    SetBackground(file);
}

void TDrawPosDlg::OkClick() {
    std::vector<TPatternMove> moves;
    for (const TPatternKind kind : kDecorationKinds) {
        const TPanelState& p = panels_[kind];
        // Only a shown panel whose position differs from its start counts; an unknown pattern name
        // is skipped as well.
        if (!Moved(kind))
            continue;
        if (TOptionItem* item = DecorKindOf(kind).list().FindByName(p.pattern)) {
            const QPoint by = p.panel->pos() - p.start;
            moves.push_back({kind, item, by.x(), by.y()});
        }
    }
    try {
        MovePatterns(moves);
    } catch (const std::exception& e) {
        Platform().prompt->ShowError(e.what());
        // On failure the error is shown and the dialog stays open, so the moves can be changed or
        // cancelled.
        return;
    }
    accept();
}

void TDrawPosDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The black fill covers whatever part of the dialog a smaller preview leaves bare.
    painter.fillRect(rect(), Qt::black);
    painter.drawImage(0, 0, background_);
}

void TDrawPosDlg::contextMenuEvent(QContextMenuEvent* event) {
    menu_->exec(event->globalPos());
}

void TDrawPosDlg::mouseDoubleClickEvent(QMouseEvent*) {
    reject();
}

bool TDrawPosDlg::eventFilter(QObject* watched, QEvent* event) {
    auto* panel = dynamic_cast<TSamplePanel*>(watched);
    if (!panel)
        return QDialog::eventFilter(watched, event);
    // Defaults to the calendar if no panel matches; otherwise the loop finds the panel's kind.
    TPatternKind kind = pkCalendar;
    for (const TPatternKind k : kDecorationKinds)
        if (panels_[k].panel == panel)
            kind = k;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Only a left press on an active panel starts a drag; grip_ is the press point inside the
        // panel.
        if (mouse->button() != Qt::LeftButton || !panels_[kind].active)
            return false;
        dragged_ = panel;
        grip_ = mouse->position().toPoint();
        return true;
    }
    case QEvent::MouseMove:
        if (dragged_ == panel) {
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
            // The press point is mapped into dialog coordinates and the grip subtracted, so the
            // point under the cursor stays where it was grabbed on the panel.
            panel->move(panel->mapToParent(at) - grip_);
            return true;
        }
        return false;
    case QEvent::MouseButtonRelease:
        if (dragged_ == panel) {
            dragged_ = nullptr;
            PaintPanel(kind); // over what now lies beneath
            return true;
        }
        return false;
    case QEvent::MouseButtonDblClick:
        // A double click on a panel cancels, as a double click on the dialog does.
        reject();
        return true;
    default:
        return false;
    }
}

bool TDrawPosDlg::ExecuteFile(const TBufFormServices& services, const std::string& file,
                              QWidget* parent) {
    TDrawPosDlg dialog(services, parent);
    dialog.ShowFile(file);
    // True only when OkClick accepted, which it does only after MovePatterns succeeded.
    return dialog.exec() == QDialog::Accepted;
}

bool TDrawPosDlg::ExecutePatterns(const TBufFormServices& services, const TPatternNames& names,
                                  QWidget* parent) {
    TDrawPosDlg dialog(services, parent);
    dialog.ShowPatterns(names);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace muralto

#include "moc_DrawDlg.cpp"

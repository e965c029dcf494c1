#include "InfoDlg.h"

#include "DataInfKeys.h"
#include "base/Errors.h"
#include "platform/Paths.h"
#include "ui_InfoDlg.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>

namespace muralto {

namespace {

QString ColourText(uint32_t colour) {
    return QString::asprintf("R:%d, G:%d, B:%d", int(colour & 0xff), int((colour >> 8) & 0xff),
                             int((colour >> 16) & 0xff));
}

TDataInf* Lookup(const std::string& path) {
    TFileBuffer& buffer = WallpaperBuffer();
    const int index = buffer.IndexOf(path);
    if (index >= 0)
        return buffer.Data(index);
    const int stock = buffer.Stock.IndexOf(path);
    return stock >= 0 ? buffer.StockData(stock) : nullptr;
}

// Selects the item with the text, or none.
void SelectText(QComboBox* combo, const std::string& text) {
    combo->setCurrentIndex(combo->findText(QString::fromStdString(text), Qt::MatchExactly));
}

std::string SelectedText(const QComboBox* combo) {
    return combo->currentIndex() >= 0 ? combo->currentText().toStdString() : std::string();
}

} // namespace

TFileInfoDlg::TFileInfoDlg(const TBufFormServices& services, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TFileInfoDlg>()), services_(services) {
    ui_->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    ChooseFile = [this](const QString& title, const QString& filter) {
        return QFileDialog::getOpenFileName(this, title, QString(), filter);
    };
    ChooseColour = [this](uint32_t& colour) {
        const QColor chosen = QColorDialog::getColor(
            QColor(int(colour & 0xff), int((colour >> 8) & 0xff), int((colour >> 16) & 0xff)),
            this);
        if (!chosen.isValid())
            return false;
        colour =
            uint32_t(chosen.red()) | uint32_t(chosen.green()) << 8 | uint32_t(chosen.blue()) << 16;
        return true;
    };
}

TFileInfoDlg::TFileInfoDlg(const TBufFormServices& services, const std::string& path,
                           QWidget* parent)
    : TFileInfoDlg(services, parent) {
    if (path.empty())
        throw Exception("nilを渡す事はできません。");
    FillLists();
    Connect();
    Bind(path);
}

TFileInfoDlg::TFileInfoDlg(const TBufFormServices& services, std::vector<std::string> paths,
                           QWidget* parent)
    : TFileInfoDlg(services, parent) {
    multi_ = true;
    paths_ = std::move(paths);
    FillLists();
    Connect();
    ui_->StatusLabel->setText("マルチデータ");
    ui_->ActiveCheck->setChecked(true);
    ui_->ActiveCheck->setEnabled(false);
    ui_->BackButton->setEnabled(false);
    ui_->NextButton->setEnabled(false);
    ui_->WallpaperButton->setEnabled(false);
    ui_->ImagePage->setEnabled(false);
    // Nothing is shown as chosen, so that every item, the first too, is a choice.
    for (QComboBox* combo : findChildren<QComboBox*>()) {
        const QSignalBlocker block(combo);
        combo->setCurrentIndex(-1);
    }
    UpdateButtons();
}

TFileInfoDlg::~TFileInfoDlg() = default;

TDataInf* TFileInfoDlg::Record() const {
    return multi_ ? nullptr : Lookup(path_);
}

std::vector<TDataInf*> TFileInfoDlg::Targets() const {
    std::vector<TDataInf*> records;
    if (!multi_) {
        if (TDataInf* data = Record())
            records.push_back(data);
        return records;
    }
    for (const std::string& path : paths_)
        if (TDataInf* data = Lookup(path))
            records.push_back(data);
    return records;
}

void TFileInfoDlg::FillLists() {
    const struct {
        QComboBox* combo;
        TPatternKind kind;
    } combos[] = {{ui_->CalendarPatternCombo, pkCalendar},
                  {ui_->DatePatternCombo, pkDate},
                  {ui_->FileNamePatternCombo, pkFileName},
                  {ui_->EffectPatternCombo, pkEffect}};
    for (const auto& c : combos) {
        const QSignalBlocker block(c.combo);
        c.combo->clear();
        if (services_.PatternNames)
            for (const std::string& name : services_.PatternNames(c.kind))
                c.combo->addItem(QString::fromStdString(name));
        c.combo->setCurrentIndex(-1);
    }
    const QSignalBlocker block(ui_->EffectFunctionList);
    ui_->EffectFunctionList->clear();
    if (services_.EffectFunctions)
        for (const std::string& name : services_.EffectFunctions())
            ui_->EffectFunctionList->addItem(QString::fromStdString(name));
}

void TFileInfoDlg::Changed(const std::function<void(TDataInf&)>& write) {
    if (loading_ || !ui_->ActiveCheck->isChecked())
        return;
    for (TDataInf* data : Targets())
        write(*data);
    WallpaperBuffer().Changed();
}

void TFileInfoDlg::Connect() {
    auto onIndex = [this](QComboBox* combo, std::function<void(TDataInf&, int)> write) {
        connect(combo, &QComboBox::currentIndexChanged, this,
                [this, write](int index) { Changed([&](TDataInf& d) { write(d, index); }); });
    };
    auto onCheck = [this](QCheckBox* box, std::function<void(TDataInf&, bool)> write) {
        connect(box, &QCheckBox::clicked, this,
                [this, write](bool on) { Changed([&](TDataInf& d) { write(d, on); }); });
    };
    onIndex(ui_->ShowStyleCombo,
            [](TDataInf& d, int i) { d.Data.ShowStyle = uint8_t(std::max(i, 0)); });
    onIndex(ui_->ResizeStyleCombo,
            [](TDataInf& d, int i) { d.Data.ResizeStyle = uint8_t(std::max(i, 0)); });
    onCheck(ui_->PlaySoundCheck, [](TDataInf& d, bool on) { d.Data.PlaySound = on ? 1 : 0; });
    onCheck(ui_->SoundRandomCheck, [](TDataInf& d, bool on) { d.SetFlag(difSndRandom, on); });
    onIndex(ui_->CalendarTypeCombo,
            [](TDataInf& d, int i) { d.Data.CalenderType = uint8_t(std::max(i, 0)); });
    onIndex(ui_->DateTypeCombo,
            [](TDataInf& d, int i) { d.Data.AnnoDominiType = uint8_t(std::max(i, 0)); });
    onIndex(ui_->FileNameTypeCombo,
            [](TDataInf& d, int i) { d.Data.DrawFileNameType = uint8_t(std::max(i, 0)); });
    onIndex(ui_->CalendarPatternCombo, [this](TDataInf& d, int) {
        d.CalenderPattern = SelectedText(ui_->CalendarPatternCombo);
    });
    onIndex(ui_->DatePatternCombo, [this](TDataInf& d, int) {
        d.AnnoDominiPattern = SelectedText(ui_->DatePatternCombo);
    });
    onIndex(ui_->FileNamePatternCombo, [this](TDataInf& d, int) {
        d.DrawFileNamePattern = SelectedText(ui_->FileNamePatternCombo);
    });
    onIndex(ui_->EffectTypeCombo,
            [](TDataInf& d, int i) { d.Data.EffectType = uint8_t(std::max(i, 0)); });
    onIndex(ui_->EffectPatternCombo, [this](TDataInf& d, int) {
        if (ui_->EffectTypeCombo->currentIndex() != 1)
            d.EffectPattern = SelectedText(ui_->EffectPatternCombo);
    });
    connect(ui_->EffectFunctionList, &QListWidget::currentRowChanged, this, [this](int row) {
        Changed([&](TDataInf& d) {
            if (ui_->EffectTypeCombo->currentIndex() == 1 && row >= 0)
                d.EffectPattern = ui_->EffectFunctionList->item(row)->text().toStdString();
        });
    });
    connect(ui_->EffectTypeCombo, &QComboBox::currentIndexChanged, this, [this](int type) {
        ui_->EffectFunctionList->setEnabled(type == 1);
        ui_->EffectPatternCombo->setEnabled(type != 1);
        ui_->EffectPatternEdit->setEnabled(false); // the pattern editors come later
    });
    for (QToolButton* edit : {ui_->CalendarPatternEdit, ui_->DatePatternEdit,
                              ui_->FileNamePatternEdit, ui_->EffectPatternEdit})
        edit->setEnabled(false);
    for (auto [bar, label, field] :
         {std::tuple{ui_->BrightnessBar, ui_->BrightnessValue, &TDataInfRec::Brightness},
          std::tuple{ui_->ContrastBar, ui_->ContrastValue, &TDataInfRec::Contrast}}) {
        auto write = [this, bar, field] {
            Changed([&](TDataInf& d) { d.Data.*field = int8_t(bar->value()); });
        };
        connect(bar, &QScrollBar::valueChanged, label,
                [label](int value) { label->setText(QString::number(value)); });
        // Keys, arrows and the trough move the value at once; a drag is written when the
        // thumb is let go, not at every step of the way.
        connect(bar, &QScrollBar::valueChanged, this, [bar, write] {
            if (!bar->isSliderDown())
                write();
        });
        connect(bar, &QScrollBar::sliderReleased, this, write);
    }
    connect(ui_->WaveEdit, &QLineEdit::editingFinished, this, [this] {
        Changed([&](TDataInf& d) { d.WaveFile = ui_->WaveEdit->text().toStdString(); });
    });
    connect(ui_->WaveBrowse, &QToolButton::clicked, this, [this] {
        const QString file = ChooseFile("再生するサウンドファイルを選択", "Wave File(*.wav)");
        if (file.isEmpty())
            return;
        ui_->WaveEdit->setText(file);
        Changed([&](TDataInf& d) { d.WaveFile = file.toStdString(); });
    });
    connect(ui_->WaveTest, &QToolButton::clicked, this, &TFileInfoDlg::TestSound);
    connect(ui_->TextureEdit, &QLineEdit::editingFinished, this, [this] {
        Changed([&](TDataInf& d) { d.TextuerFile = ui_->TextureEdit->text().toStdString(); });
    });
    connect(ui_->TextureBrowse, &QToolButton::clicked, this, [this] {
        const QString file =
            ChooseFile("テクスチャファイルを選択", PictureFileFilter(WallpaperBuffer().Mask()));
        if (file.isEmpty())
            return;
        ui_->TextureEdit->setText(file);
        Changed([&](TDataInf& d) { d.TextuerFile = file.toStdString(); });
    });
    onCheck(ui_->TextureRandomCheck, [](TDataInf& d, bool on) { d.SetFlag(difTexRandom, on); });
    onCheck(ui_->TransparentCheck, [](TDataInf& d, bool on) { d.SetFlag(difTransColor, on); });
    onCheck(ui_->BackgroundCheck, [](TDataInf& d, bool on) { d.SetFlag(difBackGround, on); });
    QRadioButton* positions[] = {ui_->TransPos0, ui_->TransPos1, ui_->TransPos2, ui_->TransPos3,
                                 ui_->TransPos4};
    for (int i = 0; i < 5; ++i)
        connect(positions[i], &QRadioButton::clicked, this,
                [this, i] { Changed([&](TDataInf& d) { d.Data.TransPos = uint8_t(i); }); });
    connect(ui_->TransparentColorButton, &QPushButton::clicked, this, [this] {
        uint32_t colour = transparentColour_;
        bool chosen = false;
        try {
            chosen = !multi_ && services_.PickTransparentColour
                         ? services_.PickTransparentColour(path_, colour)
                         : ChooseColour(colour);
        } catch (const std::exception& e) {
            QMessageBox::critical(this, "Muralto", e.what());
        }
        if (!chosen)
            return;
        transparentColour_ = colour & 0xffffff;
        ui_->TransparentColorButton->setText(ColourText(transparentColour_));
        Changed([&](TDataInf& d) { d.Data.TransparentColor = transparentColour_; });
    });
    connect(ui_->BackColorButton, &QPushButton::clicked, this, [this] {
        uint32_t colour = backColour_;
        if (!ChooseColour(colour))
            return;
        backColour_ = colour & 0xffffff;
        ui_->BackColorButton->setText(ColourText(backColour_));
        Changed([&](TDataInf& d) { d.Data.BackColor = backColour_; });
    });
    connect(ui_->ActiveCheck, &QCheckBox::toggled, this, [this] { UpdateButtons(); });
    connect(ui_->UpdateButton, &QPushButton::clicked, this, &TFileInfoDlg::WriteAll);
    connect(ui_->OkButton, &QPushButton::clicked, this, [this] {
        WriteAll();
        close();
    });
    connect(ui_->CancelButton, &QPushButton::clicked, this, &QWidget::close);
    connect(ui_->BackButton, &QPushButton::clicked, this, &TFileInfoDlg::Back);
    connect(ui_->NextButton, &QPushButton::clicked, this, &TFileInfoDlg::Next);
    connect(ui_->WallpaperButton, &QPushButton::clicked, this, [this] {
        if (services_.SetWallpaper && Record())
            services_.SetWallpaper(path_);
    });
    connect(ui_->PageControl1, &QTabWidget::currentChanged, this, [this] { ShowImage(); });
}

void TFileInfoDlg::SetActive(bool on) {
    if (!multi_)
        ui_->ActiveCheck->setChecked(on);
}

void TFileInfoDlg::UpdateButtons() {
    const bool active = ui_->ActiveCheck->isChecked();
    ui_->UpdateButton->setEnabled(!active);
    ui_->CancelButton->setEnabled(!active);
}

int TFileInfoDlg::IndexInList(std::string* previous, std::string* next) const {
    TFileBuffer& buffer = WallpaperBuffer();
    const TDataInf* data = Record();
    if (!data)
        return -1;
    const bool stock = buffer.Stock.IndexOf(path_) >= 0;
    const int index = stock ? buffer.Stock.IndexOf(path_) : buffer.IndexOf(path_);
    const int count = stock ? buffer.StockCount() : buffer.Count();
    auto nameAt = [&](int i) { return stock ? buffer.Stock.Name(i) : buffer.Names(i); };
    if (previous)
        *previous = index > 0 ? nameAt(index - 1) : std::string();
    if (next)
        *next = index + 1 < count ? nameAt(index + 1) : std::string();
    return index;
}

void TFileInfoDlg::Bind(const std::string& path) {
    if (multi_ || path == path_)
        return;
    if (BringUpOther && BringUpOther(path)) {
        close();
        return;
    }
    path_ = path;
    LoadControls();
}

void TFileInfoDlg::Back() {
    std::string previous;
    if (IndexInList(&previous, nullptr) > 0)
        Bind(previous);
}

void TFileInfoDlg::Next() {
    std::string next;
    if (IndexInList(nullptr, &next) >= 0 && !next.empty())
        Bind(next);
}

void TFileInfoDlg::LoadControls() {
    TDataInf* data = Record();
    if (!data)
        return;
    loading_ = true;
    std::string previous, next;
    IndexInList(&previous, &next);
    ui_->BackButton->setEnabled(!previous.empty());
    ui_->NextButton->setEnabled(!next.empty());
    ui_->BackButton->setToolTip(QString::fromStdString(previous));
    ui_->NextButton->setToolTip(QString::fromStdString(next));
    const TDataInfRec& d = data->Data;
    ui_->ShowStyleCombo->setCurrentIndex(d.ShowStyle <= 4 ? d.ShowStyle : 0);
    ui_->ResizeStyleCombo->setCurrentIndex(d.ResizeStyle <= 4 ? d.ResizeStyle : 0);
    ui_->PlaySoundCheck->setChecked(d.PlaySound != 0);
    ui_->SoundRandomCheck->setChecked(data->Flag(difSndRandom));
    // A sound file that is gone is forgotten at once.
    if (!data->WaveFile.empty() && !FileExists(data->WaveFile)) {
        data->WaveFile.clear();
        WallpaperBuffer().Changed();
    }
    ui_->WaveEdit->setText(QString::fromStdString(data->WaveFile));
    FillLists();
    ui_->CalendarTypeCombo->setCurrentIndex(d.CalenderType <= 3 ? d.CalenderType : 0);
    ui_->DateTypeCombo->setCurrentIndex(d.AnnoDominiType <= 3 ? d.AnnoDominiType : 0);
    ui_->FileNameTypeCombo->setCurrentIndex(d.DrawFileNameType <= 3 ? d.DrawFileNameType : 0);
    SelectText(ui_->CalendarPatternCombo, data->CalenderPattern);
    SelectText(ui_->DatePatternCombo, data->AnnoDominiPattern);
    SelectText(ui_->FileNamePatternCombo, data->DrawFileNamePattern);
    ui_->EffectTypeCombo->setCurrentIndex(d.EffectType <= 4 ? d.EffectType : 0);
    const bool function = d.EffectType == 1;
    if (function) {
        const auto found = ui_->EffectFunctionList->findItems(
            QString::fromStdString(data->EffectPattern), Qt::MatchExactly);
        ui_->EffectFunctionList->setCurrentRow(
            found.isEmpty() ? -1 : ui_->EffectFunctionList->row(found.first()));
    } else {
        SelectText(ui_->EffectPatternCombo, data->EffectPattern);
    }
    ui_->EffectFunctionList->setEnabled(function);
    ui_->EffectPatternCombo->setEnabled(!function);
    ui_->BrightnessBar->setValue(d.Brightness);
    ui_->ContrastBar->setValue(d.Contrast);
    ui_->TextureEdit->setText(QString::fromStdString(data->TextuerFile));
    ui_->TextureRandomCheck->setChecked(data->Flag(difTexRandom));
    ui_->TransparentCheck->setChecked(data->Flag(difTransColor));
    ui_->BackgroundCheck->setChecked(data->Flag(difBackGround));
    transparentColour_ = d.TransparentColor & 0xffffff;
    backColour_ = d.BackColor & 0xffffff;
    ui_->TransparentColorButton->setText(ColourText(transparentColour_));
    ui_->BackColorButton->setText(ColourText(backColour_));
    QRadioButton* positions[] = {ui_->TransPos0, ui_->TransPos1, ui_->TransPos2, ui_->TransPos3,
                                 ui_->TransPos4};
    positions[d.TransPos <= 4 ? d.TransPos : 0]->setChecked(true);
    ui_->StatusLabel->setText(QString::fromStdString(path_));
    loading_ = false;
    UpdateButtons();
    ShowImage();
}

void TFileInfoDlg::WriteAll() {
    if (multi_)
        return;
    TDataInf* data = Record();
    if (!data)
        return;
    TDataInfRec& d = data->Data;
    data->SetFlag(difTransColor, ui_->TransparentCheck->isChecked());
    d.TransparentColor = transparentColour_;
    data->TextuerFile = ui_->TextureEdit->text().toStdString();
    data->SetFlag(difTexRandom, ui_->TextureRandomCheck->isChecked());
    d.BackColor = backColour_;
    QRadioButton* positions[] = {ui_->TransPos0, ui_->TransPos1, ui_->TransPos2, ui_->TransPos3,
                                 ui_->TransPos4};
    for (int i = 0; i < 5; ++i)
        if (positions[i]->isChecked())
            d.TransPos = uint8_t(i);
    data->SetFlag(difBackGround, ui_->BackgroundCheck->isChecked());
    d.ShowStyle = uint8_t(std::max(ui_->ShowStyleCombo->currentIndex(), 0));
    d.ResizeStyle = uint8_t(std::max(ui_->ResizeStyleCombo->currentIndex(), 0));
    data->WaveFile = ui_->WaveEdit->text().toStdString();
    d.PlaySound = ui_->PlaySoundCheck->isChecked() ? 1 : 0;
    data->SetFlag(difSndRandom, ui_->SoundRandomCheck->isChecked());
    data->CalenderPattern = SelectedText(ui_->CalendarPatternCombo);
    d.CalenderType = uint8_t(std::max(ui_->CalendarTypeCombo->currentIndex(), 0));
    data->AnnoDominiPattern = SelectedText(ui_->DatePatternCombo);
    d.AnnoDominiType = uint8_t(std::max(ui_->DateTypeCombo->currentIndex(), 0));
    data->DrawFileNamePattern = SelectedText(ui_->FileNamePatternCombo);
    d.DrawFileNameType = uint8_t(std::max(ui_->FileNameTypeCombo->currentIndex(), 0));
    d.EffectType = uint8_t(std::max(ui_->EffectTypeCombo->currentIndex(), 0));
    if (d.EffectType == 1) {
        const QListWidgetItem* item = ui_->EffectFunctionList->currentItem();
        data->EffectPattern = item ? item->text().toStdString() : std::string();
    } else {
        data->EffectPattern = SelectedText(ui_->EffectPatternCombo);
    }
    d.Brightness = int8_t(ui_->BrightnessBar->value());
    d.Contrast = int8_t(ui_->ContrastBar->value());
    WallpaperBuffer().Changed();
}

bool TFileInfoDlg::Revalidate() {
    if (multi_) {
        std::erase_if(paths_, [](const std::string& path) { return Lookup(path) == nullptr; });
        if (paths_.empty()) {
            close();
            return false;
        }
        return true;
    }
    if (!Record()) {
        close();
        return false;
    }
    return true;
}

void TFileInfoDlg::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Revalidate();
}

void TFileInfoDlg::ShowImage() {
    const TDataInf* data = Record();
    if (multi_ || ui_->PageControl1->currentWidget() != ui_->ImagePage || !data)
        return;
    // The preview depends on every attribute: it is drawn again when one of them changed.
    const std::string shown = path_ + '\n' + AttributesText(*data);
    if (shown == shownImage_ && !ui_->Image1->pixmap().isNull())
        return;
    shownImage_ = shown;
    const TWallpaperPreview preview =
        services_.PreviewWallpaper ? services_.PreviewWallpaper(path_, *data) : TWallpaperPreview{};
    if (preview.wallpaper.isNull()) {
        ui_->Image1->clear();
        return;
    }
    ui_->StatusLabel->setText(
        QString::fromStdString(path_) +
        QString::asprintf(" [%d x %d]", preview.picture.width(), preview.picture.height()));
    ui_->Image1->setPixmap(QPixmap::fromImage(preview.wallpaper.scaled(
        ui_->Image1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void TFileInfoDlg::TestSound() {
    if (playing_) {
        if (services_.StopSounds)
            services_.StopSounds();
        return;
    }
    const std::string file = ui_->WaveEdit->text().toStdString();
    if (!services_.PlaySounds || file.empty() || !FileExists(file))
        return;
    playing_ = true;
    ui_->WaveTest->setText("中止");
    QPointer<TFileInfoDlg> self(this);
    services_.PlaySounds({file}, [self] {
        if (!self)
            return;
        self->playing_ = false;
        self->ui_->WaveTest->setText("テスト");
    });
}

} // namespace muralto

#include "moc_InfoDlg.cpp"

/*
 * Shows and edits the defaults for new pictures held in a TSetting. Plain controls are loaded and
 * stored through the generic binding, while the pattern lists, the effect choice and the two
 * colours are handled here: names come from the optional services, and colours are held in members
 * that the colour buttons display and OK writes back. Nothing reaches the store before OK.
 */
#include "AllSetDlg.h"

#include "SettingBind.h"
#include "ui_AllSetDlg.h"

#include <QColorDialog>
#include <QFileDialog>

namespace muralto {

namespace {

// Stored colours keep red in the low byte, then green, then blue; e.g. 0x00336699 gives R 153, G
// 102, B 51.
QColor ToQColor(int32_t c) {
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

int32_t FromQColor(const QColor& c) {
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

// Fills a list with names and selects the stored one; a name no longer among them shows
// as nothing selected, and nothing is what OK then stores.
void FillNames(QComboBox* combo, const std::vector<std::string>& names, const std::string& stored) {
    combo->clear();
    for (const std::string& name : names)
        combo->addItem(QString::fromStdString(name));
    // findText yields -1 for a name not in the list, which leaves nothing selected.
    combo->setCurrentIndex(combo->findText(QString::fromStdString(stored), Qt::MatchExactly));
}

std::string Chosen(const QComboBox* combo) {
    // An unselected list yields an empty name.
    return combo->currentIndex() >= 0 ? combo->currentText().toStdString() : std::string();
}

} // namespace

QString ColourText(int32_t colour) {
    return QString("R:%1, G:%2, B:%3")
        .arg(colour & 0xFF)
        .arg((colour >> 8) & 0xFF)
        .arg((colour >> 16) & 0xFF);
}

TAllSettingDlg::TAllSettingDlg(TSetting& setting, TOptionServices services, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TAllSettingDlg>()), setting_(setting),
      services_(std::move(services)) {
    ui_->setupUi(this);
    LoadControls(this, setting_);
    FillPatterns();
    SetTransparentColour(setting_.DefaultTransparentColor);
    SetBackColour(setting_.DefaultBackColor);
    // Called once before the signal is connected so the two effect lists start enabled to match
    // the loaded effect type.
    EffectTypeChanged();
    connect(ui_->EffectTypeCombo, &QComboBox::currentIndexChanged, this,
            &TAllSettingDlg::EffectTypeChanged);
    // get and set are member-function pointers, so one helper serves both colour buttons; a
    // cancelled colour dialog returns an invalid colour and the old one is kept.
    auto chooseColour = [this](QPushButton* button, auto get, auto set) {
        connect(button, &QPushButton::clicked, this, [this, get, set] {
            const QColor chosen = QColorDialog::getColor(ToQColor((this->*get)()), this);
            if (chosen.isValid())
                (this->*set)(FromQColor(chosen));
        });
    };
    chooseColour(ui_->TransColorButton, &TAllSettingDlg::TransparentColour,
                 &TAllSettingDlg::SetTransparentColour);
    chooseColour(ui_->BackColorButton, &TAllSettingDlg::BackColour, &TAllSettingDlg::SetBackColour);
    connect(ui_->WaveFileButton, &QToolButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(
            this, QString(), ui_->WaveFileEdit->text(), "Wave File(*.wav)");
        if (!file.isEmpty())
            ui_->WaveFileEdit->setText(file);
    });
    connect(ui_->TextureButton, &QToolButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(
            this, QString(), ui_->TextureEdit->text(),
            PictureFileFilter(services_.PictureMask ? services_.PictureMask() : ""));
        if (!file.isEmpty())
            ui_->TextureEdit->setText(file);
    });
    connect(ui_->OKButton, &QPushButton::clicked, this, &TAllSettingDlg::OkClick);
    connect(ui_->CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

TAllSettingDlg::~TAllSettingDlg() = default;

void TAllSettingDlg::SetTransparentColour(int32_t colour) {
    transColour_ = colour;
    ui_->TransColorButton->setText(ColourText(colour));
}

void TAllSettingDlg::SetBackColour(int32_t colour) {
    backColour_ = colour;
    ui_->BackColorButton->setText(ColourText(colour));
}

void TAllSettingDlg::FillPatterns() {
    auto names = [this](TPatternKind kind) {
        // A missing PatternNames service leaves every pattern list empty.
        return services_.PatternNames ? services_.PatternNames(kind) : std::vector<std::string>{};
    };
    FillNames(ui_->CalendarPatternCombo, names(pkCalendar), setting_.DefaultCalenderPattern);
    FillNames(ui_->DatePatternCombo, names(pkDate), setting_.DefaultAnnoDominiPattern);
    FillNames(ui_->FileNamePatternCombo, names(pkFileName), setting_.DefaultDrawFileNamePattern);
    // The stored effect name is an effect for type 1 and a pattern otherwise.
    const bool effect = setting_.DefaultEffectType == 1;
    // Only one of the two effect lists receives the stored name; the other starts with nothing
    // selected.
    FillNames(ui_->EffectCombo,
              services_.EffectFunctions ? services_.EffectFunctions() : std::vector<std::string>{},
              effect ? setting_.DefaultEffectPattern : std::string());
    FillNames(ui_->EffectPatternCombo, names(pkEffect),
              effect ? std::string() : setting_.DefaultEffectPattern);
}

void TAllSettingDlg::EffectTypeChanged() {
    const bool effect = ui_->EffectTypeCombo->currentIndex() == 1;
    ui_->EffectCombo->setEnabled(effect);
    ui_->EffectPatternCombo->setEnabled(!effect);
}

void TAllSettingDlg::OkClick() {
    // The generic store runs first, then the lists and colours are written over it from this
    // dialog's own state.
    StoreControls(this, setting_);
    setting_.DefaultCalenderPattern = Chosen(ui_->CalendarPatternCombo);
    setting_.DefaultAnnoDominiPattern = Chosen(ui_->DatePatternCombo);
    setting_.DefaultDrawFileNamePattern = Chosen(ui_->FileNamePatternCombo);
    // Type 1 takes the name from the effect list and any other type from the effect pattern list,
    // matching how FillPatterns split it.
    setting_.DefaultEffectPattern = Chosen(
        ui_->EffectTypeCombo->currentIndex() == 1 ? ui_->EffectCombo : ui_->EffectPatternCombo);
    setting_.DefaultTransparentColor = transColour_;
    setting_.DefaultBackColor = backColour_;
    accept();
}

} // namespace muralto

#include "moc_AllSetDlg.cpp"

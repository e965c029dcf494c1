#pragma once
// The defaults dialog: the attributes new pictures receive (show and resize styles, sound,
// decorations, effect, texture, colours). The controls are filled from the store on opening
// and written back only on OK.
#include "DialogServices.h"
#include "Options.h"

#include <QDialog>

#include <memory>

class QPushButton;

namespace Ui {
class TAllSettingDlg;
}

namespace muralto {

class TAllSettingDlg : public QDialog {
    Q_OBJECT
public:
    TAllSettingDlg(TSetting& setting, TOptionServices services, QWidget* parent = nullptr);
    ~TAllSettingDlg() override;

    void OkClick();
    // The colours the buttons hold (0x00BBGGRR, as stored).
    int32_t TransparentColour() const { return transColour_; }
    int32_t BackColour() const { return backColour_; }
    void SetTransparentColour(int32_t colour);
    void SetBackColour(int32_t colour);

private:
    void FillPatterns();
    void EffectTypeChanged();
    std::unique_ptr<Ui::TAllSettingDlg> ui_;
    TSetting& setting_;
    TOptionServices services_;
    int32_t transColour_ = 0, backColour_ = 0;
};

// "R:%d, G:%d, B:%d" of a stored colour.
QString ColourText(int32_t colour);

} // namespace muralto

#pragma once
// The effect-pattern editor ("エフェクトパターン"): the pattern list page, and a page that
// builds the chosen pattern's run list from the effects of the loaded libraries, each
// effect shown by what it makes of the sample picture, the whole pattern drawn over the
// sample beside them. Every change acts on the pattern at once.
#include "decor/PatternEditor.h"

#include <QImage>

#include <memory>
#include <string>
#include <vector>

namespace Ui {
class TEffectDlg;
}

namespace muralto {

class TEffectItem;

class TEffectDlg : public TPatternEditor {
    Q_OBJECT
public:
    explicit TEffectDlg(const TPatternEditorServices& services, QWidget* parent = nullptr);
    ~TEffectDlg() override;

    // "追加": the selected available effects, in list order, at the end of the run list.
    void AddSelected();
    // A drop of the selected available effects before a run row (-1: at the end).
    void InsertSelected(int row);
    // The run row moved to another (clamped); it stays selected.
    void MoveRun(int from, int to);
    // "削除": the selected run row; the row that takes its place is selected.
    void DeleteRun();
    // "クリア": the run list emptied.
    void ClearRuns();
    // The effects' icons: the sample as each turns it (null before the sample is drawn).
    QImage EffectSample(int index) const;

protected:
    void LoadFields(TOptionItem* item) override;
    void DrawLive(BitmapPtr& bitmap, TOptionItem& item, const TChangeContext& context) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TEffectItem* Pattern() const;
    // The run list shown again with a row selected; the live preview follows.
    void ShowRuns(int selected);
    void UpdateRunButtons();
    void MakeEffectIcons(const MTBitmap* sample);

    std::unique_ptr<Ui::TEffectDlg> ui_;
    std::vector<QImage> samples_;
    // The sample the icons were made from; none yet.
    std::string iconSample_ = "\n";
};

} // namespace muralto

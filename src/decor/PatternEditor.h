#pragma once
// The common pattern editor of the calendar, date, file-name and effect patterns.
// Page 1 "パターン作成" manages the list: add, the four moves, delete (also a row dropped
// on it) and drag to reorder. Page 2 edits the pattern chosen in its drop-down: its name
// (the list's rename rule, applied when the field is left or Enter is pressed), the kind's
// own controls, the sample picture ("…" the registered-file picker, a typed name resolved
// to a registered one), "プレビュー", "再描画", "描画位置設定", and a live preview of the
// pattern over the sample's wallpaper. Controls write straight into the pattern; with an
// empty list everything but "パターン追加" is disabled.
//
// Usage, for an editor of one kind:
//   class TMyDlg : public TPatternEditor {
//     TMyDlg(const TPatternEditorServices& s, QWidget* parent)
//         : TPatternEditor(pkDate, DecorKindOf(pkDate).list(), s, parent) {
//       AddFields(new TPatternStyle(Bindings(), psColours | psAlphaSwitch));
//       QWidget* form = AddFields(new QWidget);
//       ui_->setupUi(form);  // the kind's own controls, a QWidget form
//       Bindings().BindRows(form, {{"FrameCheck", "frame"}, ...});  // controls to keys
//       AddPreviewParts({{"カレンダー", 3, 2}, ...});  // what "プレビュー" adds
//       Start();             // fills the list, selects the first pattern
//     }
//     void LoadFields(TOptionItem* item) override;  // what the bindings do not show
//   };
// An editor of another kind (effects) overrides DrawLive and MakeBare, and may hide the
// sample group (SampleGroup()). The decoration editors remember their sample file in the
// kind's setting when they close.
#include "EditorServices.h"
#include "OptList.h"
#include "base/PatternKind.h"
#include "buffer/DataInf.h"
#include "compose/ChangeContext.h"

#include <QDialog>

#include <memory>
#include <string>
#include <utility>
#include <vector>

class QCheckBox;
class QGroupBox;
class QTabWidget;
class QWidget;

namespace Ui {
class TPatternEditor;
}

namespace muralto {

class TKeyBindings;
class TLivePreview;
class TPatternListBox;

// A check box of the sample group: the preview also draws this part (1 effects, 2
// calendar, 4 date, 8 file name), remembered as a bit of "DrawOptionSet".
struct TPreviewPartBox {
    const char* caption;
    int settingBit;
    int part;
};

class TPatternEditor : public QDialog {
    Q_OBJECT
public:
    TPatternEditor(TPatternKind kind, TOptionList& list, const TPatternEditorServices& services,
                   QWidget* parent = nullptr);
    ~TPatternEditor() override;

    TPatternKind Kind() const { return kind_; }
    TOptionList& List() const { return list_; }
    const TPatternEditorServices& Services() const { return services_; }

    // The pattern page 2 edits (its index in the list), null when there is none.
    TOptionItem* Current() const;
    int CurrentIndex() const { return current_; }
    // Chooses the pattern of page 1's row and page 2's drop-down.
    void SelectPattern(int index);

    // Page 1's commands.
    void AddClick();
    // The selected pattern moved to a row (clamped to the list); it stays selected.
    void MoveTo(int row);
    void DeleteClick();

    // "パターンの名前": true when the field's text is now the pattern's name; a rejected
    // name is said (the rename rule's message) and the field shows the name again.
    bool ApplyName();

    // The sample field, resolved as a user leaving it: a registered name stays, another
    // becomes the first registered name containing it, or nothing.
    std::string SampleFile() const;
    void SetSampleFile(const std::string& file);
    void ResolveSample();
    // "…": the registered-file picker; true when a file was chosen.
    bool ChooseSample();

    // "プレビュー", "再描画", "描画位置設定".
    void PreviewClick();
    void RedrawClick();
    void DrawPositionClick();

    // The controls bound to the pattern's keys, loaded when a pattern is chosen; each write
    // redraws the live preview.
    TKeyBindings& Bindings() const { return *bindings_; }
    // A column of the fields panel, right of those added before; returns it.
    QWidget* AddFields(QWidget* column);
    // The sample group's check boxes of the parts the preview draws besides the pattern.
    void AddPreviewParts(const std::vector<TPreviewPartBox>& boxes);

    // The live preview: a control changed the pattern.
    void PatternChanged();
    TLivePreview* LivePreview() const { return live_; }

    // Parts of the form, for derived editors and tests.
    QTabWidget* Pages() const;
    QWidget* FieldsPanel() const;
    QWidget* PartsPanel() const;
    QGroupBox* SampleGroup() const;
    TPatternListBox* PatternList() const;

protected:
    // Fills the list and the drop-down, selects the first pattern: called by the derived
    // constructor once its controls are there.
    void Start();
    // Shows the item in the kind's controls; null: no pattern (the page is disabled).
    virtual void LoadFields(TOptionItem* item) { (void)item; }
    // The parts "プレビュー" draws (1 effects, 2 calendar, 4 date, 8 file name): the
    // editor's own and the ones checked in the sample group.
    virtual int PreviewParts() const;
    // The pattern drawn over the live preview's wallpaper.
    virtual void DrawLive(BitmapPtr& bitmap, TOptionItem& item, const TChangeContext& context);
    // The sample's attributes without what the editor draws itself.
    virtual void MakeBare(TDataInf& data) const;
    // The sample's stored pattern name of this kind.
    virtual void StorePatternName(TDataInf& data, const std::string& name) const;
    // The setting the sample file is remembered in; null: not remembered.
    virtual std::string* SampleSetting() const;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Connect();
    void Refill();
    void UpdateControls();
    // The sample's wallpaper, rendered again for a new sample.
    void RenderSample();
    // The sample resolved; raises "バッファにはこのファイルは登録されていません。"; an
    // empty field asks first whether to choose one (empty: nothing chosen).
    std::string SampleForPreview();

    std::unique_ptr<Ui::TPatternEditor> ui_;
    TPatternKind kind_;
    TOptionList& list_;
    TPatternEditorServices services_;
    int current_ = -1;
    bool filling_ = false;
    std::string renderedSample_ = "\n"; // none yet
    TLivePreview* live_ = nullptr;
    TKeyBindings* bindings_ = nullptr;
    std::vector<std::pair<QCheckBox*, int>> partBoxes_;
};

// The preview part of a kind: 2 calendar, 4 date, 8 file name, 1 effects.
int PreviewPartOf(TPatternKind kind);

} // namespace muralto

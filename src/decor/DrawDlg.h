#pragma once
// The draw-position window: a picture rendered full-screen as a wallpaper without its
// decorations, with a movable sample of each pattern (date, file name, calendar) where a
// change would draw it. OK gives the patterns that were moved the margins that put them
// where they were dropped; the others stay as they were.
#include "base/PatternKind.h"
#include "buffer/BufServices.h"
#include "compose/ChangeContext.h"

#include <QDialog>
#include <QImage>
#include <QPoint>

#include <array>
#include <memory>
#include <string>

class QMenu;

namespace Ui {
class TDrawPosDlg;
}

namespace muralto {

class TSamplePanel;

class TDrawPosDlg : public QDialog {
    Q_OBJECT
public:
    // A pattern name by kind (pkCalendar, pkFileName, pkDate); empty: none.
    using TPatternNames = std::array<std::string, kDecorationKindCount>;

    // The services render the background and give the picker its thumbnails.
    explicit TDrawPosDlg(const TBufFormServices& services, QWidget* parent = nullptr);
    ~TDrawPosDlg() override;

    // A registered picture as the background, with the patterns its record stores.
    void ShowFile(const std::string& file);
    // The last background chosen here ("DrawPosLastSelFile") with the caller's patterns.
    void ShowPatterns(const TPatternNames& names);

    // A kind's panel: its pattern (empty: none shown), whether it is movable.
    const std::string& Pattern(TPatternKind kind) const;
    void SetPattern(TPatternKind kind, const std::string& name);
    bool Active(TPatternKind kind) const;
    void SetActive(TPatternKind kind, bool active);
    QWidget* Panel(TPatternKind kind) const;
    const std::string& BackgroundFile() const { return file_; }
    QMenu* PopupMenu() const { return menu_; }

    // The menu's commands.
    void ChoosePattern(TPatternKind kind);
    void SelectSampleImage();
    void SelectSampleData();
    // Writes the moved patterns' margins and closes; an error is shown, the window stays
    // open and no pattern changes.
    void OkClick();

    // Shown modally; true after OK.
    static bool ExecuteFile(const TBufFormServices& services, const std::string& file,
                            QWidget* parent);
    static bool ExecutePatterns(const TBufFormServices& services, const TPatternNames& names,
                                QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TPanelState {
        std::string pattern;
        bool active = true;
        bool shown = false;
        QPoint start; // where a change draws it now
        TSamplePanel* panel = nullptr;
    };
    void BuildMenu();
    // A picture as the background: its record with the decorations off, drawn as the change
    // draws it; the panels follow (those not moved go to where the change puts them).
    void SetBackground(const std::string& file);
    void PlacePanel(TPatternKind kind, bool keepMoved);
    void PaintPanel(TPatternKind kind);
    bool Moved(TPatternKind kind) const;
    // A registered file chosen in the picker; empty when cancelled.
    std::string PickFile();

    std::unique_ptr<Ui::TDrawPosDlg> ui_;
    TBufFormServices services_;
    TChangeContext context_;
    std::string file_;
    QImage background_;
    std::array<TPanelState, kDecorationKindCount> panels_;
    QMenu* menu_ = nullptr;
    // The drag under way: the panel and where it was grabbed.
    TSamplePanel* dragged_ = nullptr;
    QPoint grip_;
};

} // namespace muralto

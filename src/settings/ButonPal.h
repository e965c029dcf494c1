#pragma once
// The tool-button palette: every tool button on the left, the bar's buttons in order on the
// right. Buttons are added and removed with the buttons or by dragging between the lists,
// and ordered with the move buttons or by dragging within the right list. OK stores the
// order in "ButtonsEx" and the set in "Buttons".
#include "Options.h"

#include <QDialog>

#include <memory>
#include <vector>

class QListWidget;

namespace Ui {
class TButtonPalette;
}

namespace muralto {

class TButtonPalette : public QDialog {
    Q_OBJECT
public:
    explicit TButtonPalette(TSetting& setting, QWidget* parent = nullptr);
    ~TButtonPalette() override;

    QListWidget* AvailableList() const;
    QListWidget* ShownList() const;
    // The button numbers of the right list, in order.
    std::vector<int> Shown() const;
    // A button of the left list onto the right one, before row (at the end when -1); a button
    // already shown is not added twice.
    void AddButton(int number, int beforeRow = -1);
    void RemoveShown(int row);
    // Moves the right list's row to another place; its own place or outside does nothing.
    void MoveShown(int row, int to);
    void OkClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Ui::TButtonPalette> ui_;
    TSetting& setting_;
};

} // namespace muralto

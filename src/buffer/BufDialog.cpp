/*
 * Builds a fresh picker for each Execute, applies MultiSelect before it shows, and copies its
 * chosen records out only when it is accepted.
 */
#include "BufDialog.h"

#include "BufDlg.h"

namespace muralto {

TBufferDialog::TBufferDialog(const TBufFormServices& services, QWidget* parent)
    : services_(services), parent_(parent) {}

bool TBufferDialog::Execute() {
    TBufDlg1 dialog(services_, parent_);
    dialog.SetMultiSelect(MultiSelect);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    Data = dialog.Data();
    Datas = dialog.Datas();
    return true;
}

} // namespace muralto

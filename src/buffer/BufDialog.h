#pragma once
// The registered-file picker as the pattern editors use it: shows "開く" modally and hands
// back one record, or several when MultiSelect is set.
#include "BufServices.h"

#include <vector>

class QWidget;

namespace muralto {

class TBufferDialog {
public:
    // The services give the picker its thumbnails.
    explicit TBufferDialog(const TBufFormServices& services, QWidget* parent = nullptr);

    // Shows the picker; true with the chosen records on "開く(&O)", false on "キャンセル"
    // (Data and Datas then stay as they were).
    bool Execute();

    bool MultiSelect = false;
    // The first record chosen, and all of them in list order.
    TDataInf* Data = nullptr;
    std::vector<TDataInf*> Datas;

private:
    TBufFormServices services_;
    QWidget* parent_;
};

} // namespace muralto
